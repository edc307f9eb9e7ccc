#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: built with CPack (or taken from the build folder when it is newer than the program), its
# contents and run-time dependencies checked, installed (dpkg -i as root, else unpacked into a fresh root), the
# installed program started under Xvfb and closed, and the installation removed again.
# Usage: test_package.sh BUILD_DIR LIB_SH
set -uo pipefail
build=$1
source "$2"

deb=$(ls -t "$build"/oeltropfen_*.deb 2>/dev/null | head -n1)
if [ -z "$deb" ] || [ "$deb" -ot "$build/oeltropfen" ]; then
  mkdir "$E2E_TMP/pkg"
  if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$E2E_TMP/pkg" >"$E2E_TMP/cpack.log" 2>&1; then
    cat "$E2E_TMP/cpack.log"; echo "FAIL: cpack"; exit 1
  fi
  deb=$(ls "$E2E_TMP"/pkg/oeltropfen_*.deb | head -n1)
fi
echo "package: $deb"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/oeltropfen ./usr/share/applications/de.oeltropfen.Oeltropfen.desktop \
         ./usr/share/icons/hicolor/32x32/apps/de.oeltropfen.Oeltropfen.png \
         ./usr/share/icons/hicolor/256x256/apps/de.oeltropfen.Oeltropfen.png \
         ./usr/share/metainfo/de.oeltropfen.Oeltropfen.metainfo.xml ./usr/share/man/man1/oeltropfen.1.gz \
         ./usr/share/doc/oeltropfen/copyright ./usr/share/doc/oeltropfen/changelog.gz; do
  if grep -qxF "$f" <<<"$contents"; then e2e_pass "package holds $f"; else e2e_fail "package lacks $f"; fi
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The package of each library the program loads, as this system names it (Debian renames packages when their ABI
# changes, as in the 64-bit time move), at a version no newer than the one the program was built against.
owner_of() {
  local path candidate
  path=$(ldd "$build/oeltropfen" | awk -v so="$1" '$1 == so { print $3 }')
  [ -n "$path" ] || return 1
  for candidate in "$path" "$(readlink -f "$path")" "/usr$path" "${path#/usr}"; do
    dpkg-query -S "$candidate" 2>/dev/null | grep -v '^diversion' | head -n1 | cut -d: -f1 | grep . && return 0
  done
  return 1
}
for so in libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6 libjpeg.so.62 libstdc++.so.6; do
  if ! pkg=$(owner_of "$so"); then e2e_fail "no installed package holds $so as the program loads it"; continue; fi
  built=$(dpkg-query -W -f='${Version}' "$pkg")
  least=$(grep -oE "(^|, )${pkg//+/\\+} \(>= [^)]+\)" <<<"$depends" | sed 's/.*>= //; s/)$//')
  if [ -z "$least" ]; then
    e2e_fail "no versioned dependency on $pkg ($so)"
  elif dpkg --compare-versions "$built" ge "$least"; then
    e2e_pass "depends on $pkg (>= $least) for $so, built against $built"
  else
    e2e_fail "depends on $pkg (>= $least), newer than $built that the program was built against"
  fi
done
for d in qt6-qpa-plugins fonts-liberation2 qt6-translations-l10n; do
  if grep -qE "(^|, |\| )$d( |,|$)" <<<"$depends"; then e2e_pass "depends on $d"; else e2e_fail "no dependency on $d"; fi
done

# Install: system-wide only as root (OEL_PACKAGE_UNPACK=1 unpacks instead) and only when no other copy is
# installed, so that removing it afterwards takes away exactly what this test put there.
installed_by_us=""
if [ -z "${OEL_PACKAGE_UNPACK:-}" ] && [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' oeltropfen 2>/dev/null | grep -q 'ok installed'; then
  if dpkg -i "$deb" >"$E2E_TMP/dpkg.log" 2>&1; then
    installed_by_us=1
    e2e_pass "dpkg -i installed the package"
  else
    cat "$E2E_TMP/dpkg.log"; e2e_fail "dpkg -i"; e2e_finish
  fi
  root=""
else
  root="$E2E_TMP/root"
  mkdir "$root"
  dpkg-deb -x "$deb" "$root" && e2e_pass "unpacked into $root"
fi
remove_installed() {
  if [ -n "$installed_by_us" ]; then
    dpkg -r oeltropfen >"$E2E_TMP/dpkg-r.log" 2>&1 || cat "$E2E_TMP/dpkg-r.log"
    installed_by_us=""
  fi
}
trap 'remove_installed; e2e_cleanup' EXIT

program="$root/usr/bin/oeltropfen"
if [ -x "$program" ]; then e2e_pass "installed program at $program"; else e2e_fail "no program at $program"; fi
icon="$root/usr/share/icons/hicolor/32x32/apps/de.oeltropfen.Oeltropfen.png"
size=$(identify -format '%wx%h' "$icon" 2>/dev/null)
if [ "$size" = "32x32" ]; then e2e_pass "icon is 32x32"; else e2e_fail "icon is '$size'"; fi
desktop="$root/usr/share/applications/de.oeltropfen.Oeltropfen.desktop"
if grep -qx 'Exec=oeltropfen' "$desktop" && grep -qx 'Icon=de.oeltropfen.Oeltropfen' "$desktop"; then
  e2e_pass "desktop file starts the installed program with the installed icon"
else
  e2e_fail "desktop file's Exec or Icon does not match what is installed"
fi

e2e_start_x
e2e_start_app "$program"
e2e_wait_window
if e2e_wait_painted start.png; then e2e_pass "the installed program's window shows the field of view"; else e2e_fail "window never painted"; fi
e2e_expect_pixel start.png 29 30 FE4949 "top plate"
e2e_close_window
e2e_expect_clean_exit

if [ -n "$installed_by_us" ]; then
  remove_installed
  if [ -e /usr/bin/oeltropfen ] || dpkg-query -W -f='${Status}' oeltropfen 2>/dev/null | grep -q 'ok installed'; then
    e2e_fail "dpkg -r left the program installed"
  else
    e2e_pass "dpkg -r removed the package"
  fi
fi
e2e_finish
