#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The drop step computed in software against the x87 unit: a pass over 45 drops (and 5) in each build of the model
# benchmark, taken in turns so that both see the same machine, and the ratio of their medians.
#   bench/model/soft_ratio.sh [BUILD] [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
hard=$build/bench/model/bench_model
soft=$build/bench/model/bench_model_soft
for b in "$hard" "$soft"; do
  [ -x "$b" ] || { echo "soft_ratio: $b is missing (make bench builds it)" >&2; exit 1; }
done
# ns per pass of one benchmark, one run.
per_pass() {
  "$1" --benchmark_filter="^BM_Pass/$2\$" --benchmark_min_time=0.3 --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_Pass/ { print $4 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for drops in 45 5; do
  hard_times=() soft_times=()
  for ((i = 0; i < rounds; i++)); do
    hard_times+=("$(per_pass "$hard" "$drops")")
    soft_times+=("$(per_pass "$soft" "$drops")")
  done
  h=$(printf '%s\n' "${hard_times[@]}" | median)
  s=$(printf '%s\n' "${soft_times[@]}" | median)
  awk -v d="$drops" -v h="$h" -v s="$s" 'BEGIN {
    printf "pass over %2d drops: x87 %8.1f ns, software %8.1f ns, software/x87 %.2f\n", d, h, s, s / h }'
done
