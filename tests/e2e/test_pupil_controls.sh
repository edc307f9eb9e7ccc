#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The voltage slider under the mouse wheel and its coloured groove, and the Infobox's frame, under a real window
# manager. (The window's own states under each desktop: test_desktop_*.sh.)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/experiment.sh"
source "$(dirname "$0")/ui_lib.sh"

e2e_start_x
ui_start_openbox
e2e_start_app "$1"
e2e_wait_window
if e2e_poll "$E2E_PATIENCE" ui_maximized; then e2e_pass "starts maximized"; else e2e_fail "not maximized at start"; fi
ui_window_origin
e2e_wait_painted start.png

# Groove of the voltage slider (window column 805; the thumb at 95 V sits near row 458): coloured from the bottom end
# up to the thumb only. A coloured pixel is clearly blue.
GROOVE_X=805
blue_at() {
  local hex
  hex=$(e2e_pixel "$1" "$GROOVE_X" "$2")
  [ $((16#${hex:4:2})) -gt $((16#${hex:0:2} + 60)) ]
}
# blue_rows SHOT: how many of the groove's rows 60..560 (every 10th) are coloured.
blue_rows() {
  local n=0 row
  for row in $(seq 60 10 560); do blue_at "$1" "$row" && n=$((n + 1)); done
  echo "$n"
}
groove_95=$(blue_rows start.png)
if [ "$groove_95" -ge 5 ] && [ "$groove_95" -le 12 ] && blue_at start.png 550 && ! blue_at start.png 100; then
  e2e_pass "95 V: the groove is coloured below the thumb only ($groove_95 of 51 rows)"
else
  e2e_fail "95 V: $groove_95 of 51 groove rows coloured, bottom $(e2e_pixel start.png $GROOVE_X 550), top $(e2e_pixel start.png $GROOVE_X 100)"
fi

# The wheel over the slider: a notch up raises the voltage by one volt, a notch down lowers it.
wheel() { xdotool mousemove $((E2E_X + 801)) $((E2E_Y + 300)) click "$1"; }
wheel 4
if e2e_poll "$E2E_PATIENCE" ui_volts_read 96; then e2e_pass "wheel up: 96 V"; else e2e_fail "wheel up: '$(read_edit $EDIT2_AT)'"; fi
wheel 5
wheel 5
if e2e_poll "$E2E_PATIENCE" ui_volts_read 94; then e2e_pass "wheel down twice: 94 V"; else e2e_fail "wheel down twice: '$(read_edit $EDIT2_AT)'"; fi

# To 500 V and to 0 V with the keys on the slider, focused by a click on its groove (reading the display moves the
# focus to the display).
# key_gives KEY VOLTS LEAST MOST WHAT: KEY on the focused slider gives VOLTS, with LEAST..MOST of the groove's 51
# sampled rows coloured.
key_gives() {
  e2e_click 805 300
  xdotool key "$1"
  if e2e_poll "$E2E_PATIENCE" ui_volts_read "$2"; then
    e2e_shot "at$2.png"
    groove=$(blue_rows "at$2.png")
    if [ "$groove" -ge "$3" ] && [ "$groove" -le "$4" ]; then e2e_pass "$2 V: the groove is $5 ($groove of 51)"; else
      e2e_fail "$2 V: $groove of 51 rows coloured"
    fi
  else
    e2e_fail "$1 did not give $2 V"
  fi
}
key_gives Home 500 48 51 "coloured full"
key_gives End 0 0 0 "empty"

# The Infobox: an etched frame (dark A0A0A0 outside, white inside it) clearly off the overlay's 555555, yellow caption,
# the overlay's grey within. The group box lies at (788, 56) in the window, 201 x 249.
e2e_click 929 123
if e2e_wait_pixel info.png 555555 275 327; then
  e2e_expect_pixel info.png 788 200 A0A0A0 "Infobox frame, left, outer line"
  e2e_expect_pixel info.png 789 200 FFFFFF "Infobox frame, left, inner line"
  e2e_expect_pixel info.png 987 200 A0A0A0 "Infobox frame, right, outer dark line"
  e2e_expect_pixel info.png 988 200 FFFFFF "Infobox frame, right, light edge"
  e2e_expect_pixel info.png 900 303 A0A0A0 "Infobox frame, bottom, dark line"
  e2e_expect_pixel info.png 900 304 FFFFFF "Infobox frame, bottom, light edge"
  e2e_expect_pixel info.png 795 150 555555 "inside the Infobox: the overlay's grey"
  e2e_expect_pixel info.png 786 200 555555 "left of the Infobox: the overlay's grey"
  yellow=$(convert "$E2E_TMP/info.png" -crop "70x16+$((E2E_X + 794))+$((E2E_Y + 56))" +repage -fill black +opaque '#FFFF00' \
    -fill white -opaque '#FFFF00' -format '%[fx:round(mean*w*h)]' info:)
  if [ "$yellow" -ge 30 ]; then e2e_pass "caption in yellow on the frame's top line ($yellow px)"; else e2e_fail "caption: $yellow yellow px"; fi
else
  e2e_fail "the overlay did not open"
fi
e2e_click 900 262

e2e_close_window
e2e_expect_clean_exit
kill "$UI_WM_PID" 2>/dev/null
e2e_finish
