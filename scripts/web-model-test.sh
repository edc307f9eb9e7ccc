#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# web-model-test.sh BUILD: the model's and the runtime's tests and the drop step's harness, compiled for the browser
# with the software extended type by Debian 13's emscripten in the browser build's root, and run there under Node:
# the x87 build's results, the five sprays' digest among them, and the step's time in WebAssembly. GoogleTest comes
# from this machine's source package. Needs root (the root's mounts); the toolchain as make web finds or makes it.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = --in-root ]; then
  out=$2
  gtest=/usr/src/googletest/googletest
  flags=(-std=c++20 -O2 -DOELTROPFEN_SOFT_EXTENDED -DGTEST_HAS_PTHREAD=0 -I"$root_dir/runtime" -I"$root_dir/model"
    -I"$root_dir/tests/model" -I"$root_dir/tests/common" -I"$root_dir/bench/model" -I"$gtest/include" -I"$gtest")
  runtime=("$root_dir/runtime/Runtime.cpp" "$root_dir/runtime/ExactDecimal.cpp")
  cd "$out"
  em++ "${flags[@]}" -c "$gtest/src/gtest-all.cc" -o gtest-all.o
  em++ "${flags[@]}" -c "$gtest/src/gtest_main.cc" -o gtest_main.o
  em++ "${flags[@]}" "${runtime[@]}" "$root_dir"/model/*.cpp "$root_dir"/tests/model/*Test.cpp gtest-all.o gtest_main.o \
    -sALLOW_MEMORY_GROWTH=1 -o test_model.js
  em++ "${flags[@]}" "${runtime[@]}" "$root_dir/tests/runtime/RuntimeTest.cpp" "$root_dir/tests/runtime/NumberTextTest.cpp" \
    gtest-all.o gtest_main.o -sALLOW_MEMORY_GROWTH=1 -o test_runtime.js
  em++ "${flags[@]}" "${runtime[@]}" "$root_dir"/model/*.cpp "$root_dir/bench/model/PassHarness.cpp" -o pass_harness.js
  node --version
  node test_model.js
  # A browser has no locale environments: the tests that set glibc's are left out.
  node test_runtime.js --gtest_filter='-DecimalSeparatorEnv.*:Environments/Utf8CharacterType.*'
  echo "== the drop step in WebAssembly"
  node pass_harness.js
  exit 0
fi

build=${1:?usage: web-model-test.sh BUILD}
mkdir -p "$build/model-tests"
build=$(cd "$build" && pwd)
[ -d /usr/src/googletest/googletest ] || { echo "web-model-test: GoogleTest's source is missing (googletest)" >&2; exit 1; }
read -r root _ < <(bash "$root_dir/scripts/web-toolchain.sh" | tail -n 1)
# shellcheck source=scripts/debian13-root.sh
. "$root_dir/scripts/debian13-root.sh"
bind_paths="$root_dir /usr/src/googletest $build" \
  in_root host "$root" bash "$root_dir/scripts/web-model-test.sh" --in-root "$build/model-tests"
