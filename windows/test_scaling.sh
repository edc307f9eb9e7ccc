#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# test_scaling.sh FOLDER SHOTS: the portable folder's oeltropfen.exe under Wine at Windows' display scaling of
# 125 % and 150 % (LogPixels 120 and 144, each in a Wine prefix of its own under WINEPREFIX_BASE): the whole layout
# grows as one, so the plates, the field of view, the voltage panel and the dial sit at their places times the
# factor. On a private 2560 x 1600 Xvfb screen with openbox; screenshots go to SHOTS.
folder=$1
shots=$2
source "$(dirname "$0")/e2e_lib.sh"
base=${WINEPREFIX_BASE:?the folder for the Wine prefixes}

e2e_start_xvfb 2560x1600x24
unset QT_QPA_PLATFORM
openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
wm_pid=$!
e2e_poll "$E2E_PATIENCE" sh -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
  e2e_fail "openbox did not start"

# scaled N: N window pixels of the unscaled layout at the factor in hundredths (PERCENT), rounded.
scaled() { echo $((($1 * PERCENT + 50) / 100)); }
# expect_scaled X Y HEX WHAT: the pixel at the scaled place of unscaled (X, Y) in screenshot shot.png.
expect_scaled() { e2e_expect_pixel shot.png "$(scaled "$1")" "$(scaled "$2")" "$3" "$4 at $PERCENT %"; }
painted() { e2e_shot_shows shot.png F0F0F0 "$(scaled 275)" "$(scaled 327)"; }

for dpi in 120 144; do
  PERCENT=$((dpi * 100 / 96))
  export WINEPREFIX=$base/wine-scaling-$dpi
  rm -rf "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -w
  e2e_start_app "$wine" "$folder/oeltropfen.exe"
  E2E_WID=$(timeout "$E2E_PATIENCE" xdotool search --sync --onlyvisible --name "Öltröpfchenversuch" 2>/dev/null |
    head -n1)
  if [ -z "$E2E_WID" ]; then
    e2e_fail "no window at $PERCENT %"
    cat "$E2E_TMP/stderr"
    continue
  fi
  ui_window_origin
  if e2e_poll "$E2E_PATIENCE" painted; then e2e_pass "window painted at $PERCENT %"; else
    e2e_fail "the field of view was not painted at its scaled place at $PERCENT %"
  fi
  cp "$E2E_TMP/shot.png" "$shots/windows-scaling-$PERCENT.png"
  expect_scaled 29 30 FE4949 "top plate"
  expect_scaled 29 608 4949FE "bottom plate"
  expect_scaled 760 300 555555 "voltage panel"
  expect_scaled 929 382 808080 "dial, grey disc"
  # „Ende“ at its scaled place ends the program.
  read -r x y <<<"$END_AT"
  xdotool mousemove $((E2E_X + $(scaled "$x"))) $((E2E_Y + $(scaled "$y"))) click 1
  if e2e_poll "$E2E_PATIENCE" e2e_ended; then e2e_pass "„Ende“ at its scaled place ends the program at $PERCENT %"; else
    e2e_fail "the program still runs after „Ende“ at $PERCENT %"
    kill "$E2E_PID" 2>/dev/null
  fi
  E2E_PID=""
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
done
kill "$wm_pid" 2>/dev/null
e2e_finish
