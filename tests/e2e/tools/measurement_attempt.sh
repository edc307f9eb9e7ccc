#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A measurement as a pupil makes it, in the real window: spray, time the simulation against the stopwatch, pick a
# drop, find the voltage at which it floats, switch the scale on, start the watch, stop it when the drop passes a
# scale line, read time and voltage, and work out radius and charge with the information page's formulas. The
# charge must come out as a whole multiple of the elementary charge within the measurement's own uncertainty.
#
# Everything a pupil waits for is scaled by the pace measured on this machine (simulated seconds per real second),
# so a busy machine makes the attempt slower, not wrong.
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/experiment.sh"

# The spray is random: when the drops it gave cannot be measured well enough (none alone in its column, none that
# floats, a drop lost at the rim, a result too coarse to tell whole charges apart), the attempt ends with status 3
# and the caller sprays anew in a fresh program.
unsuitable() {
  echo "unsuitable drop: $*"
  keep_shots
  exit 3
}

calc() { awk "BEGIN { $1 }"; }
# E2E_KEEP=<folder> keeps the screenshots of a run for a look after a failure.
keep_shots() { if [ -n "${E2E_KEEP:-}" ]; then mkdir -p "$E2E_KEEP" && cp "$E2E_TMP"/*.png "$E2E_KEEP"/; fi; }
trap 'keep_shots; e2e_cleanup' EXIT

T0=$(now)
elapsed() { printf "%.1f s" "$(calc "print $(now) - $T0")"; }
since() { calc "print $(now) - $1"; }
# Waits until $2 seconds have passed since time stamp $1, looking a few times a second (screenshots take the X
# server's time, which the program shares).
wait_until() { while calc "exit !($(since "$1") < $2)"; do sleep 0.2; done; }
# The seconds of a time display such as "1,57s" or "12.35s", or nothing.
seconds_of() { echo "$1" | tr ',' '.' | sed -n 's/^ *\([0-9][0-9]*\.[0-9][0-9]\)s$/\1/p'; }

# Sets the voltage from VOLT to $1 with the arrows, one volt per click.
set_voltage() {
  local d=$(($1 - VOLT))
  if [ "$d" -gt 0 ]; then pclick $VOLT_UP_AT 1 "$d"; elif [ "$d" -lt 0 ]; then pclick $VOLT_DOWN_AT 1 $((-d)); fi
  VOLT=$1
}

e2e_start_x
e2e_start_app "$1"
e2e_wait_window
e2e_wait_painted start.png
shown=$(read_edit $EDIT2_AT)
if [ "$shown" = "95" ]; then e2e_pass "voltage display reads 95 at the start"; else e2e_fail "voltage display reads '$shown'"; fi

# Fastest simulation. Each pass's time step grows with the number of drops, so two sprays make the simulation
# twice as fast as one, and give more drops to choose from.
click_at "$SPEED_LEFT_AT"
xdotool key End
# Whether the field holds more drops than $1. Each spray is waited for, so that a busy machine's late spray is not
# missed by the first look.
more_drops_than() {
  field_shot sprayed.png
  [ "$(field_drops sprayed.png | wc -l)" -gt "$1" ]
}
click_at "$SPRAY_AT"
e2e_poll "$E2E_PATIENCE" more_drops_than 0
first=$(field_drops sprayed.png | wc -l)
click_at "$SPRAY_AT"
e2e_poll "$E2E_PATIENCE" more_drops_than "$first"

# Each drop's drift at 95 V ...
field_shot a.png; ta=$(now)
wait_until "$ta" 1.5
field_shot b.png; tb=$(now)
# ... and its fall at 0 V, while the stopwatch times the simulation: "Start" switches the field off.
click_at "$WATCH_AT"; ts=$(now)
field_shot c.png; tc=$(now)
wait_until "$tc" 3
field_shot d.png; td=$(now)
click_at "$WATCH_AT"; te=$(now)
# Back to 95 V at once, so that no drop falls further than it must.
VOLT=0
set_voltage 95
watch_text=$(read_edit $EDIT6_AT)
click_at "$WATCH_AT"   # "Reset"
S=$(seconds_of "$watch_text")
if [ -z "$S" ] || calc "exit !($S <= 0)"; then
  e2e_fail "the stopwatch read '$watch_text' after $(calc "print $te - $ts") s"
  e2e_finish
fi
PACE=$(calc "print $S / ($te - $ts)")
echo "pace: $S simulated s in $(calc "printf \"%.2f\", $te - $ts") s, $PACE simulated s per second ($(elapsed))"

for f in a b c d; do field_drops $f.png >"$E2E_TMP/$f"; done
# The drop to measure: alone in its column, seen in all four looks, not lost at the rim. Drops sit on columns 10 px
# apart and are at most 13 px wide, so a neighbour one column away never reaches the 5 px strip in which the drop
# is tracked; only another drop in the same column, in any of the looks, could be taken for it. From its drift at
# 95 V against its fall at 0 V (the drift is linear in the voltage) comes an estimate of its floating voltage, and
# with the pace its radius, so its charge and how finely the measurement can tell it. Among the drops that promise
# a clear result (estimated uncertainty of q/e at most 0.3), the one that reveals its floating voltage fastest.
pick=$(awk -v dt95="$(calc "print $tb - $ta")" -v dt0="$(calc "print $td - $tc")" -v pace="$PACE" '
  { look = substr(FILENAME, length(FILENAME)); seen[look, $1]++ }
  look == "a" { ra[$1] = $2; next }
  look == "b" { rb[$1] = $2; next }
  look == "c" { rc[$1] = $2; next }
  { n++; col[n] = $1; row[n] = $2; w[n] = $3 }
  function near(arr, c,   k) { for (k = c - 1; k <= c + 1; k++) if (k in arr) return k; return "" }
  function crowded(c,   l, k, m) {
    for (l = 1; l <= 4; l++) {
      m = 0; for (k = c - 4; k <= c + 4; k++) m += seen[substr("abcd", l, 1), k]
      if (m > 1) return 1
    }
    return 0
  }
  END {
    eta = 1.8e-5; rho = 875.3; g = 9.81; d = 0.006; e = 1.602e-19; pi = atan2(0, -1)
    best = ""
    for (i = 1; i <= n; i++) {
      c = col[i]
      ka = near(ra, c); kb = near(rb, c); kc = near(rc, c)
      if (crowded(c) || ka == "" || kb == "" || kc == "" || row[i] < 60 || row[i] > 380) continue
      v95 = (rb[kb] - ra[ka]) / dt95; v0 = (row[i] - rc[kc]) / dt0
      if (row[i] - rc[kc] < 3) continue
      ratio = v95 / v0
      if (ratio >= 0.8) continue                  # floats above 475 V or not at all
      U = 95 / (1 - ratio)
      if (U < 5) continue
      r = sqrt(9 * eta * (v0 / pace * 2e-7) / (2 * rho * g)); m = 4 / 3 * pi * r^3 * rho
      q = m * g * d / U; tol = (q / e) * (1 / U + 0.015)
      cost = 3 * U / v0                           # seconds to see 3 px of drift 1 V away from floating
      printf "  candidate column %d row %d: %.0f V, %.2f um, q/e about %.1f (+-%.2f), %.0f s per look\n", c, row[i], U, r * 1e6, q / e, tol, cost > "/dev/stderr"
      if (tol > 0.3) continue
      if (best == "" || cost < bestcost) { best = c " " row[i] " " w[i] " " U " " v0; bestcost = cost }
    }
    print best
  }' "$E2E_TMP/a" "$E2E_TMP/b" "$E2E_TMP/c" "$E2E_TMP/d")
if [ -z "$pick" ]; then
  unsuitable "no drop promises a clear measurement; seen: $(tr '\n' ';' <"$E2E_TMP/d")"
fi
read -r COL ROW WIDTH U_EST V0 <<<"$pick"
PREV=$ROW
echo "measuring the drop in column $COL (row $ROW, $WIDTH px wide, about $U_EST V, falls $V0 px/s at 0 V)"

# The row of the tracked drop in field screenshot $1 (the drop of its size in its column nearest to where it was
# last seen); a lost drop ends the attempt.
track() {
  local r
  r=$(drop_row "$1" "$COL" "$PREV" "$WIDTH")
  if [ -z "$r" ]; then
    unsuitable "lost sight of the drop in column $COL near row $PREV at $VOLT V"
  fi
  PREV=$r
  ROW=$r
}

# Holds voltage $1 until the drop's row passes $2 in direction $3 (1 down, -1 up), then sets $4. The drop moves
# at least a few pixels a second at these voltages; a minute is plenty even on a slow machine.
move_drop() {
  local t1
  set_voltage "$1"
  t1=$(now)
  while calc "exit !($(since "$t1") < 60)"; do
    sleep 0.3
    field_shot m.png; track m.png
    calc "exit !(($ROW - $2) * $3 > 0)" && break
  done
  set_voltage "$4"
}

# Watches the drop at the present voltage until it has moved 2 px, or $1 seconds have passed without that; then
# sets DRIFT to 1 (down), -1 (up) or 0, and RATE to its drift in px per second (down positive).
drift_of() {
  local r1 t1 dt
  field_shot w1.png; t1=$(now); track w1.png; r1=$ROW
  DRIFT=0
  while :; do
    sleep 0.3
    field_shot w2.png; track w2.png
    dt=$(since "$t1")
    if calc "exit !($ROW - $r1 >= 2)"; then DRIFT=1; break; fi
    if calc "exit !($r1 - $ROW >= 2)"; then DRIFT=-1; break; fi
    calc "exit !($dt < $1)" || break
  done
  DRIFT_TIME=$dt
  RATE=$(calc "print ($ROW - $r1) / $dt")
}

# A drop near the top or bottom of the field is brought back towards the middle before it is watched.
recentre() {
  if calc "exit !($ROW < 120)"; then move_drop 0 160 1 "$VOLT"; fi
  if calc "exit !($ROW > 310)"; then
    move_drop "$(calc "u = int(1.5 * $U_EST + 30); print (u > 500 ? 500 : u)")" 250 -1 "$VOLT"
  fi
}

# The search. The drift is linear in the voltage, zero at the floating voltage U*: the highest voltage seen sinking
# (LO, at first 0 V with the fall measured above) and the lowest seen rising (HI) bracket U*. Outside a bracket the
# search steps towards U* by the drift's own estimate, at least twice its last step while the drift keeps its
# direction; inside, by the straight line through the drifts at LO and HI. A look lasts until 2 px of drift show,
# and at most eight times as long as 3 px of drift 1 V away from U* should take (the pace falls as other drops
# leave the field, so the estimate is generous). U* is pinned to within 1 V when HI - LO <= 2, or when a voltage
# shows no drift in the longest look.
LO=0; RATE_LO=$V0; HI=""; RATE_HI=""
# px of drift per second per volt near U*, first from the estimate, then from the bracket.
SENS=$(calc "print $V0 / $U_EST")
U=$(calc "u = int($U_EST + 0.5); print (u < 1 ? 1 : (u > 500 ? 500 : u))")
STEP=0; LAST_DRIFT=0
floating=""
SEARCH_START=$(now)
while :; do
  if calc "exit !($(since "$SEARCH_START") > 600)"; then
    unsuitable "no floating voltage within 10 minutes (between $LO V and ${HI:-?} V)"
  fi
  set_voltage "$U"
  field_shot where.png; track where.png
  recentre
  drift_of "$(calc "l = 3 / $SENS; l = (l < 1.5 ? 1.5 : (l > 60 ? 60 : l)); print 8 * l")"
  echo "  $VOLT V: drift $DRIFT after $(printf %.1f "$DRIFT_TIME") s ($(printf %.2f "$RATE") px/s), row $ROW ($(elapsed))"
  if [ "$DRIFT" -eq 0 ]; then floating=$VOLT; break; fi
  if [ "$DRIFT" -eq 1 ]; then LO=$VOLT; RATE_LO=$RATE; else HI=$VOLT; RATE_HI=$RATE; fi
  if [ "$LO" -ge 500 ]; then unsuitable "the drop is too heavy to float at 500 V"; fi
  if [ -n "$HI" ] && [ $((HI - LO)) -le 2 ]; then
    if [ $((HI - LO)) -eq 2 ]; then floating=$((LO + 1)); else
      # Between two neighbouring volts: the one at which it drifts more slowly.
      floating=$(calc "print ($RATE_LO < -($RATE_HI)) ? $LO : $HI")
    fi
    break
  fi
  if [ -n "$HI" ] && [ "$LO" -gt 0 ]; then
    SENS=$(calc "print ($RATE_LO - $RATE_HI) / ($HI - $LO)")
    est=$(calc "print $LO + $RATE_LO / $SENS")
  else
    [ "$DRIFT" -eq "$LAST_DRIFT" ] && STEP=$((STEP * 2)) || STEP=1
    est=$(calc "s = $RATE / $SENS; if (s < $STEP && s > -$STEP) s = $DRIFT * $STEP; print $VOLT + s")
  fi
  LAST_DRIFT=$DRIFT
  U=$(calc "u = int($est + 0.5); if (u > 500) u = 500; if (u <= $LO) u = $LO + 1; if (\"$HI\" != \"\" && u >= $HI + 0) u = $HI - 1; print u")
done
set_voltage "$floating"
echo "  floats at $floating V (between $LO V and ${HI:-?} V) ($(elapsed))"
noted=$(read_edit $EDIT2_AT)
if [ "$noted" = "$floating" ]; then e2e_pass "the drop floats at $noted V"; else e2e_fail "display reads '$noted', set $floating V"; fi

# Let the drop rise near the top of the field, for a long fall, and float there.
move_drop "$(calc "u = int(1.5 * $floating + 30); print (u > 500 ? 500 : u)")" 130 -1 "$floating"

# The fall: to the lowest scale line it can reach, fast at first, slowly over the last 40 px so it is stopped on
# time. A middle click sets the speed slider at once to where it is clicked.
click_at "$LINES_AT"
field_shot before_fall.png; track before_fall.png
R0=$ROW
LINE=""
for l in $SCALE_ROWS; do calc "exit !($l >= $R0 + 25)" && LINE=$l; done
if [ -z "$LINE" ]; then
  unsuitable "the drop floats at row $R0, below the last scale line that it could fall to"
fi
echo "falling from row $R0 to the line at row $LINE ($(elapsed))"

# At 0 V it fell V0 px a second when the watch was timed, with more drops in the field (a faster pace): give it ten
# times as long, and a minute more.
fall_limit=$(calc "print 10 * ($LINE - $R0) / $V0 + 60")
click_at "$WATCH_AT"
t_start=$(now)
crossed=""
slow_row=""
prev_r=$R0; prev_t=$t_start
while calc "exit !($(since "$t_start") < $fall_limit)"; do
  [ -z "$slow_row" ] && sleep 0.3
  field_shot fall.png; t=$(now); track fall.png
  if calc "exit !($ROW >= $LINE)"; then crossed=$ROW; break; fi
  if [ -z "$slow_row" ] && calc "exit !($ROW >= $LINE - 40 && $ROW > $prev_r)"; then
    # About 4 px/s from here: the speed 6.0 scaled down by the ratio of the speeds.
    pos=$(calc "v = ($ROW - $prev_r) / ($t - $prev_t); p = int(60 * 4 / v + 0.5); if (p < 1) p = 1; if (p > 60) p = 60; print p")
    pclick $((872 + (pos - 1) * 114 / 59)) 622 2
    slow_row=$ROW
    echo "  slowed to speed position about $pos at row $ROW ($(elapsed))"
  fi
  prev_r=$ROW; prev_t=$t
done
click_at "$WATCH_AT"
field_shot after.png; track after.png
R_AFTER=$ROW
if [ -z "$crossed" ]; then
  e2e_fail "the drop did not reach the line at row $LINE in $fall_limit s (last row $ROW)"
  e2e_finish
fi
time_text=$(read_edit $EDIT6_AT)
volt_text=$(read_edit $EDIT8_AT)
echo "Stopp at row $crossed..$R_AFTER ($(elapsed)); time display '$time_text', Schwebespannung '$volt_text'"
if [ "$volt_text" = "$floating V" ]; then e2e_pass "Schwebespannung reads $volt_text"; else e2e_fail "Schwebespannung reads '$volt_text', floated at $floating V"; fi
T=$(seconds_of "$time_text")
if [ -z "$T" ] || calc "exit !($T <= 0)"; then
  e2e_fail "time display '$time_text' is not a positive time in seconds"
  e2e_finish
fi

# The numbers: s from the rows (0.2 µm per pixel), v = s/t, then the information page's formulas.
# Uncertainties:
# - distance: the drop at Stopp lies between the row seen at the crossing and the row seen just after the click,
#   plus one pixel for the rows' rounding;
# - time: 0.005 s, the display's two decimals;
# - voltage: 1 V, to which the search pinned the floating voltage.
calc "
  eta = 1.8e-5; rho = 875.3; g = 9.81; d = 0.006; e = 1.602e-19; pi = atan2(0, -1)
  U = $floating; t = $T; dU = 1
  spx = ($crossed + $R_AFTER) / 2 - $R0; dspx = ($R_AFTER - $crossed) / 2 + 1
  s = spx * 2e-7; v = s / t
  r = sqrt(9 * eta * v / (2 * rho * g))
  q = 18 * pi * d * sqrt(eta^3 / (2 * rho * g)) * sqrt(v^3) / U
  rel = dU / U + 1.5 * (dspx / spx + 0.005 / t)
  n = int(q / e + 0.5)
  printf \"MEASURED U=%d V (+-%.0f) t=%.2f s s=%.1f px=%.2f um (+-%.1f px) v=%.4g m/s r=%.3f um q=%.4g C q/e=%.3f n=%d tolerance=%.3f pace=%.3f\\n\", U, dU, t, spx, spx * 0.2, dspx, v, r * 1e6, q, q / e, n, n * rel, $PACE
  printf \"%f %f %d %f %f\\n\", r * 1e6, q / e, n, n * rel, rel
" >"$E2E_TMP/result"
head -n1 "$E2E_TMP/result"
read -r r_um qe n tol rel < <(tail -n1 "$E2E_TMP/result")

if calc "exit !($r_um >= 0.27 && $r_um <= 1.12)"; then e2e_pass "radius $r_um µm lies in the spray's range"; else e2e_fail "radius $r_um µm outside 0.30..1.09 µm"; fi
# The drop's size on the screen: PixelRadius = Round(r * 5e6) rings, drawn with a 3 px pen, so 2 * PixelRadius + 3
# pixels wide; the radius's uncertainty allows the neighbouring ring count.
if calc "exit !(($WIDTH - 3) / 2 - $r_um * 5 <= 0.5 + 5 * $r_um * $rel && $r_um * 5 - ($WIDTH - 3) / 2 <= 0.5 + 5 * $r_um * $rel)"; then
  e2e_pass "drop width $WIDTH px fits radius $r_um µm"
else
  e2e_fail "drop width $WIDTH px does not fit radius $r_um µm"
fi
if calc "exit !($tol >= 0.45)"; then
  # Not the program's fault: this drop's charge is too high for its floating voltage to tell whole charges apart.
  [ "$E2E_FAILURES" -gt 0 ] && e2e_finish
  unsuitable "measurement too coarse to tell whole charges apart (q/e $qe, tolerance $tol)"
elif calc "exit !($n >= 1 && $n <= 10 && (($qe - $n) <= $tol) && (($n - $qe) <= $tol))"; then
  e2e_pass "q/e = $qe, within $tol of $n"
else
  e2e_fail "q/e = $qe is not within $tol of a whole number from 1 to 10"
fi

click_at "$END_AT"
e2e_expect_clean_exit
e2e_finish
