#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's package checker on a freshly built package: any error (E:) or warning (W:) fails, and so do the info
# lines (I:) that say the program was not built with Debian's hardening flags or not stripped as Debian strips; the
# other info lines are printed for reading. A build made without those flags on purpose (the sanitizer build) says
# "unhardened" and is held to everything but them. Skipped (status 77) only where lintian is not installed.
# Usage: test_lintian.sh BUILD_DIR hardened|unhardened
set -uo pipefail
build=$1
hardening=${2:?hardened or unhardened}
if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed (scripts/install-deps.sh test installs it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1
fi
deb=$(ls "$work"/oeltropfen_*.deb)
echo "package: $(basename "$deb")"
# lintian warns on stderr that it runs as root; only its report on stdout counts.
lintian --fail-on error,warning --display-info "$deb" >"$work/report" 2>"$work/stderr"
status=$?
cat "$work/report"
grep -v 'running with root privileges' "$work/stderr"
echo "overrides shipped in the package:"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/lintian/overrides/oeltropfen | grep -v '^#' | grep .
# Lintian's AppStream check fails on any warning of the validator. The project has no homepage to name, which
# AppStream 1.0 warns of; that warning alone is accepted, when the metainfo test finds nothing else in the package.
appstream='^W: oeltropfen: appstream-metadata-validation-failed '
if grep -qE "$appstream" "$work/report"; then
  mkdir "$work/tree"
  dpkg-deb -x "$deb" "$work/tree"
  if bash "$(dirname "$0")/test_metainfo.sh" "$work/tree"; then
    echo "accepted: the validator's one finding is the missing homepage"
    grep -vE "$appstream" "$work/report" >"$work/rest"
    mv "$work/rest" "$work/report"
    [ "$status" -eq 2 ] && ! grep -q '^[EW]: ' "$work/report" && status=0
  fi
fi
if grep -q '^[EW]: ' "$work/report" || [ "$status" -ne 0 ]; then
  echo "FAIL: lintian reports errors or warnings (exit status $status)"
  exit 1
fi
unwanted='binary-has-unneeded-section'
[ "$hardening" = hardened ] && unwanted="hardening-no-[a-z-]+|$unwanted"
if grep -E "^I: [^ ]+: ($unwanted)( |\$)" "$work/report"; then
  echo "FAIL: the program lacks Debian's hardening flags or keeps sections Debian strips"
  exit 1
fi
echo "ok:   no error and no warning from $(lintian --version) ($hardening build)"
