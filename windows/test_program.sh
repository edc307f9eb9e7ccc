#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# test_program.sh FOLDER LINUX_PROGRAM SHOTS: the portable folder's oeltropfen.exe under Wine on the caller's X
# screen (DISPLAY, with a window manager) and WINEPREFIX: --version and a mistyped option, the window at start
# beside the Linux program's (when LINUX_PROGRAM exists), drops after „Sprühen“, the stopwatch's readings in a German
# locale's number format, „Ende“ ending it with status 0.
# Screenshots go to SHOTS.
folder=$1
linux_program=$2
shots=$3
source "$(dirname "$0")/e2e_lib.sh"
# lib.sh's own screen is not used: the caller's is.
E2E_XVFB_PID=""
# The Linux program's private runtime folder, as lib.sh gives it with its own screen.
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

wine_program() {
  # The Windows platform plugin, not the X one the Linux tests name.
  unset QT_QPA_PLATFORM
  exec "$wine" "$folder/oeltropfen.exe" "$@"
}

# Output that a caller redirects reaches it, as from a console program.
# A program that hangs instead of answering fails the check rather than the whole run.
answer() { timeout "$E2E_PATIENCE" env -u QT_QPA_PLATFORM "$wine" "$folder/oeltropfen.exe" "$@"; }
version=$(answer --version 2>/dev/null | tr -d '\r')
case "$version" in
  "oeltropfen "[0-9]*) e2e_pass "--version answers: $version" ;;
  *) e2e_fail "--version answers '$version'" ;;
esac
answer --zoom=4 >/dev/null 2>"$E2E_TMP/refused"
refused=$?
if [ "$refused" -eq 2 ] && grep -q "außerhalb von 1 bis 3" "$E2E_TMP/refused"; then
  e2e_pass "--zoom=4 is refused with status 2 and a German message"
else
  e2e_fail "--zoom=4: status $refused, message '$(cat "$E2E_TMP/refused")'"
fi

# shot_window NAME: the client area of the program's window (E2E_WID) into $E2E_TMP/NAME and SHOTS/NAME.
shot_window() {
  local w h
  w=$(xwininfo -id "$E2E_WID" | awk '/Width:/ {print $NF}')
  h=$(xwininfo -id "$E2E_WID" | awk '/Height:/ {print $NF}')
  import -window root -crop "${w}x${h}+${E2E_X}+${E2E_Y}" +repage "$E2E_TMP/$1"
  cp "$E2E_TMP/$1" "$shots/$1"
}

# The Linux build first, on the same screen and window manager, for the comparison.
if [ -x "$linux_program" ]; then
  QT_QPA_PLATFORM=xcb e2e_start_app "$linux_program"
  e2e_wait_window
  ui_window_origin
  e2e_wait_painted linux-start-full.png
  shot_window linux-start.png
  pclick $END_AT
  e2e_expect_clean_exit
fi

start=$SECONDS
# Wine takes the user's locale for Windows' from the Unix one.
LC_ALL=de_DE.UTF-8 e2e_start_app wine_program
E2E_WID=$(timeout "$E2E_PATIENCE" xdotool search --sync --onlyvisible --name "Öltröpfchenversuch" 2>/dev/null | head -n1)
if [ -z "$E2E_WID" ]; then
  echo "no window appeared"; cat "$E2E_TMP/stderr"; exit 1
fi
ui_window_origin
if e2e_wait_painted start-full.png; then
  e2e_pass "window shown and painted after $((SECONDS - start)) s"
else
  e2e_fail "the field of view was not painted"
fi
shot_window windows-start.png
e2e_expect_pixel start-full.png 29 30 FE4949 "top plate"
e2e_expect_pixel start-full.png 29 608 4949FE "bottom plate"
e2e_expect_pixel start-full.png 275 327 F0F0F0 "field of view, centre"
e2e_expect_pixel start-full.png 760 300 555555 "voltage panel"
e2e_expect_pixel start-full.png 929 382 808080 "dial, grey disc"

if [ -f "$E2E_TMP/linux-start.png" ]; then
  # The picture of the apparatus and the field of view are ours, pixel for pixel; the labels are drawn by each
  # platform's font rasteriser.
  for area in "520x660+0+0 apparatus and field" "440x440+55+107 field of view"; do
    set -- $area
    diff=$(compare -metric AE \( "$E2E_TMP/linux-start.png" -crop "$1" +repage \) \
      \( "$E2E_TMP/windows-start.png" -crop "$1" +repage \) null: 2>&1)
    what=${*:2}
    if [ "$diff" = 0 ]; then e2e_pass "$what ($1): same pixels as the Linux build"; else
      e2e_fail "$what ($1): $diff pixels differ from the Linux build"
    fi
  done
  whole=$(compare -metric AE "$E2E_TMP/linux-start.png" "$E2E_TMP/windows-start.png" null: 2>&1)
  echo "info: whole client area: $whole pixels differ from the Linux build (text is rasterised by each platform)"
  compare "$E2E_TMP/linux-start.png" "$E2E_TMP/windows-start.png" "$shots/difference.png" 2>/dev/null
fi

pclick $SPRAY_AT
has_drops() {
  field_shot sprayed.png
  [ "$(field_drops sprayed.png | wc -l)" -gt 0 ]
}
if e2e_poll "$E2E_PATIENCE" has_drops; then
  e2e_pass "drops in the field after „Sprühen“: $(field_drops sprayed.png | wc -l)"
else
  e2e_fail "no drops after „Sprühen“"
fi
shot_window windows-sprayed.png

# The readings as a pupil takes them: „Start“ switches the field off and runs the stopwatch, „Stopp“ shows the fall
# time with the locale's decimal comma and the voltage at which the drops floated. Under Wine each pass of the
# simulation waits for several round trips to Wine's server, so a simulated second takes minutes: the watch runs
# until it shows a time, twice as long each try.
pclick $SPEED_LEFT_AT
xdotool key End
run_for=4 time_text=""
while :; do
  pclick $WATCH_AT # „Start“
  sleep "$run_for"
  pclick $WATCH_AT # „Stopp“
  time_text=$(read_edit $EDIT6_AT)
  [ "$time_text" != "0,00s" ] || [ "$run_for" -ge "$E2E_PATIENCE" ] && break
  pclick $WATCH_AT # „Reset“
  run_for=$((run_for * 2))
done
if [[ "$time_text" =~ ^[0-9]+,[0-9][0-9]s$ ]] && [ "$time_text" != "0,00s" ]; then
  e2e_pass "the fall time reads $time_text after $run_for s"
else
  e2e_fail "the fall time reads '$time_text' after $run_for s"
fi
volts_text=$(read_edit $EDIT8_AT)
if [ "$volts_text" = "95 V" ]; then e2e_pass "Schwebespannung reads $volts_text"; else
  e2e_fail "Schwebespannung reads '$volts_text', not 95 V"
fi
shot_window windows-reading.png

pclick $END_AT
# Wine's own notes on stderr (calls it has not implemented) are not the program's; the status is.
if e2e_poll "$E2E_PATIENCE" e2e_ended; then
  wait "$E2E_PID"
  ended=$?
  E2E_PID=""
  if [ "$ended" -eq 0 ]; then e2e_pass "„Ende“ ends the program with status 0"; else e2e_fail "„Ende“: status $ended"; fi
else
  e2e_fail "program still running after „Ende“"
fi
grep -v -e 'EnableNonClientDpiScaling' "$E2E_TMP/stderr" | sed 's/^/stderr: /'
e2e_finish
