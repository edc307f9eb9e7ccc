#!/usr/bin/env bash
# A measurement as a pupil makes it, in the real window: spray, pick a slow drop, find the voltage at which it
# floats, switch the scale on, start the watch, stop it when the drop passes a scale line, read time and voltage,
# and work out radius and charge with the information page's formulas. The charge must come out as a whole
# multiple of the elementary charge within the measurement's own uncertainty.
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/experiment.sh"

# The spray is random: when the drops it gave cannot be measured (none alone in its column, one too heavy to float,
# one lost at the rim), the attempt ends with status 3 and the caller sprays anew in a fresh program.
unsuitable() {
  echo "unsuitable drop: $*"
  keep_shots
  exit 3
}

calc() { awk "BEGIN { $1 }"; }
# E2E_KEEP=<folder> keeps the screenshots of a run for a look after a failure.
keep_shots() { if [ -n "${E2E_KEEP:-}" ]; then mkdir -p "$E2E_KEEP" && cp "$E2E_TMP"/*.png "$E2E_KEEP"/; fi; }
trap 'keep_shots; e2e_cleanup' EXIT

e2e_start_x
e2e_start_app "$1"
e2e_wait_window
e2e_wait_painted start.png
click_at "$SPRAY_AT"

# Two looks at the field; the drop to measure is seen twice, is not near the rim and has no neighbour in its column
# band. A drop that moves slowly at the start voltage is preferred; among those, small drops fall slowly and give
# long times, large ones short: the middle sizes come first.
sleep 1
field_shot look1.png; ta=$(now)
sleep 0.4
field_shot look2.png; tb=$(now)
field_drops look1.png >"$E2E_TMP/d1"
field_drops look2.png >"$E2E_TMP/d2"
pick=$(awk -v dt="$(calc "print $tb - $ta")" '
  NR == FNR { r1[$1] = $2; next }
  { col[FNR] = $1; row[FNR] = $2; w[FNR] = $3; n = FNR }
  END {
    best = ""
    for (i = 1; i <= n; i++) {
      c = col[i]; alone = 1
      for (j = 1; j <= n; j++) if (j != i && col[j] - c < 12 && c - col[j] < 12) alone = 0
      if (!alone || !(c in r1) || row[i] < 110 || row[i] > 330) continue
      v = (row[i] - r1[c]) / dt; if (v < 0) v = -v
      rank = ((w[i] == 9) ? 0 : (w[i] == 7) ? 1 : (w[i] == 11) ? 2 : 3 + w[i]) + ((v > 30) ? 100 : 0)
      if (best == "" || rank < bestrank || (rank == bestrank && v < bestv)) {
        best = c " " row[i] " " w[i]; bestv = v; bestrank = rank
      }
    }
    print best
  }' "$E2E_TMP/d1" "$E2E_TMP/d2")
if [ -z "$pick" ]; then
  unsuitable "no drop to measure; seen: $(tr '\n' ';' <"$E2E_TMP/d2")"
fi
read -r COL ROW WIDTH <<<"$pick"
PREV=$ROW
T0=$(now)
elapsed() { printf "%.1f s" "$(calc "print $(now) - $T0")"; }
echo "measuring the drop in column $COL (row $ROW, $WIDTH px wide)"

# The row of the tracked drop in field screenshot $1 (the drop of its size in its column nearest to where it was
# last seen); a lost drop ends the test.
track() {
  local r
  r=$(drop_row "$1" "$COL" "$PREV" "$WIDTH")
  if [ -z "$r" ]; then
    unsuitable "lost sight of the drop in column $COL near row $PREV at $VOLT V"
  fi
  PREV=$r
  ROW=$r
}

# Watches the drop until it has moved 2 px or $1 seconds have passed; sets DRIFT to 1 (down), -1 (up) or 0 and
# DRIFT_TIME to the seconds it took.
drift_of() {
  local r1 t1
  field_shot w1.png; t1=$(now); track w1.png; r1=$ROW
  DRIFT=0
  while :; do
    DRIFT_TIME=$(calc "print $(now) - $t1")
    calc "exit !($DRIFT_TIME < $1)" || break
    # Screenshots take the X server's time too, and slow the program down: a few looks a second.
    sleep 0.3
    field_shot w2.png; track w2.png
    if calc "exit !($ROW - $r1 >= 2)"; then DRIFT=1; break; fi
    if calc "exit !($r1 - $ROW >= 2)"; then DRIFT=-1; break; fi
  done
}

# Sets the voltage from VOLT to $1 with the arrows, one volt per click.
VOLT=95
set_voltage() {
  local d=$(($1 - VOLT))
  if [ "$d" -gt 0 ]; then pclick $VOLT_UP_AT 1 "$d"; elif [ "$d" -lt 0 ]; then pclick $VOLT_DOWN_AT 1 $((-d)); fi
  VOLT=$1
}

# Holds voltage $1 until the drop's row passes $2 in direction $3 (1 down, -1 up), at most 10 s, then sets $4.
move_drop() {
  local t1
  set_voltage "$1"
  t1=$(now)
  while calc "exit !($(now) - $t1 < 10)"; do
    # Screenshots take the X server's time too: look a few times a second only.
    sleep 0.3
    field_shot m.png; track m.png
    calc "exit !(($ROW - $2) * $3 > 0)" && break
  done
  set_voltage "$4"
}

shown=$(read_edit $EDIT2_AT)
if [ "$shown" = "95" ]; then e2e_pass "voltage display reads 95 at the start"; else e2e_fail "voltage display reads '$shown'"; fi

# Fastest simulation while searching.
click_at "$SPEED_LEFT_AT"
xdotool key End

# The search: follow the drift with growing steps until it turns, then halve the interval between the highest
# voltage at which the drop sank (LO) and the lowest at which it rose (HI). A drop near the rim is first brought
# back towards the middle: 0 V lets any drop sink, HI lifts it.
LOOK=4
LO=0
HI=""
step=8
floating=""
bracketed=""
for i in $(seq 30); do
  drift_of "$LOOK"
  echo "  $VOLT V: drift $DRIFT after $(printf %.1f "$DRIFT_TIME") s, row $ROW ($(elapsed))"
  if [ "$DRIFT" -eq 0 ]; then floating=$VOLT; break; fi
  if [ "$DRIFT" -eq 1 ]; then LO=$VOLT; else HI=$VOLT; fi
  if [ "$LO" -eq 500 ]; then
    unsuitable "the drop is too heavy to float at 500 V"
  fi
  if [ -n "$HI" ] && [ "$LO" -gt 0 ]; then
    [ $((HI - LO)) -le 1 ] && break
    next=$(((LO + HI) / 2))
  elif [ -z "$HI" ]; then
    next=$((VOLT + step > 500 ? 500 : VOLT + step)); step=$((step * 2))
  else
    next=$((VOLT - step < 1 ? 1 : VOLT - step)); step=$((step * 2))
  fi
  if calc "exit !($ROW < 130)"; then move_drop 0 160 1 "$VOLT"; fi
  if calc "exit !($ROW > 300)"; then move_drop "${HI:-$((VOLT + 60 > 500 ? 500 : VOLT + 60))}" 240 -1 "$VOLT"; fi
  set_voltage "$next"
done
if [ -z "$floating" ] && [ -n "$HI" ] && [ "$LO" -gt 0 ] && [ $((HI - LO)) -le 1 ]; then
  # It floats between LO and HI: take the one at which it stands still longer.
  set_voltage "$LO"; drift_of 3; t_lo=$DRIFT_TIME
  set_voltage "$HI"; drift_of 3; t_hi=$DRIFT_TIME
  if calc "exit !($t_lo > $t_hi)"; then floating=$LO; else floating=$HI; fi
  bracketed=1
  set_voltage "$floating"
fi
if [ -z "$floating" ]; then
  unsuitable "the drop never stood still (between $LO V and ${HI:-?} V)"
fi

# Let the drop rise near the top of the field, for a long fall, and let it float there.
move_drop "$((floating + 60 > 500 ? 500 : floating + 60))" 130 -1 "$floating"
drift_of 1.5
echo "  floating at $VOLT V: drift $DRIFT after $(printf %.1f "$DRIFT_TIME") s, row $ROW ($(elapsed))"
noted=$(read_edit $EDIT2_AT)
if [ "$noted" = "$floating" ]; then e2e_pass "the drop floats at $noted V"; else e2e_fail "display reads '$noted', set $floating V"; fi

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

click_at "$WATCH_AT"
t_start=$(now)
crossed=""
slow_row=""
prev_r=$R0; prev_t=$t_start
# A small drop at the simulation pace of a loaded machine may need well over half a minute.
while calc "exit !($(now) - $t_start < 90)"; do
  [ -z "$slow_row" ] && sleep 0.3
  field_shot fall.png; t=$(now); track fall.png
  if calc "exit !($ROW >= $LINE)"; then crossed=$ROW; break; fi
  if [ -z "$slow_row" ] && calc "exit !($ROW >= $LINE - 40 && $ROW > $prev_r)"; then
    # About 4 px/s from here: the speed 6.0 scaled down by the ratio of the speeds.
    pos=$(calc "v = ($ROW - $prev_r) / ($t - $prev_t); p = int(60 * 4 / v + 0.5); if (p < 1) p = 1; if (p > 60) p = 60; print p")
    pclick $((872 + (pos - 1) * 114 / 59)) 622 2
    slow_row=$ROW; slow_t=$t
    echo "  slowed to speed position about $pos at row $ROW ($(elapsed))"
  fi
  prev_r=$ROW; prev_t=$t
done
click_at "$WATCH_AT"
field_shot after.png; track after.png
R_AFTER=$ROW
if [ -z "$crossed" ]; then
  e2e_fail "the drop did not reach the line at row $LINE (last row $ROW)"
  e2e_finish
fi
time_text=$(read_edit $EDIT6_AT)
volt_text=$(read_edit $EDIT8_AT)
echo "Stopp at row $crossed..$R_AFTER ($(elapsed)); time display '$time_text', Schwebespannung '$volt_text'"
if [ "$volt_text" = "$floating V" ]; then e2e_pass "Schwebespannung reads $volt_text"; else e2e_fail "Schwebespannung reads '$volt_text', floated at $floating V"; fi
T=$(echo "$time_text" | tr ',' '.' | sed -n 's/^ *\([0-9][0-9]*\.[0-9][0-9]\)s$/\1/p')
if [ -z "$T" ] || calc "exit !($T <= 0)"; then
  e2e_fail "time display '$time_text' is not a positive time in seconds"
  e2e_finish
fi

# The numbers: s from the rows (0.2 µm per pixel), v = s/t, then the information page's formulas.
# Uncertainties:
# - distance: the drop at Stopp lies between the row seen at the crossing and the row seen just after the click,
#   plus one pixel for the rows' rounding;
# - time: 0.005 s, the display's two decimals;
# - voltage: between two whole volts 1 V. Without that bracket, "stands still" means under 2 px in LOOK seconds;
#   at the simulation's pace P (simulated per real second, from the fast part of the fall) that is a drift below
#   2 / (LOOK * P) px per simulated second, which the fall speed at 0 V turns into a voltage: U * drift / v, plus
#   0.5 V for whole volts.
fast_px=$(calc "print ${slow_row:-$crossed} - $R0")
fast_real=$(calc "print ${slow_t:-$t} - $t_start")
calc "
  eta = 1.8e-5; rho = 875.3; g = 9.81; d = 0.006; e = 1.602e-19; pi = atan2(0, -1)
  U = $floating; t = $T
  spx = ($crossed + $R_AFTER) / 2 - $R0; dspx = ($R_AFTER - $crossed) / 2 + 1
  vpx = spx / t
  pace = ($fast_px / vpx) / $fast_real
  dU = \"$bracketed\" != \"\" ? 1 : U * (2 / ($LOOK * pace)) / vpx + 0.5
  s = spx * 2e-7; v = s / t
  r = sqrt(9 * eta * v / (2 * rho * g))
  q = 18 * pi * d * sqrt(eta^3 / (2 * rho * g)) * sqrt(v^3) / U
  rel = dU / U + 1.5 * (dspx / spx + 0.005 / t)
  n = int(q / e + 0.5)
  printf \"MEASURED U=%d V (+-%.2f) t=%.2f s s=%.1f px=%.2f um (+-%.1f px) v=%.4g m/s r=%.3f um q=%.4g C q/e=%.3f n=%d tolerance=%.3f pace=%.3f\\n\", U, dU, t, spx, spx * 0.2, dspx, v, r * 1e6, q, q / e, n, n * rel, pace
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
  e2e_fail "measurement too coarse to tell whole charges apart (q/e $qe, tolerance $tol)"
elif calc "exit !($n >= 1 && $n <= 10 && (($qe - $n) <= $tol) && (($n - $qe) <= $tol))"; then
  e2e_pass "q/e = $qe, within $tol of $n"
else
  e2e_fail "q/e = $qe is not within $tol of a whole number from 1 to 10"
fi

click_at "$END_AT"
e2e_expect_clean_exit 5
e2e_finish
