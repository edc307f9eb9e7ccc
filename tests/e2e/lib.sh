# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for end-to-end tests: the real program on its own Xvfb screen, screenshots, pixels, closing.
#
# A test script (tests/e2e/test_*.sh, registered by CMake with the program's path as $1):
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_start_x                      # private Xvfb 1280x1024x24, DISPLAY exported; cleaned up on exit
#   e2e_start_app "$1"               # E2E_PID; stdout/stderr go to files in $E2E_TMP
#   e2e_wait_window                  # E2E_WID, E2E_X, E2E_Y (window origin on the screen)
#   e2e_wait_painted start.png       # screenshot until the field of view shows FieldGray (at most 10 s)
#   e2e_shot shot.png                # screenshot of the whole screen, in $E2E_TMP
#   e2e_expect_pixel shot.png 29 30 FE4949 "top plate"   # window coordinates, hex RGB
#   e2e_expect_light shot.png 24 56 "page corner"          # every channel at least F0 (JPEG white)
#   e2e_click 930 123                                      # left click at window coordinates
#   e2e_close_window                 # WM_DELETE_WINDOW, as a window manager's close button sends it
#   e2e_poll 30 cmd args             # runs cmd until it succeeds, at most 30 s (wall time)
#   e2e_expect_clean_exit            # exit status 0 (within E2E_PATIENCE s) and nothing on stderr
#   e2e_finish                       # prints the result; exit status 1 if any check failed
#
# Each check prints one line; a failed check marks the test failed but the script goes on.
#
# Tests run on shared, busy machines: every wait polls for its condition, for at most E2E_PATIENCE seconds
# (60 unless set), and never sleeps a fixed time hoping the program has got there.

set -uo pipefail

E2E_TMP=$(mktemp -d)
E2E_FAILURES=0
E2E_XVFB_PID=""
E2E_PID=""
E2E_PATIENCE=${E2E_PATIENCE:-60}

e2e_cleanup() {
  if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then kill "$E2E_PID" 2>/dev/null; fi
  if [ -n "$E2E_XVFB_PID" ] && kill -0 "$E2E_XVFB_PID" 2>/dev/null; then kill "$E2E_XVFB_PID" 2>/dev/null; fi
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*"
  E2E_FAILURES=$((E2E_FAILURES + 1))
}

e2e_pass() {
  echo "ok:   $*"
}

# e2e_poll SECONDS COMMAND [ARG...]: runs COMMAND every tenth of a second until it succeeds or SECONDS of wall time
# have passed; the status is that of the last run.
e2e_poll() {
  local end=$((SECONDS + $1))
  shift
  while :; do
    "$@" && return 0
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}

# Starts Xvfb on the first free display (-displayfd), so tests running in parallel never share one.
e2e_start_x() {
  e2e_start_xvfb 1280x1024x24
}

# e2e_start_xvfb WxHxD: the private Xvfb of e2e_start_x, with a screen of the given size. Without -noreset the
# server resets whenever its last client leaves and drops a client that connects meanwhile: the program, started
# while a test's short-lived tools come and go, could find no display.
# E2E_DISPLAY, when set, names the display number to take instead.
e2e_start_xvfb() {
  if [ -n "${E2E_DISPLAY:-}" ]; then
    Xvfb ":$E2E_DISPLAY" -screen 0 "$1" -nolisten tcp -noreset 2>"$E2E_TMP/xvfb.log" &
    echo "$E2E_DISPLAY" >"$E2E_TMP/display"
  else
    Xvfb -displayfd 5 -screen 0 "$1" -nolisten tcp -noreset 5>"$E2E_TMP/display" 2>"$E2E_TMP/xvfb.log" &
  fi
  E2E_XVFB_PID=$!
  if ! e2e_poll "$E2E_PATIENCE" test -s "$E2E_TMP/display"; then
    echo "Xvfb did not start"; cat "$E2E_TMP/xvfb.log"; exit 1
  fi
  export DISPLAY=":$(head -n1 "$E2E_TMP/display")"
  if ! e2e_poll "$E2E_PATIENCE" e2e_display_answers; then
    echo "Xvfb on $DISPLAY does not answer"; cat "$E2E_TMP/xvfb.log"; exit 1
  fi
  # The program runs on this X screen; a private runtime dir keeps Qt from warning about a missing one.
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
}

e2e_display_answers() { xdpyinfo >/dev/null 2>&1; }

e2e_start_app() {
  "$@" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr" &
  E2E_PID=$!
}

# Waits for the program's visible top-level window; sets E2E_WID, E2E_X, E2E_Y.
e2e_wait_window() {
  E2E_WID=$(timeout "$E2E_PATIENCE" xdotool search --sync --onlyvisible --pid "$E2E_PID" 2>/dev/null | head -n1)
  if [ -z "$E2E_WID" ]; then
    echo "no window appeared"; cat "$E2E_TMP/stderr"; exit 1
  fi
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$E2E_WID")"
  E2E_X=$X
  E2E_Y=$Y
}

# Screenshot of the whole screen into $E2E_TMP/$1.
e2e_shot() {
  import -window root "$E2E_TMP/$1"
}

# Takes screenshot $1 until window pixel ($3, $4) is $2 (hex RGB).
e2e_wait_pixel() {
  e2e_poll "$E2E_PATIENCE" e2e_shot_shows "$@"
}

# e2e_shot_shows SHOT HEX X Y: takes screenshot SHOT; succeeds when window pixel (X, Y) is HEX.
e2e_shot_shows() {
  e2e_shot "$1"
  [ "$(e2e_pixel "$1" "$3" "$4")" = "$2" ]
}

# Takes screenshot $1 until the field of view's centre has been painted.
e2e_wait_painted() {
  e2e_wait_pixel "$1" F0F0F0 275 327
}

# Hex RGB (e.g. FE4949) of window pixel ($2, $3) in screenshot $1.
e2e_pixel() {
  convert "$E2E_TMP/$1" -crop "1x1+$((E2E_X + $2))+$((E2E_Y + $3))" +repage -depth 8 txt:- |
    tail -n1 | grep -o '#[0-9A-Fa-f]\{6\}' | head -n1 | tr -d '#' | tr 'a-f' 'A-F'
}

# e2e_expect_pixel SHOT X Y HEX WHAT
e2e_expect_pixel() {
  local got
  got=$(e2e_pixel "$1" "$2" "$3")
  if [ "$got" = "$4" ]; then e2e_pass "$5 at ($2,$3) is #$4"; else e2e_fail "$5 at ($2,$3): #$got, expected #$4"; fi
}

# e2e_expect_light SHOT X Y WHAT: a near-white pixel (each channel >= 0xF0), as white comes out of a JPEG.
e2e_expect_light() {
  local got
  got=$(e2e_pixel "$1" "$2" "$3")
  if [ -n "$got" ] && [ $((16#${got:0:2})) -ge 240 ] && [ $((16#${got:2:2})) -ge 240 ] && [ $((16#${got:4:2})) -ge 240 ]; then
    e2e_pass "$4 at ($2,$3) is light (#$got)"
  else
    e2e_fail "$4 at ($2,$3): #$got, expected near white"
  fi
}

# Left click at window coordinates.
e2e_click() {
  # No --sync: it stalls when the pointer already stands at the target.
  xdotool mousemove $((E2E_X + $1)) $((E2E_Y + $2)) click 1
}

e2e_close_window() {
  "${OEL_WM_CLOSE:?OEL_WM_CLOSE names the close helper}" "$E2E_WID"
}

# Waits for the program to end (at most E2E_PATIENCE s; how quickly it ends is a benchmark's business); expects
# status 0 and an empty stderr.
e2e_expect_clean_exit() {
  local status
  if e2e_poll "$E2E_PATIENCE" e2e_ended; then :; else
    e2e_fail "program still running after $E2E_PATIENCE s"
    return
  fi
  wait "$E2E_PID"
  status=$?
  E2E_PID=""
  if [ "$status" -eq 0 ]; then e2e_pass "exit status 0"; else e2e_fail "exit status $status"; fi
  if [ -s "$E2E_TMP/stderr" ]; then
    e2e_fail "stderr not empty:"; cat "$E2E_TMP/stderr"
  else
    e2e_pass "stderr empty"
  fi
}

e2e_ended() { ! kill -0 "$E2E_PID" 2>/dev/null; }

e2e_finish() {
  if [ "$E2E_FAILURES" -gt 0 ]; then
    echo "$E2E_FAILURES check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}
