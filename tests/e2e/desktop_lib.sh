# SPDX-License-Identifier: GPL-3.0-or-later
# The window on the desktops schools run: the same checks under each window manager. Sourced after lib.sh,
# tools/experiment.sh and ui_lib.sh. The window manager is asked for everything as a user asks it (its title-bar
# buttons, a taskbar, a pager send the same requests); the program must follow and never move its window itself.

# The outer frame the window is restored to before any move, and how far its size may differ: the client area is
# ours, the frame round it the desktop's.
DESKTOP_RESTORED=1217x795+233+177
DESKTOP_FRAME_SLACK=10
# The client size the program asks for, and the part of the client area its layout covers (the panels' and the
# information overlay's right and bottom edges): a smaller client area would cut the layout off.
DESKTOP_CLIENT=1215x762
DESKTOP_LAYOUT=1006x713
# Where the user moves the restored window to (the outer frame's corner).
DESKTOP_MOVED_X=400
DESKTOP_MOVED_Y=150
DESKTOP_CYCLES=${DESKTOP_CYCLES:-20}

# Starts GNOME's window manager on the private X screen, in a D-Bus session of its own, and waits until it manages
# windows.
desktop_start_mutter() {
  dbus-run-session -- mutter --x11 --replace --sm-disable >"$E2E_TMP/mutter.log" 2>&1 &
  UI_WM_PID=$!
  if ! e2e_poll "$E2E_PATIENCE" ui_wm_running; then
    echo "mutter did not start"; cat "$E2E_TMP/mutter.log"; exit 1
  fi
}

# Starts KDE's window manager on the private X screen, in a D-Bus session of its own, and waits until it manages
# windows.
desktop_start_kwin() {
  dbus-run-session -- kwin_x11 --replace >"$E2E_TMP/kwin.log" 2>&1 &
  UI_WM_PID=$!
  if ! e2e_poll "$E2E_PATIENCE" ui_wm_running; then
    echo "kwin did not start"; cat "$E2E_TMP/kwin.log"; exit 1
  fi
}

desktop_minimized() {
  xprop -id "$E2E_WID" WM_STATE | grep -q 'window state: Iconic'
}
desktop_shown_maximized() {
  ! desktop_minimized && ui_maximized
}
# The restored window as a user needs it on every desktop: its outer frame's corner where the program asked for it,
# the whole layout inside the client area, and its size the one asked for. A window manager that honours the asked
# size as the client area gives the frame DESKTOP_RESTORED; one that frames a window only after applying the maximized
# state it was mapped with (mutter since 44 does: the frame comes from a separate client after the window is placed)
# records the unframed rectangle as the one to restore, so the asked size becomes the outer frame and the title bar
# takes its height from the client area. Both keep the corner and show the whole layout; any other size fails.
desktop_restored_as_asked() {
  local frame w h
  ui_not_maximized || return 1
  frame=$(ui_frame)
  [ "${frame#*+}" = "${DESKTOP_RESTORED#*+}" ] || return 1
  read -r w h < <(xwininfo -id "$E2E_WID" | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h}')
  [ "$w" -ge "${DESKTOP_LAYOUT%x*}" ] && [ "$h" -ge "${DESKTOP_LAYOUT#*x}" ] || return 1
  ui_frame_near "$DESKTOP_RESTORED" "$DESKTOP_FRAME_SLACK" ||
    ui_frame_near "$DESKTOP_CLIENT+${DESKTOP_RESTORED#*+}" "$DESKTOP_FRAME_SLACK"
}

# The outer frame's corner is ($1, $2) and the window is neither maximized nor minimized.
desktop_normal_at() {
  ! desktop_minimized && ui_not_maximized && [ "$(ui_frame | cut -d+ -f2-)" = "$1+$2" ]
}

# The field of view shows drops, and a second look shows them elsewhere.
desktop_drops_move() {
  local first
  field_shot drops1.png
  first=$(field_drops drops1.png | wc -l)
  [ "$first" -gt 0 ] || return 1
  moved() {
    field_shot drops2.png
    [ "$(compare -metric AE "$E2E_TMP/drops1.png" "$E2E_TMP/drops2.png" null: 2>&1)" != 0 ]
  }
  e2e_poll "$E2E_PATIENCE" moved
}

# Whether the field's middle scale line (row 220) is drawn, in a new screenshot of the field: most of a 300-pixel
# stretch of its row is not the empty field's grey (a drop covers a dozen pixels at most). For Wayland, where only the
# compositor's output can be seen; under X11 the line watch below reads the same stretch.
desktop_lines_drawn() {
  local drawn
  field_shot sync.png
  drawn=$(convert "$E2E_TMP/sync.png" -crop 300x1+70+220 +repage -fill white -opaque '#F0F0F0' -fill black \
    +opaque white -format '%[fx:round((1-mean)*w)]' info:)
  [ "$drawn" -ge 200 ]
}
desktop_lines_gone() { ! desktop_lines_drawn; }

# desktop_watch_lines on|off: waits until the program's own window and the screen both show the field's middle scale
# line drawn (on) or gone (off), under an X11 window manager. Sets DESKTOP_LAG to the seconds the screen showed it
# after the window did; when either never shows it, says which: the program did not draw, or the screen did not show
# what the program drew.
desktop_watch_lines() {
  local out status
  out=$("${OEL_LINE_WATCH:?OEL_LINE_WATCH names the line watch}" "$E2E_WID" "$FIELD_X" "$FIELD_Y" "$1" \
    "$E2E_PATIENCE")
  status=$?
  read -r _ DESKTOP_WINDOW_AT _ DESKTOP_SCREEN_AT <<<"$out"
  DESKTOP_LAG=$(awk -v w="$DESKTOP_WINDOW_AT" -v s="$DESKTOP_SCREEN_AT" 'BEGIN { printf "%.2f", s - w }')
  if [ "$DESKTOP_WINDOW_AT" = -1.00 ]; then
    echo "lines $1: the program's window did not show them within $E2E_PATIENCE s"
  elif [ "$DESKTOP_SCREEN_AT" = -1.00 ]; then
    echo "lines $1: the program drew them after $DESKTOP_WINDOW_AT s, the screen did not show them within $E2E_PATIENCE s"
  fi
  return $status
}

# Waits until the program has handled a click made now, by switching the field's scale lines on and off, and the
# screen shows each: whatever the window manager sent the program before it has been handled too.
desktop_sync() {
  ${DESKTOP_ORIGIN:-ui_window_origin}
  click_at "$LINES_AT"
  if [ -n "${DESKTOP_ORIGIN:-}" ]; then
    e2e_poll "$E2E_PATIENCE" desktop_lines_drawn || return 1
    click_at "$NO_LINES_AT"
    e2e_poll "$E2E_PATIENCE" desktop_lines_gone
  else
    desktop_watch_lines on || return 1
    click_at "$NO_LINES_AT"
    desktop_watch_lines off
  fi
}

# The checks under an X11 window manager that is already running: start maximized, drops move, the restore, a move by
# the user that stays, minimize/restore/maximize cycles, and a clean close.
desktop_x11_checks() {
  local wm=$1 n
  e2e_start_app "$PROGRAM"
  e2e_wait_window
  if e2e_poll "$E2E_PATIENCE" ui_maximized; then e2e_pass "$wm: starts maximized"; else e2e_fail "$wm: not maximized at start"; fi
  ui_window_origin
  e2e_wait_painted start.png

  click_at "$SPEED_LEFT_AT"
  xdotool key End
  click_at "$SPRAY_AT"
  if e2e_poll "$E2E_PATIENCE" desktop_drops_move; then e2e_pass "$wm: sprayed drops move"; else e2e_fail "$wm: no moving drops"; fi

  wmctrl -i -r "$E2E_WID" -b remove,maximized_vert,maximized_horz
  if e2e_poll "$E2E_PATIENCE" ui_not_maximized && e2e_poll "$E2E_PATIENCE" desktop_restored_as_asked; then
    e2e_pass "$wm: restored to the outer frame $(ui_frame), client area $(xwininfo -id "$E2E_WID" |
      awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {print w "x" h}') (layout: $DESKTOP_RESTORED)"
  else
    e2e_fail "$wm: restored to $(ui_frame), expected near $DESKTOP_RESTORED or the frame $DESKTOP_CLIENT there, the layout's $DESKTOP_LAYOUT inside"
  fi

  # The user moves the window at once, as a keyboard move or a drag does, through the window manager.
  wmctrl -i -r "$E2E_WID" -e "0,$DESKTOP_MOVED_X,$DESKTOP_MOVED_Y,-1,-1"
  if ! e2e_poll "$E2E_PATIENCE" desktop_normal_at "$DESKTOP_MOVED_X" "$DESKTOP_MOVED_Y"; then
    e2e_fail "$wm: the window is not where the user moved it (undone at once, or never moved): $(ui_frame)"
  elif ! desktop_sync; then
    e2e_fail "$wm: the program did not answer a click after the move"
  elif desktop_sync && desktop_normal_at "$DESKTOP_MOVED_X" "$DESKTOP_MOVED_Y"; then
    e2e_pass "$wm: the user's move stays ($(ui_frame))"
  else
    e2e_fail "$wm: the user's move was undone: $(ui_frame)"
  fi

  # Maximize, minimize the maximized window, bring it back from the taskbar (maximized), restore it: each cycle
  # ends where the user left the window.
  for n in $(seq "$DESKTOP_CYCLES"); do
    wmctrl -i -r "$E2E_WID" -b add,maximized_vert,maximized_horz
    e2e_poll "$E2E_PATIENCE" desktop_shown_maximized || { e2e_fail "$wm: cycle $n: not maximized"; break; }
    xdotool windowminimize "$E2E_WID"
    e2e_poll "$E2E_PATIENCE" desktop_minimized || { e2e_fail "$wm: cycle $n: not minimized"; break; }
    xdotool windowactivate "$E2E_WID"
    e2e_poll "$E2E_PATIENCE" desktop_shown_maximized || { e2e_fail "$wm: cycle $n: not back maximized: $(xprop -id "$E2E_WID" _NET_WM_STATE)"; break; }
    wmctrl -i -r "$E2E_WID" -b remove,maximized_vert,maximized_horz
    e2e_poll "$E2E_PATIENCE" desktop_normal_at "$DESKTOP_MOVED_X" "$DESKTOP_MOVED_Y" ||
      { e2e_fail "$wm: cycle $n: restored to $(ui_frame), not where the user left it"; break; }
  done
  if [ "$n" = "$DESKTOP_CYCLES" ] && desktop_sync && kill -0 "$E2E_PID" 2>/dev/null &&
    desktop_normal_at "$DESKTOP_MOVED_X" "$DESKTOP_MOVED_Y"; then
    e2e_pass "$wm: $n cycles of maximize, minimize, restore; the program runs and the window is where the user left it"
  else
    e2e_fail "$wm: after the cycles: $(ui_frame)"
  fi

  e2e_close_window
  e2e_expect_clean_exit
}

# --- Wayland: a compositor nested in the private X screen, its output an X window at the screen's corner, so that
# screenshots and pointer and keys reach it as they reach any X program. Under Wayland the program cannot see or
# place its window; everything below is found in screenshots of the compositor's output.

# Starts weston with its desktop shell on the private X screen, its output as large as the screen; waits until its
# output shows and its socket is there. The program then runs on it with Qt's Wayland plugin.
desktop_start_weston() {
  local size
  size=$(xdpyinfo | awk '/dimensions:/ {print $2}')
  DESKTOP_WL_SOCKET=oeltropfen-test-$$
  weston --backend=x11-backend.so --use-pixman --width="${size%x*}" --height="${size#*x}" \
    --socket="$DESKTOP_WL_SOCKET" --idle-time=0 >"$E2E_TMP/weston.log" 2>&1 &
  UI_WM_PID=$!
  weston_up() { [ -S "$XDG_RUNTIME_DIR/$DESKTOP_WL_SOCKET" ] && xwininfo -root -children | grep -q 'Weston Compositor'; }
  if ! e2e_poll "$E2E_PATIENCE" weston_up; then
    echo "weston did not start"; cat "$E2E_TMP/weston.log"; exit 1
  fi
}

# Whether weston's pointer follows the X pointer: moved to three places on the empty desktop, its cursor is drawn at
# each (a dark pixel just below and right of the point on the light background) within a few seconds. On a
# many-core machine weston's X11 back end was seen to handle a motion only when the next X event came, one motion
# behind, so that clicks landed where the pointer had been before.
wl_pointer_follows() {
  local x y
  cursor_at() {
    e2e_shot cursor.png
    [ "$(convert "$E2E_TMP/cursor.png" -crop "12x12+$(($1 + 1))+$(($2 + 1))" +repage -colorspace Gray \
      -format '%[fx:minima.intensity < 0.25]' info:)" = 1 ]
  }
  for x in 400 800 1200; do
    y=$((x / 2))
    xdotool mousemove "$x" "$y"
    e2e_poll 5 cursor_at "$x" "$y" || return 1
  done
}

# Sets E2E_X, E2E_Y (the client area's corner), DESKTOP_RIGHT (the column just right of the client area) and
# DESKTOP_FILLS (1 when the window fills the output) from one look at the screen; fails when the window is not shown.
wl_window_origin() {
  local found
  found=$("${OEL_WINDOW_FINDER:?OEL_WINDOW_FINDER names the window finder}") || return 1
  read -r E2E_X E2E_Y DESKTOP_RIGHT DESKTOP_FILLS <<<"$found"
}
wl_hidden() { ! wl_window_origin; }
# Maximized: the window fills the output.
wl_maximized() {
  wl_window_origin && [ "$DESKTOP_FILLS" = 1 ]
}
wl_normal_at() {
  wl_window_origin && [ "$E2E_X $E2E_Y $DESKTOP_FILLS" = "$1 $2 0" ]
}

# Qt's own title bar on Wayland: its buttons lie at fixed distances left of the client area's right end, in the
# middle of the bar above the client area.
WL_MINIMIZE=61
WL_MAXIMIZE=37
WL_CLOSE=15
wl_title_click() {
  wl_window_origin || return 1
  xdotool mousemove $((DESKTOP_RIGHT - $1)) $((E2E_Y - 16))
  xdotool click 1
}

# Drags the title bar by ($1, $2) as a user does: press, move until the compositor has taken the window along, release.
wl_drag_by() {
  local x0=$E2E_X y0=$E2E_Y px=$((E2E_X + 300)) py=$((E2E_Y - 16))
  xdotool mousemove "$px" "$py" mousedown 1
  follows() {
    xdotool mousemove $((px + $1 - 1)) $((py + $2)) mousemove $((px + $1)) $((py + $2))
    wl_window_origin && [ "$E2E_X $E2E_Y" = "$((x0 + $1)) $((y0 + $2))" ]
  }
  e2e_poll "$E2E_PATIENCE" follows "$1" "$2"
  local status=$?
  xdotool mouseup 1
  return $status
}

# The checks under a Wayland compositor that is already running, with the title bar Qt draws for the program:
# start maximized, drops move, restore, a move by the user that stays, minimize/restore/maximize cycles without a
# protocol error (the program used to die of one when minimized), a clean close.
desktop_wayland_checks() {
  local wm=$1 n width moved_x moved_y back_maximized dropped qt
  DESKTOP_ORIGIN=wl_window_origin
  WAYLAND_DISPLAY=$DESKTOP_WL_SOCKET QT_QPA_PLATFORM=wayland e2e_start_app "$PROGRAM"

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
  dropped=0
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
      # Qt 6.8's own title bar drops the first click after the window comes back from the switcher (it gets the
      # press and the release and asks nothing); the second, the same, restores it, and the compositor puts it back
      # where the user left it. A user clicks again; so does this test, once, after the program has handled the
      # first click and whatever the compositor answered (two syncs), so a slow answer is never taken for a drop.
      if desktop_sync && desktop_sync && wl_maximized; then
        dropped=$((dropped + 1))
        wl_title_click "$WL_MAXIMIZE"
      fi
    fi
    e2e_poll "$E2E_PATIENCE" wl_normal_at "$moved_x" "$moved_y" ||
      { e2e_fail "$wm: cycle $n: at ($E2E_X,$E2E_Y) $([ "$DESKTOP_FILLS" = 1 ] && echo 'still maximized' || echo restored), not restored where the user left it"; break; }
  done
  if [ "$n" = "$DESKTOP_CYCLES" ] && kill -0 "$E2E_PID" 2>/dev/null && desktop_sync && wl_normal_at "$moved_x" "$moved_y"; then
    e2e_pass "$wm: $n cycles of maximize, minimize, restore ($back_maximized came back maximized, $dropped restore clicks dropped by the title bar); the program runs and the window is where the user left it"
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
}

# --- The screen under load: the field's scale lines switched on and off round after round, the window restored and
# moved, drops moving and sprayed anew, beside busy processes. A compositing window manager must show each switch as
# the program draws it.

DESKTOP_LINE_ROUNDS=${DESKTOP_LINE_ROUNDS:-60}
DESKTOP_SPRAY_EVERY=${DESKTOP_SPRAY_EVERY:-10}
# The rounds stop early after this many seconds, so a very busy machine makes the test shorter, not longer.
DESKTOP_ROUNDS_BUDGET=${DESKTOP_ROUNDS_BUDGET:-240}
# How long the screen may show a switch after the program's window shows it: a frame of a busy compositor is a
# fraction of a second, a picture the compositor has lost stays until something else changes it.
DESKTOP_SCREEN_LAG=${DESKTOP_SCREEN_LAG:-5}

# Starts N processes that only spin (default 2); they end with the test.
desktop_start_busy_loops() {
  local n
  DESKTOP_BUSY_PIDS=""
  for n in $(seq "${1:-2}"); do
    sh -c 'while :; do :; done' &
    DESKTOP_BUSY_PIDS="$DESKTOP_BUSY_PIDS $!"
  done
  trap 'kill $DESKTOP_BUSY_PIDS 2>/dev/null; e2e_cleanup' EXIT
}

# The rounds under an X11 window manager that is already running: start, spray, restore, move, then up to
# DESKTOP_LINE_ROUNDS rounds of lines on and off with a new spray every DESKTOP_SPRAY_EVERY rounds, each switch
# seen in the program's window and on the screen.
desktop_x11_line_rounds() {
  local wm=$1 n lag on_lag off_lag median longest lags="" over=0 failed=0 end=$((SECONDS + DESKTOP_ROUNDS_BUDGET))
  e2e_start_app "$PROGRAM"
  e2e_wait_window
  e2e_poll "$E2E_PATIENCE" ui_maximized || e2e_fail "$wm: not maximized at start"
  ui_window_origin
  e2e_wait_painted start.png
  click_at "$SPEED_LEFT_AT"
  xdotool key End
  click_at "$SPRAY_AT"
  e2e_poll "$E2E_PATIENCE" desktop_drops_move || e2e_fail "$wm: no moving drops"
  wmctrl -i -r "$E2E_WID" -b remove,maximized_vert,maximized_horz
  e2e_poll "$E2E_PATIENCE" ui_not_maximized || e2e_fail "$wm: not restored"
  wmctrl -i -r "$E2E_WID" -e "0,$DESKTOP_MOVED_X,$DESKTOP_MOVED_Y,-1,-1"
  e2e_poll "$E2E_PATIENCE" desktop_normal_at "$DESKTOP_MOVED_X" "$DESKTOP_MOVED_Y" || e2e_fail "$wm: not moved"
  ui_window_origin
  for n in $(seq "$DESKTOP_LINE_ROUNDS"); do
    if [ "$n" -gt 1 ] && [ $(((n - 1) % DESKTOP_SPRAY_EVERY)) = 0 ]; then click_at "$SPRAY_AT"; fi
    click_at "$LINES_AT"
    desktop_watch_lines on || { e2e_fail "$wm: round $n: lines on not shown"; failed=1; break; }
    on_lag=$DESKTOP_LAG
    click_at "$NO_LINES_AT"
    desktop_watch_lines off || { e2e_fail "$wm: round $n: lines off not shown"; failed=1; break; }
    off_lag=$DESKTOP_LAG
    lags="$lags $on_lag $off_lag"
    for lag in $on_lag $off_lag; do
      if awk -v l="$lag" -v m="$DESKTOP_SCREEN_LAG" 'BEGIN { exit !(l > m) }'; then
        over=$((over + 1))
        echo "round $n: the screen showed a switch $lag s after the program's window (on $on_lag s, off $off_lag s)"
      fi
    done
    [ "$SECONDS" -ge "$end" ] && break
  done
  read -r median longest < <(echo "$lags" | tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 }
    END { print v[int((NR + 1) / 2)], v[NR] }')
  echo "load $(cut -d' ' -f1-3 /proc/loadavg); screen after window: median $median s, longest $longest s"
  if [ "$failed" = 0 ] && [ "$over" = 0 ]; then
    e2e_pass "$wm: $n rounds of lines on and off, each shown on the screen within $DESKTOP_SCREEN_LAG s of the program's window"
  elif [ "$failed" = 0 ]; then
    e2e_fail "$wm: in $n rounds the screen showed $over switches more than $DESKTOP_SCREEN_LAG s after the program's window"
  fi
  e2e_close_window
  e2e_expect_clean_exit
}
