#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds what the Windows build links against, from Debian's own sources and compilers: Qt (Core, Gui, Widgets, Test,
# the windows and offscreen platform plugins, the windows style) from the qt6-base source package of the same
# version as the host's Qt tools, libjpeg-turbo from its source package, GoogleTest from /usr/src/googletest.
#   scripts/windows-toolchain.sh          prints the toolchain folder's path on its last line (building it if needed)
# The folder lives under OEL_WINDOWS_CACHE (/var/cache/oeltropfen/windows), keyed by the versions of the sources and
# compilers and by the build steps below; a change of any makes a new one. Source packages come from the mirrors
# apt already uses: when apt knows no source packages, a deb-src twin of its deb entries is added.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
cache=${OEL_WINDOWS_CACHE:-/var/cache/oeltropfen/windows}
jobs=${JOBS:-2}
toolchain_file=$root_dir/windows/mingw-w64-x86_64.cmake

die() {
  echo "windows-toolchain: FAIL: $*" >&2
  exit 1
}
log() { echo "== $*" >&2; }

# The smallest Qt that serves the program and its tests. Qt's own copies of zlib, libpng, FreeType, HarfBuzz, PCRE2
# and double-conversion are linked in, so that no further library has to be cross-built.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
  -DFEATURE_pkg_config=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_freetype=ON -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
  # The source package leaves out the tablet header of the Windows SDK.
  -DFEATURE_tabletevent=OFF
)

[ "$(id -u)" -eq 0 ] || die "needs root (apt-get and the shared cache); run it with sudo"
bash "$root_dir/scripts/install-deps.sh" windows >&2

version_of() { dpkg-query -W -f='${Version}' "$1"; }
qt_version=$(version_of qt6-base-dev-tools)
jpeg_version=$(version_of libjpeg62-turbo-dev)
gtest_version=$(version_of googletest)
mingw_version="$(version_of g++-mingw-w64-x86-64-posix) $(version_of mingw-w64-x86-64-dev)"

key=$( (echo "qt6-base $qt_version libjpeg-turbo $jpeg_version googletest $gtest_version mingw $mingw_version"
  echo "${qt_options[*]}"
  cat "$toolchain_file"
  sed -n '/^build_[a-z]*()/,/^}/p' "$0"
  cat "$root_dir"/windows/patches/*.patch 2>/dev/null || true) | sha256sum | cut -c1-16)
prefix=$cache/$key
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
work=$cache/work-$key
mkdir -p "$work"
export OEL_WINDOWS_PREFIX=$prefix

# apt-get source needs deb-src entries; add them for exactly the sources apt already fetches from.
ensure_deb_src() {
  if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:'; then return; fi
  local out=/etc/apt/sources.list.d/oeltropfen-deb-src.sources
  log "adding source package entries for apt's own sources ($out, ${out%.sources}.list)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ "$f" = "$out" ] && continue
    # Each deb822 stanza of type deb again as deb-src.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb( |\n|$)/ { sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
  done >"$out.new"
  mv "$out.new" "$out"
  # One-line entries likewise.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    if [ -f "$f" ] && [ "$f" != "${out%.sources}.list" ]; then sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"; fi
  done >"${out%.sources}.list"
  [ -s "${out%.sources}.list" ] || rm -f "${out%.sources}.list"
  apt-get update -qq
}

fetch_source() { # fetch_source PACKAGE VERSION: unpacks the source package into $work/PACKAGE, once
  local pkg=$1 ver=$2
  [ -f "$work/$pkg/.unpacked" ] && return
  rm -rf "$work/$pkg" && mkdir -p "$work/$pkg"
  log "apt-get source $pkg=$ver"
  (cd "$work/$pkg" && apt-get source -qq "$pkg=$ver" >&2)
  touch "$work/$pkg/.unpacked"
}
source_dir() { find "$work/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1; }

build_jpeg() {
  local src
  src=$(source_dir libjpeg-turbo)
  cmake -S "$src" -B "$work/build-jpeg" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm >&2
  cmake --build "$work/build-jpeg" -j "$jobs" >&2
  cmake --install "$work/build-jpeg" >&2
}

build_gtest() {
  cmake -S /usr/src/googletest -B "$work/build-gtest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON >&2
  cmake --build "$work/build-gtest" -j "$jobs" >&2
  cmake --install "$work/build-gtest" >&2
}

build_qt() {
  local src
  src=$(source_dir qt6-base)
  if [ ! -f "$src/.patched" ]; then
    for p in "$root_dir"/windows/patches/*.patch; do
      [ -f "$p" ] || continue
      log "patch $(basename "$p")"
      patch -d "$src" -p1 <"$p" >&2
    done
    touch "$src/.patched"
  fi
  cmake -S "$src" -B "$work/build-qt" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${qt_options[@]}" >&2
  cmake --build "$work/build-qt" -j "$jobs" >&2
  cmake --install "$work/build-qt" >&2
}

ensure_deb_src
fetch_source qt6-base "$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools)"
fetch_source libjpeg-turbo "$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)"
for step in qt jpeg gtest; do
  if [ -f "$work/.done-$step" ]; then continue; fi
  log "building $step into $prefix"
  start=$(date +%s)
  "build_$step"
  touch "$work/.done-$step"
  log "$step built in $(($(date +%s) - start)) s"
done
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
