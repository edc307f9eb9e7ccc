#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up and shutdown of the real program under valgrind memcheck on a private Xvfb screen: start, wait for the
# painted window, close it as a window manager does. Fails on invalid reads, writes or frees anywhere, on definite
# leaks that our own code allocated, on uninitialised values used near our own code, and on any other error that the
# system-library suppressions do not cover.
#   scripts/valgrind-startup.sh PROGRAM FOLDERS   (FOLDERS: the product's folders as 'runtime|model|...', the build's
#   OELTROPFEN_PRODUCT_FOLDER_PATTERN; OEL_WM_CLOSE names the close helper, as for the e2e tests)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:?usage: valgrind-startup.sh PROGRAM FOLDERS}
folders=${2:?usage: valgrind-startup.sh PROGRAM FOLDERS}
export OEL_WM_CLOSE=${OEL_WM_CLOSE:-$(dirname "$program")/tests/e2e/e2e_wm_close}
source "$root/tests/e2e/lib.sh"

log="$E2E_TMP/memcheck.log"
e2e_start_x
e2e_start_app valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --suppressions="$root/tests/reliability/valgrind-system.supp" \
  --fullpath-after="$root/" --num-callers=50 --log-file="$log" "$program"

# Under memcheck the window takes far longer than the usual ten seconds to appear.
for _ in $(seq 360); do
  E2E_WID=$(xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null | head -n1)
  [ -n "$E2E_WID" ] && break
  kill -0 "$E2E_PID" 2>/dev/null || break
  sleep 0.5
done
if [ -z "${E2E_WID:-}" ]; then
  echo "no window appeared under valgrind"; cat "$log" "$E2E_TMP/stderr"; exit 1
fi
e2e_wait_window
if e2e_wait_painted painted.png; then e2e_pass "window painted"; else e2e_fail "field of view never painted"; fi
e2e_close_window

status=""
for _ in $(seq 240); do
  if ! kill -0 "$E2E_PID" 2>/dev/null; then
    wait "$E2E_PID"; status=$?; E2E_PID=""; break
  fi
  sleep 0.5
done
if [ -z "$status" ]; then e2e_fail "program still running two minutes after the close request"; e2e_finish; fi

grep -E "ERROR SUMMARY|definitely lost:|indirectly lost:|possibly lost:|still reachable:" "$log"
case $status in
  0) e2e_pass "exit status 0, no unsuppressed memcheck error" ;;
  99) e2e_fail "memcheck reported errors:"; grep -v "^==[0-9]*== *$" "$log" | sed -n '/^==[0-9]*== [A-Z]/,$p' | head -150 ;;
  *) e2e_fail "exit status $status" ;;
esac

invalid=$(grep -cE "Invalid (read|write|free)|Mismatched free|Source and destination overlap" "$log")
if [ "$invalid" -eq 0 ]; then e2e_pass "no invalid reads, writes or frees"; else e2e_fail "$invalid invalid accesses"; fi

# A report is ours when our code allocated the lost block, or when the uninitialised value is used within a few
# frames of our code (scripts/memcheck-ours.awk).
near=${OEL_MEMCHECK_NEAR:-6}
blocks_with_ours() { awk -v kind="$1" -v near="$2" -v folders="$folders" -f "$root/scripts/memcheck-ours.awk" "$log"; }
leaks=$(blocks_with_ours "definitely lost in loss record" 1)
if [ "$leaks" -eq 0 ]; then e2e_pass "no definite leak through our code"; else e2e_fail "$leaks definite leaks through our code"; fi
uninit=$(blocks_with_ours "uninitialised" "$near")
if [ "$uninit" -eq 0 ]; then e2e_pass "no uninitialised value used in our code"; else e2e_fail "$uninit uses of uninitialised values in our code"; fi
e2e_finish
