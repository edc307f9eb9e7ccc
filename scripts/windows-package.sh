#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# windows-package.sh BUILD: the portable folder, the ZIP and the MSI of a configured and built Windows build folder:
#   BUILD/Oeltropfen-<version>-windows-x64/       the folder (cmake --install)
#   BUILD/Oeltropfen-<version>-windows-x64.zip    that folder zipped, with the folder as its top level
#   BUILD/Oeltropfen-<version>-windows-x64.msi    the installer (wixl), the same files under Program Files
# windows-package.sh BUILD VERSION OUT.msi: only an installer of the folder made before, with another version
# number (the upgrade check installs a newer one over the build's own).
set -euo pipefail
build=$(cd "${1:?usage: windows-package.sh BUILD [VERSION OUT.msi]}" && pwd)
root_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "windows-package: no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=Oeltropfen-$version-windows-x64
folder=$build/$name

# make_msi VERSION OUT: wixl-heat lists the folder's files as components of INSTALLDIR, the product file adds the
# rest. wixl wants the files' paths relative.
make_msi() {
  local wxs=$build/msi
  rm -rf "$wxs" && mkdir -p "$wxs"
  sed -e "s/@VERSION@/$1/g" -e "s|@ICON@|app/oeltropfen.ico|g" "$root_dir/windows/oeltropfen.wxs.in" >"$wxs/product.wxs"
  (cd "$build" && find "$name" -type f | LC_ALL=C sort |
    wixl-heat -p "$name/" --directory-ref INSTALLDIR --component-group ProgramFiles --var var.SourceDir --win64) \
    >"$wxs/files.wxs"
  (cd "$build" && wixl -a x64 -D SourceDir="$name" -D Win64=yes -o "$2" msi/product.wxs msi/files.wxs)
}
if [ $# -eq 3 ]; then
  make_msi "$2" "$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
  exit 0
fi

rm -rf "$folder" "$build/$name.zip" "$build/$name.msi"
cmake --install "$build" --prefix "$folder" --strip >/dev/null
# Same bytes for the same files: every entry with one time stamp, in a fixed order, without Unix extras.
find "$folder" -exec touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$root_dir" log -1 --format=%ct 2>/dev/null || echo 0)}" {} +
(cd "$build" && find "$name" | LC_ALL=C sort | zip -q -X -D "$name.zip" -@)

make_msi "$version" "$build/$name.msi"
echo "$build/$name.zip"
echo "$build/$name.msi"
