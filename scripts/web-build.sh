#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# web-build.sh BUILD: the browser build in folder BUILD, in the Debian 13 root and against the toolchain that
# scripts/web-toolchain.sh makes (or finds) under /var/cache/oeltropfen/web. BUILD gets
#   oeltropfen.html   the page with everything inside: opens from a file or any web server, loads nothing
#   server/           the same for a web server, in separate files that load faster (index.html, .js, .wasm)
#   LIESMICH.txt      for teachers; Lizenzen/ the licences of every part
# and the build folders host/ (the build-time generator, for this machine) and wasm/ (the program). CMAKE_FLAGS are
# passed to the program's configure. Needs root (the root's mounts).
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}

if [ "${1:-}" = --in-root ]; then
  build=$2
  prefix=$3
  shift 3
  # The picture generator runs at build time, so it is built for this machine, with the root's Qt.
  cmake -S "$root_dir" -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build/host" -j "$jobs" --target embed_pixels
  # Debian's Qt turns the automatic linking of static plugins off; the program needs its wasm platform plugin.
  "$prefix/bin/qt-cmake" -S "$root_dir" -B "$build/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DOELTROPFEN_DEBIAN_BUILDFLAGS=OFF -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF \
    -DOEL_HOST_EMBED_PIXELS="$build/host/assets/embed_pixels" "$@"
  cmake --build "$build/wasm" -j "$jobs"
  cmake --install "$build/wasm" --prefix "$build"
  exit 0
fi

build=${1:?usage: web-build.sh BUILD}
mkdir -p "$build"
build=$(cd "$build" && pwd)
began=$SECONDS
read -r root prefix < <(bash "$root_dir/scripts/web-toolchain.sh" | tail -n 1)
echo "== toolchain $prefix ($((SECONDS - began)) s)"
# shellcheck source=scripts/debian13-root.sh
. "$root_dir/scripts/debian13-root.sh"
# shellcheck disable=SC2086 # CMAKE_FLAGS holds several options
bind_paths="$root_dir $prefix $build" \
  passed_env="JOBS=$jobs EMSDK=$prefix/emsdk" \
  in_root host "$root" bash "$root_dir/scripts/web-build.sh" --in-root "$build" "$prefix" ${CMAKE_FLAGS:-}
echo "== built ($((SECONDS - began)) s): $build/oeltropfen.html $(du -h "$build/oeltropfen.html" | cut -f1)"
