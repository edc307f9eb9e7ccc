#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark binary of one build folder.
set -euo pipefail
build=${1:-build}
for b in $(find "$build/bench" -type f -name "bench_*" -perm -u+x | sort); do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
