#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Spray, start the stopwatch, clear and end, as a pupil clicks them, checked on the screen.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/experiment.sh"

e2e_start_x
e2e_start_app "$1"
e2e_wait_window
e2e_wait_painted start.png
field_shot start_field.png

# Fastest simulation, so the drops change rows soon: focus the speed slider, then End.
click_at "$SPEED_LEFT_AT"
xdotool key End

click_at "$SPRAY_AT"
dark=0
sprayed() { field_shot sprayed.png; dark=$(field_dark_count sprayed.png); [ "$dark" -gt 0 ]; }
if e2e_poll "$E2E_PATIENCE" sprayed; then
  e2e_pass "drops appear in the field ($dark dark pixels)"
else
  e2e_fail "no drop within $E2E_PATIENCE s"
fi
# A drop is shaded: its rings have several grey levels, all darker than the field around it.
levels=$(convert "$E2E_TMP/sprayed.png" \( -size 440x440 xc:white -fill black -draw "circle 220,220 220,12" \) \
  -compose lighten -composite -colorspace gray -depth 8 -unique-colors txt:- |
  grep -o 'gray([0-9]*)' | tr -dc '0-9\n' | awk '$1 < 237' | wc -l)
if [ "$levels" -ge 2 ]; then e2e_pass "drops are shaded ($levels grey levels)"; else e2e_fail "drops show $levels grey level(s)"; fi

click_at "$WATCH_AT"
if e2e_wait_pixel started.png 000000 29 30; then
  e2e_expect_pixel started.png 512 48 000000 "upper plate cover, bottom right"
  e2e_expect_pixel started.png 270 40 000000 "upper plate cover, middle"
  e2e_expect_pixel started.png 29 608 000000 "lower plate cover, top left"
  e2e_expect_pixel started.png 512 625 000000 "lower plate cover, bottom right"
else
  e2e_fail "upper plate not covered in black after Start: #$(e2e_pixel started.png 29 30)"
fi
e2e_expect_pixel started.png 28 30 "$(e2e_pixel start.png 28 30)" "left of the upper cover, unchanged"
e2e_expect_pixel started.png 29 29 "$(e2e_pixel start.png 29 29)" "above the upper cover, unchanged"

click_at "$CLEAR_AT"
diff=-1
cleared() {
  field_shot cleared.png
  diff=$(compare -metric AE "$E2E_TMP/start_field.png" "$E2E_TMP/cleared.png" null: 2>&1)
  [ "$diff" = "0" ]
}
if e2e_poll "$E2E_PATIENCE" cleared; then e2e_pass "field after Löschen equals the field at start"; else e2e_fail "field after Löschen differs from the start in $diff pixels"; fi
# Nothing moves any more: a second look a little later shows the same empty field.
sleep 0.5
field_shot later.png
diff=$(compare -metric AE "$E2E_TMP/start_field.png" "$E2E_TMP/later.png" null: 2>&1)
if [ "$diff" = "0" ]; then e2e_pass "field stays empty"; else e2e_fail "field changed after Löschen in $diff pixels"; fi

click_at "$END_AT"
e2e_expect_clean_exit
e2e_finish
