#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window at twice the size on a 2560x1600 Xvfb screen, by the platform's scale (QT_SCALE_FACTOR=2) or by the
# program's own (--zoom=2): the whole layout scales as one, the field of view stays on the apparatus picture, and
# every picture pixel is a sharp 2x2 block, not a blur.
# Usage: test_scale2.sh PROGRAM APPARATUS_PNG LIB_SH [platform|option]
set -uo pipefail
program=$1
apparatus=$2
source "$3"
way=${4:-platform}
# E2E_KEEP=<folder> keeps the screenshots for a look.
trap 'if [ -n "${E2E_KEEP:-}" ]; then mkdir -p "$E2E_KEEP" && cp "$E2E_TMP"/*.png "$E2E_KEEP"/; fi; e2e_cleanup' EXIT

# A screen large enough for the doubled layout.
e2e_start_xvfb 2560x1600x24
if [ "$way" = option ]; then
  e2e_start_app "$program" --zoom=2
else
  export QT_SCALE_FACTOR=2
  e2e_start_app "$program"
fi
e2e_wait_window
# Without a window manager the window keeps its restored place, which at twice the size runs off the screen.
xdotool windowmove --sync "$E2E_WID" 0 0
eval "$(xdotool getwindowgeometry --shell "$E2E_WID")"
E2E_X=$X
E2E_Y=$Y
echo "window at ($X,$Y), ${WIDTH}x${HEIGHT}"
if [ "$WIDTH" -ge 2012 ] && [ "$HEIGHT" -ge 1426 ]; then
  e2e_pass "the window holds the doubled layout (${WIDTH}x${HEIGHT})"
else
  e2e_fail "window ${WIDTH}x${HEIGHT} is smaller than the doubled layout"
fi

# Screen pixel at twice the layout's window coordinates.
px2() { e2e_pixel "$1" $((2 * $2 + ${4:-0})) $((2 * $3 + ${5:-0})); }
expect2() { # SHOT X Y DX DY HEX WHAT: screen pixel (2X+DX, 2Y+DY)
  local got
  got=$(px2 "$1" "$2" "$3" "$4" "$5")
  if [ "$got" = "$6" ]; then e2e_pass "$7 at 2x($2,$3)+($4,$5) is #$6"; else e2e_fail "$7 at 2x($2,$3)+($4,$5): #$got, expected #$6"; fi
}
# Region of the screenshot at doubled window coordinates: X Y W H (layout pixels) -> ImageMagick geometry.
geometry2() { echo "$((2 * $3))x$((2 * $4))+$((E2E_X + 2 * $1))+$((E2E_Y + 2 * $2))"; }
# Number of screen pixels in the region that differ from the region sampled down to layout pixels and back up:
# 0 when every layout pixel is one uniform 2x2 block.
blur_count() {
  convert "$E2E_TMP/$1" -crop "$(geometry2 "$2" "$3" "$4" "$5")" +repage "$E2E_TMP/region.png"
  convert "$E2E_TMP/region.png" -sample 50% -sample 200% "$E2E_TMP/blocks.png"
  compare -metric AE "$E2E_TMP/region.png" "$E2E_TMP/blocks.png" null: 2>&1
}

# shot_px2 SHOT X Y HEX: takes screenshot SHOT; succeeds when doubled layout pixel (X, Y) is HEX.
shot_px2() { e2e_shot "$1"; [ "$(px2 "$1" "$2" "$3")" = "$4" ]; }
e2e_poll "$E2E_PATIENCE" shot_px2 start.png 275 327 F0F0F0
expect2 start.png 275 327 0 0 F0F0F0 "field centre"
expect2 start.png 275 327 1 1 F0F0F0 "field centre"

# The plates at twice their rectangles: top rows 30..48, bottom rows 608..625, columns 29..512.
expect2 start.png 29 30 0 0 FE4949 "top plate, first pixel"
expect2 start.png 512 48 1 1 FE4949 "top plate, last pixel"
expect2 start.png 29 30 0 -1 555555 "above the top plate"
expect2 start.png 29 30 -1 0 555555 "left of the top plate"
expect2 start.png 29 49 0 0 C1C1C1 "below the top plate"
expect2 start.png 29 608 0 0 4949FE "bottom plate, first pixel"
expect2 start.png 512 625 1 1 4949FE "bottom plate, last pixel"
expect2 start.png 29 607 0 1 C1C1C1 "above the bottom plate"
# A control to the right of the picture moved with it: the voltage panel's bevel starts at column 756.
expect2 start.png 756 300 0 0 FFFFFF "voltage panel's left bevel"
expect2 start.png 755 300 1 0 3C3C3C "window background left of the voltage panel"

# The picture and the field of view on it, pixel for pixel the apparatus picture at twice its size. The voltage
# display lies on the picture (window 646..694, 299..320) and is left out of the comparison.
convert "$E2E_TMP/start.png" -crop "$(geometry2 8 8 740 640)" +repage \
  -fill black -draw "rectangle $((2 * 638)),$((2 * 291)) $((2 * 687 - 1)),$((2 * 313 - 1))" "$E2E_TMP/picture.png"
convert "$apparatus" -sample 200% \
  -fill black -draw "rectangle $((2 * 638)),$((2 * 291)) $((2 * 687 - 1)),$((2 * 313 - 1))" "$E2E_TMP/expected.png"
differ=$(compare -metric AE "$E2E_TMP/picture.png" "$E2E_TMP/expected.png" null: 2>&1)
if [ "$differ" = 0 ]; then
  e2e_pass "picture and field of view are the apparatus picture at twice its size, pixel for pixel"
else
  e2e_fail "$differ screen pixels differ from the apparatus picture at twice its size"
fi

# Scale lines, then drops: the field stays a grid of sharp 2x2 blocks while it changes.
e2e_click $((2 * 875)) $((2 * 264))
e2e_poll "$E2E_PATIENCE" shot_px2 lines.png 95 327 000000
# Row 220 of the field runs from column 40 to 399: window row 327, columns 95..454.
expect2 lines.png 95 327 0 0 000000 "scale line, first pixel"
expect2 lines.png 454 327 1 1 000000 "scale line, last pixel"
expect2 lines.png 94 327 1 0 F0F0F0 "left of the scale line"
expect2 lines.png 455 327 0 0 F0F0F0 "right of the scale line"
expect2 lines.png 95 326 0 1 F0F0F0 "above the scale line"

e2e_click $((2 * 929)) $((2 * 44))
convert "$E2E_TMP/lines.png" -crop "$(geometry2 55 107 440 440)" +repage "$E2E_TMP/field_lines.png"
# drops_shown: takes a screenshot; succeeds once the field differs from the one before the spray.
drops_shown() {
  e2e_shot drops.png
  convert "$E2E_TMP/drops.png" -crop "$(geometry2 55 107 440 440)" +repage "$E2E_TMP/field_drops.png"
  changed=$(compare -metric AE "$E2E_TMP/field_lines.png" "$E2E_TMP/field_drops.png" null: 2>&1)
  [ "${changed:-0}" -gt 0 ]
}
e2e_poll "$E2E_PATIENCE" drops_shown
if [ "${changed:-0}" -gt 0 ]; then e2e_pass "drops drawn ($changed screen pixels changed)"; else e2e_fail "no drop to be seen after the spray"; fi
blurred=$(blur_count drops.png 55 107 440 440)
if [ "$blurred" = 0 ]; then e2e_pass "field of view with drops and lines: every pixel a sharp 2x2 block"; else e2e_fail "$blurred field pixels are not sharp 2x2 blocks"; fi
blurred=$(blur_count drops.png 8 8 630 640)
if [ "$blurred" = 0 ]; then e2e_pass "apparatus picture: every pixel a sharp 2x2 block"; else e2e_fail "$blurred picture pixels are not sharp 2x2 blocks"; fi

e2e_click $((2 * 929)) $((2 * 163))
e2e_expect_clean_exit
e2e_finish
