#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds what the browser build links against, from Debian 13's own packages and sources, in a Debian 13 root made
# with debootstrap: Qt (Core, Gui, Widgets and the wasm platform plugin; static, without threads) from the qt6-base
# source package of the same version as the root's host Qt tools, and libjpeg-turbo from its source package, both
# with the root's emscripten.
#   scripts/web-toolchain.sh     prints "ROOT PREFIX" on its last line: the Debian 13 root and the toolchain folder
#                                (building either if needed); the program is built in ROOT against PREFIX
# Both live under OEL_WEB_CACHE (/var/cache/oeltropfen/web): the root as root-KEY, keyed by the suite, its mirrors,
# its package lists and the steps that make it; the toolchain as KEY, keyed by the versions of the sources,
# emscripten and the host Qt and by the build steps below. A change of any makes a new one. Needs root.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
cache=${OEL_WEB_CACHE:-/var/cache/oeltropfen/web}
jobs=${JOBS:-2}

die() {
  echo "web-toolchain: FAIL: $*" >&2
  exit 1
}
log() { echo "== $*" >&2; }

# The smallest Qt that serves the program: Widgets without threads, sql, network, D-Bus, test library, XML,
# printing and Qt's own image plugins (the program decodes its JPEG pages with libjpeg-turbo). OpenGL stays on: the
# wasm platform plugin draws through Qt's OpenGL texture blitter (WebGL in the browser).
qt_options=(
  -xplatform wasm-emscripten -qt-host-path /usr -static -release -no-feature-thread
  -nomake examples -nomake tests -opengl es2
  -no-feature-sql -no-feature-network -no-feature-dbus -no-feature-testlib -no-feature-concurrent -no-feature-xml
  -no-feature-printsupport -no-feature-jpeg -no-feature-gif -no-feature-ico
)

# --- Inside the root: the builds --------------------------------------------------------------------------------

fetch_source() { # fetch_source PACKAGE VERSION: unpacks the source package into $work/PACKAGE, once
  local pkg=$1 ver=$2
  [ -f "$work/$pkg/.unpacked" ] && return
  rm -rf "${work:?}/$pkg" && mkdir -p "$work/$pkg"
  log "apt-get source $pkg=$ver"
  if ! (cd "$work/$pkg" && apt-get source -qq "$pkg=$ver" >&2); then
    unpack_without_dsc "$work/$pkg"
  fi
  touch "$work/$pkg/.unpacked"
}
# A mirror may lack a package's .dsc while it serves the tarballs, which apt has then fetched and checked against the
# signed index: these are unpacked and Debian's patches applied in their order, as dpkg-source would.
unpack_without_dsc() {
  local folder=$1 orig debian dir name
  orig=$(find "$folder" -maxdepth 1 -name '*.orig.tar.*' ! -name '*.asc' | head -n 1)
  debian=$(find "$folder" -maxdepth 1 -name '*.debian.tar.*' | head -n 1)
  if [ -z "$orig" ] || [ -z "$debian" ]; then die "apt-get source fetched nothing usable into $folder"; fi
  log "the mirror has no .dsc: unpacking $(basename "$orig") and $(basename "$debian")"
  name=$(basename "$orig")
  dir=$folder/${name%%.orig.tar.*}
  dir=${dir/_/-}
  mkdir -p "$dir"
  tar -xf "$orig" -C "$dir" --strip-components=1
  tar -xf "$debian" -C "$dir"
  if [ -f "$dir/debian/patches/series" ]; then
    sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$dir/debian/patches/series" | while read -r patch options; do
      # shellcheck disable=SC2086 # a series line's options, one word each
      patch -d "$dir" ${options:--p1} --quiet <"$dir/debian/patches/$patch" >&2
    done
  fi
}
source_dir() { find "$work/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1; }

# Qt's configure finds emscripten through EMSDK, in that kit's layout: a small folder in the toolchain gives it
# (also for the program's configure, through qt-cmake), with Debian's emscripten and its configuration.
make_emsdk() {
  mkdir -p "$prefix/emsdk/upstream"
  ln -sfn /usr/share/emscripten "$prefix/emsdk/upstream/emscripten"
  # Qt reads only this line of the kit's configuration file, as a path below EMSDK.
  echo "EMSCRIPTEN_ROOT = '/upstream/emscripten'" >"$prefix/emsdk/.emscripten"
}

build_qt() {
  local src
  src=$(source_dir qt6-base)
  rm -rf "$work/build-qt" && mkdir -p "$work/build-qt"
  (cd "$work/build-qt" && "$src/configure" -prefix "$prefix" "${qt_options[@]}" -- -G Ninja \
    -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo >&2)
  cmake --build "$work/build-qt" -j "$jobs" >&2
  cmake --install "$work/build-qt" >&2
}

build_jpeg() {
  local src
  src=$(source_dir libjpeg-turbo)
  cmake -S "$src" -B "$work/build-jpeg" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF >&2
  cmake --build "$work/build-jpeg" -j "$jobs" >&2
  cmake --install "$work/build-jpeg" >&2
}

if [ "${1:-}" = --in-root ]; then
  prefix=$OEL_WEB_PREFIX
  work=$OEL_WEB_WORK
  export EMSDK=$prefix/emsdk
  make_emsdk
  fetch_source qt6-base "$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools)"
  fetch_source libjpeg-turbo "$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)"
  for step in qt jpeg; do
    if [ -f "$work/.done-$step" ]; then continue; fi
    log "building $step into $prefix"
    start=$(date +%s)
    "build_$step"
    touch "$work/.done-$step"
    log "$step built in $(($(date +%s) - start)) s"
  done
  exit 0
fi

# --- On the host: the root, the key, the build in the root ------------------------------------------------------

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot, mounts and the shared cache); run it with sudo"
bash "$root_dir/scripts/install-deps.sh" web >&2
# shellcheck source=scripts/debian13-root.sh
. "$root_dir/scripts/debian13-root.sh"

# The root's own suite again as source package entries, for apt-get source.
add_deb_src() {
  sed -n 's/^deb /deb-src /p' "$1/etc/apt/sources.list" >"$1/etc/apt/sources.list.d/deb-src.list"
  in_root host "$1" apt-get update -qq --error-on=any
}

root_key=$( (echo "$suite $mirror $security_mirror"
  sed -n '/^run_packages=(/,/^)/p; /^web_root_packages=/p' "$root_dir/scripts/install-deps.sh"
  sed -n '/^make_root()/,/^}/p' "$root_dir/scripts/debian13-root.sh"
  sed -n '/^add_deb_src()/,/^}/p' "$root_dir/scripts/web-toolchain.sh") | sha256sum | cut -c1-16)
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
root=$cache/root-$root_key
if [ ! -f "$root/.ready" ]; then
  started=$SECONDS
  make_root "$root.partial" "$cache" web-root >&2
  add_deb_src "$root.partial" >&2
  mv "$root.partial" "$root"
  date -u +%FT%TZ >"$root/.ready"
  log "$suite root made in $((SECONDS - started)) s ($root)"
  # Roots of earlier package lists are of no further use.
  find "$cache" -mindepth 1 -maxdepth 1 -type d -name 'root-*' ! -name "root-$root_key" -exec rm -rf {} +
fi

versions=$(in_root host "$root" bash -c "dpkg-query -W -f='\${Package} \${Version}\n' \
  qt6-base-dev-tools libjpeg62-turbo-dev emscripten binaryen nodejs 'clang-[0-9]*' 'lld-[0-9]*'")
key=$( (echo "$versions"
  echo "${qt_options[*]}"
  sed -n '/^make_emsdk()/,/^}/p; /^build_[a-z]*()/,/^}/p' "$root_dir/scripts/web-toolchain.sh") | sha256sum | cut -c1-16)
prefix=$cache/$key
if [ ! -f "$prefix/.complete" ]; then
  work=$cache/work-$key
  mkdir -p "$work" "$prefix"
  log "toolchain $key: $(echo "$versions" | paste -sd ' ')"
  started=$SECONDS
  bind_paths="$root_dir $work $prefix" passed_env="JOBS=$jobs OEL_WEB_PREFIX=$prefix OEL_WEB_WORK=$work" \
    in_root host "$root" bash "$root_dir/scripts/web-toolchain.sh" --in-root >&2
  touch "$prefix/.complete"
  rm -rf "$work"
  log "toolchain built in $((SECONDS - started)) s, $(du -sh "$prefix" | cut -f1)"
fi
echo "$root $prefix"
