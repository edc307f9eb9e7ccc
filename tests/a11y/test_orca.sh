#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A measurement by ear: the real program with Orca, the screen reader, in a private session, worked with the keyboard
# alone and judged by what Orca speaks (its debug log). Spray, bring the followed drop to float by what is said,
# start the watch, stop it when the drop is said to cross a line, and hear the fall time and the floating voltage;
# the focus after each stopwatch button; an information page read by Orca's review.
# Usage: test_orca.sh PROGRAM LIB_SH
set -uo pipefail
source "$(dirname "$0")/a11y_lib.sh"
a11y_in_session "$@"
program=$1
source "$2"
source "$(dirname "$2")/ui_lib.sh"
source "$(dirname "$0")/orca_lib.sh"
# Waits on a busy machine: Orca and the program each take their time for every utterance.
E2E_PATIENCE=${E2E_PATIENCE:-120}

e2e_start_x
ui_start_openbox
a11y_start_bus
orca_start
orca_mark
e2e_start_app "$program"
e2e_wait_window
ui_window_origin
if orca_wait_spoken '^Spannung Schieber 95\.$'; then
  e2e_pass "first focus on the voltage slider, read in volts: \"$ORCA_HEARD\""
else
  e2e_fail "the voltage slider was not spoken as 95: $(orca_since_mark | tr '\n' '|')"
fi

# Utterances after the Nth one since Orca started.
orca_spoken_after() { orca_spoken | tail -n +"$(($1 + 1))"; }
# The dial is a clock face, not a task's progress: none of its turns may be told as a percentage.
no_percent_since() {
  local said
  said=$(orca_spoken_after "$1" | grep -E 'Prozent')
  if [ -z "$said" ]; then e2e_pass "nothing spoken as a percentage $2"; else
    e2e_fail "spoken as a percentage $2: $(echo "$said" | tr '\n' '|')"; fi
}

# Three arrow keys on the voltage slider, one at a time, before any drop is in view: each new voltage is spoken
# once, with its unit. The words of all three are judged once the focus has moved on, so a late repeat counts too.
volts_set=95
arrows_from=$(orca_spoken | wc -l)
for _ in 1 2 3; do
  volts_set=$((volts_set + 1))
  orca_key Up
  orca_wait_spoken "\b$volts_set\b" || e2e_fail "the voltage $volts_set was not spoken: $(orca_since_mark | tr '\n' '|')"
done

# press_until REGEX KEY: presses KEY until Orca speaks REGEX as the focus arrives (at most 25 times); each press
# waits for what Orca says of the control that took the focus.
FOCUS_RE='Druckknopf|Schieber|Text\.|Radioknopf'
press_until() {
  local i
  for i in $(seq 25); do
    orca_key "$2"
    orca_wait_spoken "$1|$FOCUS_RE" 30 || continue
    orca_heard "$1" && { orca_wait_spoken "$1"; return 0; }
  done
  return 1
}

# Everything said for the three keys until the focus moves on (the voltage display then reads its own number).
arrow_words=$(orca_spoken_after "$arrows_from" | grep -E '\b(96|97|98)\b')
# The scale lines on, as the instructions say: Tab to the scale switch, down arrow to "mit Linien".
press_until '^ohne Linien' Tab || e2e_fail "Tab never reached the scale switch"
orca_key Down
orca_wait_spoken '^mit Linien' || e2e_fail "\"mit Linien\" not spoken"
echo "--- three arrow keys: what Orca said ---"
echo "$arrow_words"
for volts in 96 97 98; do
  said=$(echo "$arrow_words" | grep -E "\b$volts\b")
  if [ "$(echo "$said" | grep -c .)" = 1 ] && echo "$said" | grep -E -q "\b$volts (V|Volt)\b"; then
    e2e_pass "the arrow key to $volts V is answered once, with the unit: \"$said\""
  else
    e2e_fail "the arrow key to $volts V is answered as: $(echo "$said" | tr '\n' '|')"
  fi
done

# A motion announcement: "[96 V, ]Tröpfchen fällt, 0,31 Skalenteile pro Sekunde" or "... schwebt".
MOTION_RE='Tröpfchen (fällt|steigt|schwebt)'
# Signed speed in divisions per second of the last motion heard (rising positive), 0 for floating.
speed_of() {
  local words=$1 figure
  case "$words" in
    *schwebt*) echo 0 ;;
    *) figure=$(echo "$words" | sed -n 's/.*Tröpfchen \(fällt\|steigt\), \([0-9,]*\) Skalenteile.*/\2/p' | tr , .)
       case "$words" in *fällt*) echo "-$figure" ;; *) echo "$figure" ;; esac ;;
  esac
}
volts_of() { echo "$1" | sed -n 's/.*\b\([0-9]\+\) V, Tröpfchen.*/\1/p' | tail -n1; }

# spray: Tab to "Sprühen" and press it; the count and the followed drop are spoken.
spray() {
  press_until '^Sprühen Druckknopf' Tab || return 1
  orca_key space
  SPRAY_FROM=$ORCA_MARK
  # The count, and with it or soon after, the followed drop's motion.
  orca_wait_spoken '[0-9]+ Tröpfchen im Blickfeld' || return 1
  orca_wait_spoken "$MOTION_RE" || return 1
  SPRAY_HEARD=$ORCA_HEARD
  # Back to the voltage slider: Shift+Tab passes the voltage display.
  press_until '^Spannung Schieber' shift+Tab
}

# float_by_ear: moves the voltage by what is spoken until the followed drop floats. Each key's new voltage is
# spoken with the drop's answer; from two answers the voltage where the speed vanishes is estimated.
float_by_ear() {
  local volts speed target keys key n prev_volts="" prev_speed="" step
  # The voltage last heard with a drop's answer, or the one set by the first arrow keys.
  volts=$(orca_spoken | grep -E -o '\b[0-9]+ V, Tröpfchen' | tail -n1 | cut -d' ' -f1)
  volts=${volts:-$volts_set}
  speed=$(speed_of "$SPRAY_HEARD")
  for n in $(seq 40); do
    [ "$speed" = 0 ] && { FLOAT_VOLTS=$volts; return 0; }
    if [ -n "$prev_speed" ] && [ "$prev_volts" != "$volts" ]; then
      target=$(awk -v u1="$prev_volts" -v v1="$prev_speed" -v u2="$volts" -v v2="$speed" \
        'BEGIN { s = (v2 - v1) / (u2 - u1); if (s <= 0) { print ""; exit } t = u2 - v2 / s; printf "%d", (t > 0 ? t + 0.5 : 0) }')
    else
      target=""
    fi
    # Falling wants more voltage, rising less; without an estimate, one volt at a time.
    if [ -z "$target" ] || [ "$target" = "$volts" ]; then
      if awk -v v="$speed" 'BEGIN { exit !(v < 0) }'; then target=$((volts + 1)); else target=$((volts - 1)); fi
    fi
    [ "$target" -gt 500 ] && target=500
    [ "$target" -lt 1 ] && target=1
    step=$((target - volts))
    if [ "$step" -gt 0 ]; then key=Up; else key=Down; step=$((-step)); fi
    # A few keys at a time: on a busy machine each key waits for the screen reader.
    [ "$step" -gt 10 ] && step=10
    keys=()
    for _ in $(seq "$step"); do keys+=("$key"); done
    orca_key "${keys[@]}"
    if [ "$key" = Up ]; then target=$((volts + step)); else target=$((volts - step)); fi
    orca_wait_spoken "\b$target V, $MOTION_RE" $((3 * E2E_PATIENCE)) || return 1
    # Each voltage is spoken with its unit, never as a bare number first.
    BARE_VOLTS+=$(orca_since_mark | grep -E '^[0-9]+\.?$' | tr '\n' ' ')
    prev_volts=$volts
    prev_speed=$speed
    volts=$target
    speed=$(speed_of "$ORCA_HEARD")
    echo "heard at $volts V: $ORCA_HEARD"
  done
  return 1
}

floating=""
BARE_VOLTS=""
for attempt in 1 2 3 4; do
  if [ "$attempt" -gt 1 ]; then
    # A new set of drops: the followed one could not be made to float at whole volts, or the drops left.
    press_until '^Löschen Druckknopf' Tab && orca_key space && orca_wait_spoken 'Keine Tröpfchen im Blickfeld'
  fi
  spray || { echo "attempt $attempt: spraying was not heard: $(orca_since_mark | tail -n 5 | tr '\n' '|')"; continue; }
  echo "attempt $attempt: $SPRAY_HEARD"
  echo "--- a spray: what Orca said ---"
  orca_spoken_after "$SPRAY_FROM"
  no_percent_since "$SPRAY_FROM" "after a spray"
  if float_by_ear; then floating=$FLOAT_VOLTS; break; fi
done
if [ -n "$floating" ]; then
  e2e_pass "the followed drop floats at $floating V, by ear: \"$ORCA_HEARD\""
else
  e2e_fail "no drop was brought to float by what was spoken"
  e2e_finish
fi
if [ -z "$BARE_VOLTS" ]; then e2e_pass "no voltage was spoken as a bare number while the drop was brought to float"; else
  e2e_fail "voltages spoken as bare numbers: $BARE_VOLTS"; fi

# Start: the focus stays on the stopwatch, on "Stopp".
press_until '^Start Druckknopf' Tab || e2e_fail "Tab never reached \"Start\""
orca_key space
watch_from=$ORCA_MARK
watch_started=$SECONDS
if orca_wait_spoken '^Stopp Druckknopf'; then e2e_pass "after \"Start\" the focus is on \"Stopp\""; else
  e2e_fail "after \"Start\": $(orca_since_mark | tr '\n' '|')"; fi
orca_wait_spoken 'Stoppuhr läuft' || e2e_fail "the running watch was not told: $(orca_since_mark | tr '\n' '|')"

# Stop when the drop is said to cross a line (the first one heard since "Start").
# Screen readers tell a progress bar's change every ten seconds or so: the watch runs at least that long.
watch_ran_long_enough() { [ $((SECONDS - watch_started)) -ge 11 ]; }
if orca_wait_spoken 'Linie [1-7]' 600; then
  line=$ORCA_HEARD
  e2e_poll 60 watch_ran_long_enough
  orca_key space
  e2e_pass "the falling drop was told crossing a line: \"$line\""
else
  e2e_fail "no line crossing was told: $(orca_since_mark | tail -n 8 | tr '\n' '|')"
  orca_key space
fi
if orca_wait_spoken '^Reset Druckknopf'; then e2e_pass "after \"Stopp\" the focus is on \"Reset\""; else
  e2e_fail "after \"Stopp\": $(orca_since_mark | tr '\n' '|')"; fi
if orca_wait_spoken 'Fallzeit [0-9]+,[0-9]{2} Sekunden, Schwebespannung [0-9]+ Volt'; then
  result=$ORCA_HEARD
  e2e_pass "the results were spoken: \"$result\""
else
  result=""
  e2e_fail "no results spoken: $(orca_since_mark | tr '\n' '|')"
fi
echo "--- the watch from \"Start\" to the results after \"Stopp\" ($((SECONDS - watch_started)) s): what Orca said ---"
orca_spoken_after "$watch_from"
no_percent_since "$watch_from" "while the watch ran and after \"Stopp\""
heard_time=$(echo "$result" | sed -n 's/.*Fallzeit \([0-9,]*\) Sekunden.*/\1/p')
heard_volts=$(echo "$result" | sed -n 's/.*Schwebespannung \([0-9]*\) Volt.*/\1/p')
# The numbers heard are the numbers in the window's boxes, read through the accessibility bus without touching the
# focus.
box_text() {
  /usr/bin/python3 - "$E2E_PID" "$1" <<'PY'
import sys, pyatspi
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.get_process_id() == int(sys.argv[1]):
        found = pyatspi.findDescendant(app, lambda o: o.name == sys.argv[2] and o.getRoleName() == "text")
        print(found.queryText().getText(0, -1) if found else "")
PY
}
shown_time=$(box_text Fallzeit)
shown_volts=$(box_text Schwebespannung)
[ "${shown_time}" = "${heard_time}s" ] && e2e_pass "the fall time heard is the one shown ($shown_time)" ||
  e2e_fail "fall time heard \"$heard_time\", shown \"$shown_time\""
[ "${shown_volts}" = "${heard_volts} V" ] && e2e_pass "the floating voltage heard is the one shown ($shown_volts)" ||
  e2e_fail "floating voltage heard \"$heard_volts\", shown \"$shown_volts\""
[ "$heard_volts" = "$floating" ] && e2e_pass "the floating voltage heard is the one set by ear ($floating V)" ||
  e2e_fail "floating voltage heard: $heard_volts, set by ear: $floating"

# A spray while the dial still shows the last fall time: it sets the watch back without a word of its own. A short
# second watch follows, so that the measurement ends on "Reset" again.
press_until '^Sprühen Druckknopf' shift+Tab || e2e_fail "Shift+Tab never reached \"Sprühen\""
orca_key space
spray_again_from=$ORCA_MARK
orca_wait_spoken '[0-9]+ Tröpfchen im Blickfeld' ||
  e2e_fail "the count after a second spray was not spoken: $(orca_since_mark | tr '\n' '|')"
press_until '^Start Druckknopf' Tab || e2e_fail "Tab never reached \"Start\" after the second spray"
orca_key space
orca_wait_spoken '^Stopp Druckknopf' || e2e_fail "after the second \"Start\": $(orca_since_mark | tr '\n' '|')"
orca_key space
orca_wait_spoken '^Reset Druckknopf' || e2e_fail "after the second \"Stopp\": $(orca_since_mark | tr '\n' '|')"
echo "--- a spray after the watch, then a short watch: what Orca said ---"
orca_spoken_after "$spray_again_from"
no_percent_since "$spray_again_from" "after a spray that set the watch back"

# Reset: the focus goes to "Start" (or to "Sprühen" when the run has ended and "Start" is greyed).
orca_key space
if orca_wait_spoken '^(Start|Sprühen) Druckknopf'; then e2e_pass "after \"Reset\" the focus is on \"${ORCA_HEARD%% *}\""; else
  e2e_fail "after \"Reset\": $(orca_since_mark | tr '\n' '|')"; fi

# A page read by Orca's review: "Info", then "Anleitung", then the review's lines from the top.
press_until '^Info Druckknopf' shift+Tab || e2e_fail "Shift+Tab never reached \"Info\""
orca_key space
orca_wait_spoken 'Infobox geöffnet' && e2e_pass "opening the overlay is told: \"$ORCA_HEARD\"" ||
  e2e_fail "opening the overlay was not told"
press_until '^Anleitung Druckknopf' Tab || e2e_fail "Tab never reached \"Anleitung\""
orca_key space
orca_wait_spoken 'Seite Anleitung' && e2e_pass "the page switch is told" || e2e_fail "the page switch was not told"
orca_mark
# Up to the review's first line, then line by line down.
for _ in 1 2 3 4 5 6 7 8; do xdotool key KP_Home; done
orca_wait_spoken '^Anleitung:' || e2e_fail "review did not reach the page's heading: $(orca_since_mark | tr '\n' '|')"
# Each next line once Orca has said the one before.
review_said=$(orca_since_mark | wc -l)
for _ in $(seq 10); do
  orca_heard 'Abstand der Skalenlinien' && break
  xdotool key KP_Page_Up
  said_more() { [ "$(orca_since_mark | wc -l)" -gt "$review_said" ]; }
  e2e_poll "$E2E_PATIENCE" said_more || break
  review_said=$(orca_since_mark | wc -l)
done
review=$(orca_since_mark)
for line in 'An der Lupe die Skala einschalten' 'dass es schwebt' 'Abstand der Skalenlinien beträgt s gleich 1 mal 10 hoch minus 5 m'; do
  if echo "$review" | grep -q "$line"; then e2e_pass "review read \"$line\""; else e2e_fail "review did not read \"$line\""; fi
done
if echo "$review" | grep -E -q 'Sprühen|Simulationsgeschwindigkeit|Spannung Schieber'; then
  e2e_fail "review read controls under the overlay: $(echo "$review" | tr '\n' '|')"
else
  e2e_pass "review read the page, not the covered controls"
fi

press_until '^Infobox schließen Druckknopf' Tab && orca_key space
orca_wait_spoken 'Infobox geschlossen' && e2e_pass "closing the overlay is told" || e2e_fail "closing the overlay was not told"

echo "--- what Orca said ---"
orca_spoken | grep -v -E "^(Tab|Umschalt links|Leerzeichen|Pfeil nach (oben|unten)) ?$"
e2e_close_window
# Qt's bridge hands every key to the screen reader first and warns when the answer comes late on a busy machine;
# those warnings (the late answer, or the answer after the bridge gave up on the key) are the bridge's, anything else
# on stderr is the program's.
bridge_late='QSpiApplication::(keyEventError|notifyKeyboardListenerCallback with no queued key)'
grep -v -E "$bridge_late" "$E2E_TMP/stderr" >"$E2E_TMP/stderr.own" || true
late=$(grep -c -E "$bridge_late" "$E2E_TMP/stderr" || true)
[ "$late" -gt 0 ] && echo "note: $late keys were answered late by the screen reader"
mv "$E2E_TMP/stderr.own" "$E2E_TMP/stderr"
e2e_expect_clean_exit
e2e_finish
