#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak: the real program under Xvfb for a while (default ten minutes) of spray/clear cycles with 45 drops at the
# highest speed, its resident memory sampled every 10 s. Passes when the last sample is within 1 MB of the sample
# taken after the first minute, and the program then ends cleanly.
#   scripts/soak.sh [BUILD] [SECONDS]        samples go to stdout and to $SOAK_LOG if set
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
duration=${2:-${SOAK_SECONDS:-600}}
program="$build/oeltropfen"
export OEL_WM_CLOSE=${OEL_WM_CLOSE:-$build/tests/e2e/e2e_wm_close}
[ -x "$program" ] || { echo "no program at $program (build first)"; exit 1; }
source "$root/tests/e2e/lib.sh"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$E2E_PID/status" 2>/dev/null; }

e2e_start_x
e2e_start_app "$program"
e2e_wait_window
e2e_wait_painted start.png || { echo "field of view never painted"; exit 1; }

# Speed slider to its right end by keys: a click gives it the focus, End moves it to 60.
e2e_click 935 622
xdotool key End

samples="$E2E_TMP/rss"
(
  start=$(date +%s)
  while kill -0 "$E2E_PID" 2>/dev/null; do
    echo "$(( $(date +%s) - start )) $(rss_kb)" >>"$samples"
    sleep 10
  done
) &
sampler=$!

start=$(date +%s)
cycles=0
while [ $(( $(date +%s) - start )) -lt "$duration" ]; do
  kill -0 "$E2E_PID" 2>/dev/null || { echo "program ended during the soak"; break; }
  for _ in $(seq 9); do e2e_click 929 44; sleep 0.1; done   # "Sprühen" x9: 45 drops
  sleep 8
  e2e_click 929 83                                           # "Löschen"
  sleep 1
  cycles=$((cycles + 1))
done
kill "$sampler" 2>/dev/null
wait "$sampler" 2>/dev/null

echo "cycles: $cycles"
echo "seconds RSS(kB):"
cat "$samples"
[ -n "${SOAK_LOG:-}" ] && cp "$samples" "$SOAK_LOG"

# The first sample at or after one minute, and the last one.
base=$(awk '$1 >= 60 { print $2; exit }' "$samples")
last=$(tail -n1 "$samples" | awk '{ print $2 }')
if [ -z "$base" ] || [ -z "$last" ]; then
  e2e_fail "too few samples (run at least 70 s)"
else
  growth=$((last - base))
  if [ "${growth#-}" -le 1024 ]; then
    e2e_pass "RSS after one minute $base kB, at the end $last kB (change $growth kB, within 1 MB)"
  else
    e2e_fail "RSS after one minute $base kB, at the end $last kB (change $growth kB, more than 1 MB)"
  fi
fi
e2e_close_window
e2e_expect_clean_exit
e2e_finish
