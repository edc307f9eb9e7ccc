#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window enlarged for a projector, under a window manager: started as the desktop file's second launcher
# starts it (fitted to the screen) or with a factor, it fills the screen, it is worked by clicks at the enlarged
# places (a spray, the scale lines, a fall timed with the stopwatch, the information overlay), and its pictures are
# crisp: each scale line one line of even thickness, no seam where two panels meet, the reading inside its box.
# Usage: test_zoom.sh PROGRAM DESKTOP_FILE LIB_SH UI_LIB_SH WxH menu|FACTOR
set -uo pipefail
program=$1
desktop_file=$2
source "$3"
source "$4"
source "$(dirname "$3")/tools/experiment.sh"
screen=$5
zoom=$6
# E2E_KEEP=<folder> keeps the screenshots for a look.
trap 'if [ -n "${E2E_KEEP:-}" ]; then mkdir -p "$E2E_KEEP" && cp "$E2E_TMP"/*.png "$E2E_KEEP"/; fi; e2e_cleanup' EXIT
calc() { awk "BEGIN { $1 }"; }

screen_w=${screen%x*}
screen_h=${screen#*x}
e2e_start_xvfb "${screen}x24"
ui_start_openbox

if [ "$zoom" = menu ]; then
  # The launcher's command line, with the program under test in place of the installed one.
  exec_line=$(awk '/^\[Desktop Action Beamer\]/ { a = 1; next } /^\[/ { a = 0 } a && /^Exec=/ { sub(/^Exec=/, ""); print }' \
    "$desktop_file")
  echo "launcher: $exec_line"
  [ "${exec_line%% *}" = oeltropfen ] || e2e_fail "the launcher does not start oeltropfen: '$exec_line'"
  read -r -a launch <<<"${exec_line#oeltropfen}"
  # Fitted: the whole layout (1006 x 713, the information overlay included) into the screen less a typical frame.
  factor=$(calc "f = ($screen_w - 2) / 1006; g = ($screen_h - 33) / 713; if (g < f) f = g;
                 f = int(f * 1000) / 1000; if (f < 1) f = 1; if (f > 3) f = 3; print f")
else
  launch=("--zoom=$zoom")
  factor=$zoom
fi
echo "factor $factor"
e2e_start_app "$program" "${launch[@]}"
e2e_wait_window
e2e_poll "$E2E_PATIENCE" ui_maximized || e2e_fail "the window did not start maximized"
ui_window_origin

# Layout coordinates (from the client area's top-left) enlarged, each rounded on its own as the program does.
z() { calc "printf \"%d\", int($1 * $factor + 0.5)"; }
line=$(calc "w = int($factor + 0.5); if (w < 1) w = 1; print w")
# zclick X Y: a click at the enlarged place of layout position (X, Y).
zclick() { e2e_click "$(z "$1")" "$(z "$2")"; }
# The colours of a column of screen pixels: zcolumn SHOT X Y0 Y1 (window pixels) prints one hex colour a line.
zcolumn() {
  convert "$E2E_TMP/$1" -crop "1x$(($4 - $3 + 1))+$((E2E_X + $2))+$((E2E_Y + $3))" +repage -depth 8 txt:- |
    tail -n +2 | grep -o '#[0-9A-F]\{6\}' | tr -d '#'
}
field_centre_x=$(z 275)
field_centre_y=$(z 327)
shows() { e2e_shot "$1"; [ "$(e2e_pixel "$1" "$2" "$3")" = "$4" ]; }
e2e_poll "$E2E_PATIENCE" shows start.png "$field_centre_x" "$field_centre_y" F0F0F0 || e2e_fail "the field never appeared"

# The information overlay reaches the layout's bottom edge: how much of the screen's height the enlarged layout
# takes. Its left edge is the window's background's right neighbour at the enlarged column 8.
zclick 929 123
e2e_poll "$E2E_PATIENCE" shows info.png "$(z 500)" "$(z 300)" 555555 || e2e_fail "the overlay did not open"
bottom=$(zcolumn info.png "$(z 500)" 0 $((screen_h - E2E_Y - 1)) | awk '$1 != "3C3C3C" { last = NR - 1 } END { print last }')
layout_fill=$(calc "printf \"%.3f\", ($E2E_Y + $bottom + 1) / $screen_h")
picture_fill=$(calc "printf \"%.3f\", ($E2E_Y + $(z 649)) / $screen_h")
echo "overlay's bottom row $bottom; the layout reaches $layout_fill of the screen's height, the main picture $picture_fill"
if [ "$bottom" -eq $(($(z 713) - 1)) ]; then e2e_pass "the overlay ends at the enlarged row 713"; else
  e2e_fail "the overlay ends at row $bottom, expected $(($(z 713) - 1))"
fi
if [ "$zoom" = menu ]; then
  if calc "exit !($layout_fill >= 0.9)"; then e2e_pass "fitted, the layout fills $layout_fill of the screen's height"; else
    e2e_fail "fitted, the layout fills only $layout_fill of the screen's height"
  fi
fi
zclick 892 253 # "Infobox schließen"
e2e_poll "$E2E_PATIENCE" shows closed.png "$field_centre_x" "$field_centre_y" F0F0F0 || e2e_fail "the overlay did not close"

# The wheel over the enlarged voltage slider: a notch up is one volt more, a notch down one less.
wheel() { xdotool mousemove $((E2E_X + $(z 801))) $((E2E_Y + $(z 300))) click "$1"; }
volts_read() { [ "$(read_edit "$(z 670)" "$(z 310)")" = "$1" ]; }
wheel 4
if e2e_poll "$E2E_PATIENCE" volts_read 96; then e2e_pass "wheel up: 96 V"; else e2e_fail "wheel up: not 96 V"; fi
wheel 5
if e2e_poll "$E2E_PATIENCE" volts_read 95; then e2e_pass "wheel down: 95 V"; else e2e_fail "wheel down: not 95 V"; fi
e2e_shot closed.png

# Panels that meet in the layout meet enlarged: down one column of the right-hand panels, every border between two
# of them is one bevel line (the upper panel's dark one or the lower panel's light one, whichever lies on top),
# exactly one enlarged line thick, and no row of the window's background.
column=$(zcolumn closed.png "$(z 930)" "$(z 190)" "$(z 570)")
for border in 200 288 488 560; do
  from=$(($(z "$border") - $(z 190) - 3))
  rows=$(echo "$column" | sed -n "$((from + 1)),$((from + 6 + line))p" | tr '\n' ' ')
  bevel=$(echo "$rows" | tr ' ' '\n' | grep -c -E 'FFFFFF|A0A0A0')
  if [ "$bevel" -eq "$line" ] && ! grep -q 3C3C3C <<<"$rows"; then
    e2e_pass "border at layout row $border: $line bevel row(s), no gap ($rows)"
  else
    e2e_fail "border at layout row $border: $bevel bevel rows, expected $line, or a gap: $rows"
  fi
done

# Scale lines: each one enlarged line of black, as thick as every other, with the field's grey above and below.
zclick 875 264
lines_shown() { shows lines.png "$field_centre_x" "$(z 327)" 000000; }
e2e_poll "$E2E_PATIENCE" lines_shown || e2e_fail "the scale lines did not appear"
for row in 70 120 170 220 270 320 370; do
  top=$(z $((107 + row)))
  rows=$(zcolumn lines.png "$field_centre_x" $((top - 2)) $((top + line + 1)) | tr '\n' ' ')
  expected="F0F0F0 F0F0F0 $(for _ in $(seq "$line"); do printf '000000 '; done)F0F0F0 F0F0F0 "
  if [ "$rows" = "$expected" ]; then e2e_pass "scale line at row $row: $line black row(s) between grey"; else
    e2e_fail "scale line at row $row: $rows, expected $expected"
  fi
done

# A spray by a click on the enlarged "Sprühen": drops appear in the field.
field_geometry="$(($(z 495) - $(z 55)))x$(($(z 547) - $(z 107)))+$((E2E_X + $(z 55)))+$((E2E_Y + $(z 107)))"
convert "$E2E_TMP/lines.png" -crop "$field_geometry" +repage "$E2E_TMP/field_before.png"
zclick 929 44
drops_shown() {
  e2e_shot drops.png
  convert "$E2E_TMP/drops.png" -crop "$field_geometry" +repage "$E2E_TMP/field_drops.png"
  changed=$(compare -metric AE "$E2E_TMP/field_before.png" "$E2E_TMP/field_drops.png" null: 2>&1)
  [ "${changed:-0}" -gt 0 ]
}
if e2e_poll "$E2E_PATIENCE" drops_shown; then e2e_pass "drops sprayed ($changed screen pixels changed)"; else
  e2e_fail "no drops after a click on the enlarged Sprühen"
fi

# A measurement: "Start" runs the stopwatch, "Stopp" shows the fall time and the floating voltage.
zclick 929 460
# Just right of the dial's top: the light wedge starts there.
dial_turning() { shows dial.png "$(z 932)" "$(z 350)" E8E8E8; }
e2e_poll "$E2E_PATIENCE" dial_turning || e2e_fail "the stopwatch's dial did not start"
zclick 929 460
edit_x=$(z 909); edit_y=$(z 371); edit_w=$(($(z 950) - edit_x)); edit_h=$(($(z 393) - edit_y))
reading_shown() { shows reading.png $((edit_x + edit_w / 2)) $((edit_y + line)) FFFFFF; }
e2e_poll "$E2E_PATIENCE" reading_shown || e2e_fail "no reading after Stopp"
reading=$(read_edit "$(z 929)" "$(z 382)")
volts=$(read_edit "$(z 933)" "$(z 533)")
echo "reading '$reading', floating voltage '$volts'"
if [[ "$reading" =~ ^[0-9]+[.,][0-9]{2}s$ ]]; then e2e_pass "the fall time reads '$reading'"; else e2e_fail "reading '$reading'"; fi
if [ "$volts" = "95 V" ]; then e2e_pass "the floating voltage reads 95 V"; else e2e_fail "floating voltage '$volts'"; fi
# Inside the box's border the reading's ink stays clear of the border on every side.
inner_w=$((edit_w - 2 * line)); inner_h=$((edit_h - 2 * line))
convert "$E2E_TMP/reading.png" -crop "${inner_w}x${inner_h}+$((E2E_X + edit_x + line))+$((E2E_Y + edit_y + line))" +repage \
  -colorspace gray -threshold 60% -negate -depth 8 gray:- | od -An -v -tu1 -w"$inner_w" |
  awk '{ s = ""; for (i = 1; i <= NF; i++) s = s ($i > 127 ? "#" : "."); print s }' >"$E2E_TMP/ink"
read -r ink left right top bottom < <(awk '{ for (c = 1; c <= length($0); c++) if (substr($0, c, 1) == "#") { n++
    if (l == "" || c < l) l = c; if (c > r) r = c; if (t == "") t = NR; b = NR } }
  END { print n + 0, l - 1, r - 1, t - 1, b - 1 }' "$E2E_TMP/ink")
cat "$E2E_TMP/ink"
if [ "$ink" -gt 0 ] && [ "$left" -gt 0 ] && [ "$right" -lt $((inner_w - 1)) ] && [ "$top" -gt 0 ] &&
  [ "$bottom" -lt $((inner_h - 1)) ]; then
  e2e_pass "the reading's glyphs lie inside its box (ink columns $left..$right of 0..$((inner_w - 1)))"
else
  e2e_fail "the reading's glyphs touch or cross the box: $ink ink px, columns $left..$right, rows $top..$bottom"
fi

# Restored from maximized, the window keeps its enlarged layout and stays on the screen.
wmctrl -i -r "$E2E_WID" -b remove,maximized_vert,maximized_horz
e2e_poll "$E2E_PATIENCE" ui_not_maximized || e2e_fail "not restored"
restored_inside() {
  local g; g=$(ui_frame | tr 'x+' '  ')
  read -r w h x y <<<"$g"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]
}
if e2e_poll "$E2E_PATIENCE" restored_inside; then e2e_pass "restored: frame $(ui_frame) inside the screen"; else
  e2e_fail "restored: frame $(ui_frame) runs off the ${screen} screen or was not restored"
fi
ui_window_origin
e2e_poll "$E2E_PATIENCE" shows restored.png "$(z 756)" "$(z 300)" FFFFFF || e2e_fail "restored: the voltage panel is not in place"
wmctrl -i -r "$E2E_WID" -b add,maximized_vert,maximized_horz
e2e_poll "$E2E_PATIENCE" ui_maximized || e2e_fail "not maximized again"
ui_window_origin

zclick 929 163 # "Ende"
e2e_expect_clean_exit
kill "$UI_WM_PID" 2>/dev/null
e2e_finish
