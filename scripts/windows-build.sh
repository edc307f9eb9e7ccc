#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# windows-build.sh BUILD [program|tests]: the Windows build in folder BUILD, against the toolchain that
# scripts/windows-toolchain.sh makes (or finds) under /var/cache/oeltropfen/windows; "program" builds the program
# and its ZIP and MSI, "tests" the program, the tests and the ZIP and MSI. CMAKE_FLAGS are passed to CMake.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: windows-build.sh BUILD [program|tests]}
what=${2:-program}
jobs=${JOBS:-2}
began=$SECONDS
prefix=$(bash "$root_dir/scripts/windows-toolchain.sh" | tail -n 1)
echo "== toolchain $prefix ($((SECONDS - began)) s)"
case "$what" in
  program) testing=OFF ;;
  tests) testing=ON ;;
  *) echo "usage: windows-build.sh BUILD [program|tests]" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086 # CMAKE_FLAGS holds several options
cmake -S "$root_dir" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root_dir/windows/mingw-w64-x86_64.cmake" \
  -DOEL_WINDOWS_PREFIX="$prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_TESTING=$testing ${CMAKE_FLAGS:-}
cmake --build "$build" -j "$jobs"
echo "== built ($((SECONDS - began)) s)"
bash "$root_dir/scripts/windows-package.sh" "$build"
echo "== packaged ($((SECONDS - began)) s)"
