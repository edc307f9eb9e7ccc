#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install with DESTDIR puts the program, the desktop file, the icon and the metainfo in the standard places.
# Usage: test_install_destdir.sh BUILD_DIR
set -uo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
failures=0
if ! DESTDIR="$dest" cmake --install "$build" --prefix /usr >"$dest.log" 2>&1; then
  cat "$dest.log"; rm -f "$dest.log"; echo "FAIL: cmake --install"; exit 1
fi
rm -f "$dest.log"
for f in usr/bin/oeltropfen usr/share/applications/de.oeltropfen.Oeltropfen.desktop \
         usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/de.oeltropfen.Oeltropfen.png \
         usr/share/metainfo/de.oeltropfen.Oeltropfen.metainfo.xml usr/share/man/man1/oeltropfen.1.gz \
         usr/share/doc/oeltropfen/copyright usr/share/doc/oeltropfen/changelog.gz \
         usr/share/lintian/overrides/oeltropfen; do
  if [ -f "$dest/$f" ]; then echo "ok:   /$f"; else echo "FAIL: /$f missing"; failures=$((failures + 1)); fi
done
if [ -x "$dest/usr/bin/oeltropfen" ]; then echo "ok:   program is executable"; else echo "FAIL: program not executable"; failures=$((failures + 1)); fi
# Nothing else: no static libraries, headers or test programs in the installation.
extra=$(cd "$dest" && find . -type f | sort | grep -v -e '^./usr/bin/oeltropfen$' -e 'de.oeltropfen.Oeltropfen' \
          -e '^./usr/share/man/man1/oeltropfen.1.gz$' -e '^./usr/share/doc/oeltropfen/\(copyright\|changelog.gz\)$' \
          -e '^./usr/share/lintian/overrides/oeltropfen$')
if [ -z "$extra" ]; then echo "ok:   nothing else installed"; else echo "FAIL: also installed: $extra"; failures=$((failures + 1)); fi
[ "$failures" -eq 0 ]
