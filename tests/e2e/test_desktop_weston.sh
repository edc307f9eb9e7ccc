#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window on Wayland, under weston with Qt's Wayland plugin and Qt's own title bar: start maximized, drops move,
# restore, a move by the user that stays, minimize/restore/maximize cycles without a protocol error, a clean close.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/experiment.sh"
source "$(dirname "$0")/ui_lib.sh"
source "$(dirname "$0")/desktop_lib.sh"

wm=weston
e2e_start_xvfb 1920x1080x24
desktop_start_weston
DESKTOP_ORIGIN=wl_window_origin
WAYLAND_DISPLAY=$DESKTOP_WL_SOCKET QT_QPA_PLATFORM=wayland e2e_start_app "$1"

if e2e_poll "$E2E_PATIENCE" wl_maximized; then e2e_pass "$wm: starts maximized"; else e2e_fail "$wm: not maximized at start"; fi
e2e_wait_painted start.png
click_at "$SPEED_LEFT_AT"
xdotool key End
click_at "$SPRAY_AT"
if e2e_poll "$E2E_PATIENCE" desktop_drops_move; then e2e_pass "$wm: sprayed drops move"; else e2e_fail "$wm: no moving drops"; fi

# Restore with the title bar's button: the compositor places the window, at the size the program asked for.
wl_title_click "$WL_MAXIMIZE"
restored() { wl_window_origin && [ "$DESKTOP_FILLS" = 0 ]; }
if e2e_poll "$E2E_PATIENCE" restored; then
  width=$((DESKTOP_RIGHT - E2E_X))
  if [ $((width - 1217)) -le "$DESKTOP_FRAME_SLACK" ] && [ $((1217 - width)) -le "$DESKTOP_FRAME_SLACK" ]; then
    e2e_pass "$wm: restored, client area $width px wide at ($E2E_X,$E2E_Y)"
  else
    e2e_fail "$wm: restored $width px wide, expected near 1217"
  fi
else
  e2e_fail "$wm: not restored by the title bar's button"
fi

# The user drags the window by its title bar; it stays there.
moved_x=$((E2E_X + 300))
moved_y=$((E2E_Y + 150))
if ! wl_drag_by 300 150; then
  e2e_fail "$wm: the window did not follow the drag: ($E2E_X,$E2E_Y)"
elif desktop_sync && desktop_sync && wl_normal_at "$moved_x" "$moved_y"; then
  e2e_pass "$wm: the user's move stays ($E2E_X,$E2E_Y)"
else
  e2e_fail "$wm: after the move the window is at ($E2E_X,$E2E_Y), expected ($moved_x,$moved_y)"
fi

# Maximize, minimize from the title bar (the program used to die of a protocol error here), bring it back with the
# compositor's window switcher, restore: each cycle ends where the user left the window. Qt 6.4's own title bar lets
# go of the maximized state as it minimizes (the compositor is told so before it hides the window); there the window
# comes back restored, where the user left it. Newer Qt keeps the state, and the window must come back maximized.
back_maximized=0
for n in $(seq "$DESKTOP_CYCLES"); do
  wl_title_click "$WL_MAXIMIZE"
  e2e_poll "$E2E_PATIENCE" wl_maximized || { e2e_fail "$wm: cycle $n: not maximized"; break; }
  wl_title_click "$WL_MINIMIZE"
  e2e_poll "$E2E_PATIENCE" wl_hidden || { e2e_fail "$wm: cycle $n: not minimized"; break; }
  xdotool key super+Tab
  e2e_poll "$E2E_PATIENCE" wl_window_origin || { e2e_fail "$wm: cycle $n: not shown again"; break; }
  if wl_maximized; then
    back_maximized=$((back_maximized + 1))
    wl_title_click "$WL_MAXIMIZE"
  fi
  e2e_poll "$E2E_PATIENCE" wl_normal_at "$moved_x" "$moved_y" ||
    { e2e_fail "$wm: cycle $n: restored to ($E2E_X,$E2E_Y), not where the user left it"; break; }
done
if [ "$n" = "$DESKTOP_CYCLES" ] && kill -0 "$E2E_PID" 2>/dev/null && desktop_sync && wl_normal_at "$moved_x" "$moved_y"; then
  e2e_pass "$wm: $n cycles of maximize, minimize, restore ($back_maximized came back maximized); the program runs and the window is where the user left it"
else
  e2e_fail "$wm: after the cycles the program $(kill -0 "$E2E_PID" 2>/dev/null && echo runs || echo ended), window at ($E2E_X,$E2E_Y)"
fi
qt=$(qtpaths6 --qt-version)
if [ "${qt%%.*}" -gt 6 ] || { [ "${qt%%.*}" = 6 ] && [ "$(echo "$qt" | cut -d. -f2)" -ge 8 ]; }; then
  if [ "$back_maximized" = "$DESKTOP_CYCLES" ]; then e2e_pass "$wm: Qt $qt: back maximized every time"; else
    e2e_fail "$wm: Qt $qt: the window came back maximized $back_maximized of $DESKTOP_CYCLES times"
  fi
fi

wl_title_click "$WL_CLOSE"
e2e_expect_clean_exit
kill "$UI_WM_PID" 2>/dev/null
e2e_finish
