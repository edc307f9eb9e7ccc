# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the end-to-end tests of what a pupil reads and touches. Sourced after lib.sh.

# Starts openbox on the private screen and waits until it manages windows; one that ends at once (a busy X server
# may refuse its first connection) is started again.
ui_start_openbox() {
  local try end
  for try in 1 2 3; do
    openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
    UI_WM_PID=$!
    end=$((SECONDS + E2E_PATIENCE))
    while [ "$SECONDS" -lt "$end" ] && kill -0 "$UI_WM_PID" 2>/dev/null; do
      ui_wm_running && return 0
      sleep 0.1
    done
    kill "$UI_WM_PID" 2>/dev/null
  done
  echo "openbox did not start"; cat "$E2E_TMP/openbox.log"; exit 1
}
ui_wm_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The outer frame of the program's window as "WxH+X+Y": the client area and the frame extents the window manager
# reports for it.
ui_frame() {
  local x y w h l r t b
  eval "$(xwininfo -id "$E2E_WID" | awk '/Absolute upper-left X/ {print "x=" $NF} /Absolute upper-left Y/ {print "y=" $NF}
                                         /Width:/ {print "w=" $NF} /Height:/ {print "h=" $NF}')"
  read -r l r t b < <(xprop -id "$E2E_WID" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))"
}

# ui_frame_near WxH+X+Y TOLERANCE: succeeds when the frame's corner is exactly the given one and each of its sides is
# within TOLERANCE pixels of the given size. The client area's size is ours; the frame round it is the desktop's.
ui_frame_near() {
  local want got
  want=$(echo "$1" | tr 'x+' '  ')
  got=$(ui_frame | tr 'x+' '  ')
  awk -v w="$want" -v g="$got" -v t="$2" 'BEGIN {
    split(w, a, " "); split(g, b, " ")
    d1 = a[1] - b[1]; d2 = a[2] - b[2]
    exit !(b[3] == a[3] && b[4] == a[4] && d1 <= t && -d1 <= t && d2 <= t && -d2 <= t) }'
}

# The program's window state includes maximized (both directions).
ui_maximized() {
  xprop -id "$E2E_WID" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_HORZ' &&
    xprop -id "$E2E_WID" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_VERT'
}
ui_not_maximized() {
  ! xprop -id "$E2E_WID" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED'
}

# Sets E2E_X and E2E_Y to the client area's place on the screen (under a reparenting window manager xdotool counts
# the title bar twice).
ui_window_origin() {
  E2E_X=$(xwininfo -id "$E2E_WID" | awk '/Absolute upper-left X/ {print $NF}')
  E2E_Y=$(xwininfo -id "$E2E_WID" | awk '/Absolute upper-left Y/ {print $NF}')
}

# Whether the voltage display, copied as a pupil copies it, reads $1.
ui_volts_read() {
  [ "$(read_edit $EDIT2_AT)" = "$1" ]
}
