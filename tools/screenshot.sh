#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's screenshot from the real program under Xvfb: a drop floating between the plates with the
# scale lines on, the stopwatch stopped with a fall time, and the floating voltage shown.
# Usage: tools/screenshot.sh [PROGRAM] [OUTPUT]     (defaults: build/oeltropfen, doc/screenshot.png)
# Needs what the end-to-end tests need (Xvfb, xdotool, ImageMagick). The spray is random, so every run gives
# another picture; a spray without a drop that can be made to float is tried again in a fresh program.
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/oeltropfen}")
out=$(realpath -m "${2:-$root/doc/screenshot.png}")
source "$root/tests/e2e/lib.sh"
source "$root/tests/e2e/tools/experiment.sh"

# The part of the window that holds the apparatus and every panel.
SHOT_W=1016
SHOT_H=656

calc() { awk "BEGIN { $1 }"; }

# The row of the chosen drop in field screenshot $1; returns 1 when it is lost.
track() {
  local r
  r=$(drop_row "$1" "$COL" "$PREV" "$WIDTH")
  [ -n "$r" ] || return 1
  PREV=$r
  ROW=$r
}

# Watches the drop until it has moved 2 px or $1 seconds have passed: DRIFT 1 (down), -1 (up) or 0.
drift_of() {
  local r1 t1
  field_shot w1.png; t1=$(now); track w1.png || return 1; r1=$ROW
  DRIFT=0
  while calc "exit !($(now) - $t1 < $1)"; do
    sleep 0.3
    field_shot w2.png; track w2.png || return 1
    if calc "exit !($ROW - $r1 >= 2)"; then DRIFT=1; return 0; fi
    if calc "exit !($r1 - $ROW >= 2)"; then DRIFT=-1; return 0; fi
  done
}

# Sets the voltage from VOLT to $1 with the arrows, one volt a click.
set_voltage() {
  local d=$(($1 - VOLT))
  if [ "$d" -gt 0 ]; then pclick $VOLT_UP_AT 1 "$d"; elif [ "$d" -lt 0 ]; then pclick $VOLT_DOWN_AT 1 $((-d)); fi
  VOLT=$1
}

# Follows the drop for at most $1 seconds, a look every 0.3 s, until the awk condition $2 on ROW holds; status 1
# when the drop is lost.
follow_until() {
  local t0
  t0=$(now)
  while calc "exit !($(now) - $t0 < $1)"; do
    sleep 0.3
    field_shot follow.png; track follow.png || return 1
    calc "ROW = $ROW; exit !($2)" && break
  done
}

# Holds voltage $1 until the drop's row passes $2 in direction $3 (1 down, -1 up), at most 10 s, then sets $4.
move_drop() {
  set_voltage "$1"
  follow_until 10 "(ROW - $2) * $3 > 0" || return 1
  set_voltage "$4"
}

# One try in a fresh program; status 3 when the spray gave no drop that could be made to float.
attempt() {
  e2e_start_app "$program"
  e2e_wait_window
  e2e_wait_painted start.png || return 1
  VOLT=95
  click_at "$SPRAY_AT"
  sleep 1
  field_shot look.png
  # A drop well inside the field with no neighbour in its column band; larger drops show better in the picture.
  local pick
  pick=$(field_drops look.png | awk '
    { col[NR] = $1; row[NR] = $2; w[NR] = $3 }
    END {
      best = ""
      for (i = 1; i <= NR; i++) {
        alone = 1
        for (j = 1; j <= NR; j++) if (j != i && col[j] - col[i] < 12 && col[i] - col[j] < 12) alone = 0
        if (!alone || row[i] < 110 || row[i] > 330 || w[i] < 7) continue
        rank = (w[i] == 11) ? 0 : (w[i] == 13) ? 1 : (w[i] == 9) ? 2 : 20 - w[i]
        if (best == "" || rank < bestrank) { best = col[i] " " row[i] " " w[i]; bestrank = rank }
      }
      print best
    }')
  [ -n "$pick" ] || return 3
  read -r COL ROW WIDTH <<<"$pick"
  PREV=$ROW
  echo "following the drop in column $COL (row $ROW, $WIDTH px wide)"
  # Fastest simulation while searching.
  click_at "$SPEED_LEFT_AT"
  xdotool key End

  # Bisection between the highest voltage at which the drop sank and the lowest at which it rose.
  local lo=0 hi="" step=8 floating="" next i
  for i in $(seq 30); do
    drift_of 3 || return 3
    echo "  $VOLT V: drift $DRIFT, row $ROW"
    if [ "$DRIFT" -eq 0 ]; then floating=$VOLT; break; fi
    if [ "$DRIFT" -eq 1 ]; then lo=$VOLT; else hi=$VOLT; fi
    [ "$lo" -eq 500 ] && return 3
    if [ -n "$hi" ] && [ "$lo" -gt 0 ]; then
      if [ $((hi - lo)) -le 1 ]; then floating=$hi; break; fi
      next=$(((lo + hi) / 2))
    elif [ -z "$hi" ]; then
      next=$((VOLT + step > 500 ? 500 : VOLT + step)); step=$((step * 2))
    else
      next=$((VOLT - step < 1 ? 1 : VOLT - step)); step=$((step * 2))
    fi
    if calc "exit !($ROW < 130)"; then move_drop 0 160 1 "$VOLT" || return 3; fi
    if calc "exit !($ROW > 300)"; then move_drop "${hi:-$((VOLT + 60 > 500 ? 500 : VOLT + 60))}" 240 -1 "$VOLT" || return 3; fi
    set_voltage "$next"
  done
  [ -n "$floating" ] || return 3
  set_voltage "$floating"
  echo "the drop floats at $floating V"

  # Lift it near the top, switch the scale lines on, time a fall of about two scale divisions.
  move_drop 500 140 -1 "$floating" || return 3
  click_at "$LINES_AT"
  field_shot before.png; track before.png || return 3
  local r0=$ROW
  click_at "$WATCH_AT"
  VOLT=0
  follow_until 30 "ROW >= $r0 + 150 || ROW >= 360" || return 3
  click_at "$WATCH_AT"
  # The speed slider back at its start position, 20 of 60.
  click_at "$SPEED_LEFT_AT"
  xdotool key Home
  local k
  for k in $(seq 19); do xdotool key Right; done
  # The field back on at the floating voltage: the drop stands still where the watch was stopped.
  set_voltage "$floating"
  drift_of 2 || return 3
  echo "stopped after a fall from row $r0 to row $ROW; drift now $DRIFT"
  # The pointer off the window, then the picture.
  xdotool mousemove 0 0
  sleep 0.5
  mkdir -p "$(dirname "$out")"
  import -window root -crop "${SHOT_W}x${SHOT_H}+$E2E_X+$E2E_Y" +repage -strip "$out"
  click_at "$END_AT"
  e2e_expect_clean_exit 5
  return 0
}

e2e_start_x
for try in 1 2 3 4 5; do
  echo "== try $try"
  attempt
  status=$?
  [ "$status" -eq 0 ] && { echo "wrote $out"; exit 0; }
  [ "$status" -ne 3 ] && { echo "the program did not start as expected"; exit 1; }
  kill "$E2E_PID" 2>/dev/null
  wait "$E2E_PID" 2>/dev/null
  E2E_PID=""
done
echo "five sprays gave no drop that could be made to float"
exit 1
