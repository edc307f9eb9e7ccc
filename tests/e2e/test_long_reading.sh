#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A fall time of ten seconds and more, read in full: 45 drops, "Start", the voltage raised again so that drops stay
# in the field while the watch runs, "Stopp" after more than ten turns of the dial. The reading in the screenshot
# shows every character inside the box, none cut at its edges, and it agrees with the turns the dial made.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/experiment.sh"

calc() { awk "BEGIN { $1 }"; }
trap 'if [ -n "${E2E_KEEP:-}" ]; then mkdir -p "$E2E_KEEP" && cp "$E2E_TMP"/*.png "$E2E_KEEP"/; fi; e2e_cleanup' EXIT

# The dial (Gauge1) and the time display (Edit6) in window coordinates.
GAUGE_X=880; GAUGE_Y=333
EDIT6_X=909; EDIT6_Y=371; EDIT6_W=41; EDIT6_H=22

# The dial's turn, 0..1: the share of its disc in the wedge's light colour (the one-pixel outline left out).
dial_turn() {
  import -window root -crop "95x95+$((E2E_X + GAUGE_X + 2))+$((E2E_Y + GAUGE_Y + 2))" +repage "$E2E_TMP/dial.png"
  convert "$E2E_TMP/dial.png" \( -size 95x95 xc:black -fill white -draw "circle 47,47 47,3" \) \
    -compose multiply -composite -colorspace gray -threshold 80% -format '%[fx:mean*w*h/(3.14159*44*44)]' info:
}

e2e_start_x
# A German number locale: the reading has a decimal comma, as in "12,35s".
LC_ALL=de_DE.UTF-8 e2e_start_app "$1"
e2e_wait_window
e2e_wait_painted start.png

# Speed 4.0: fast, yet slow enough that the dial is seen several times in every turn.
pclick $((872 + 39 * 114 / 59)) 622 2
click_at "$SPRAY_AT" 9
sprayed() { field_shot sprayed.png; [ "$(field_dark_count sprayed.png)" -gt 0 ]; }
e2e_poll "$E2E_PATIENCE" sprayed || { e2e_fail "no drops after the spray"; e2e_finish; }

# Each try holds another voltage after "Start"; the run ends when the last drop has left the field, and a try
# whose drops all left before ten turns is sprayed anew.
reading=""
for volts in 95 150 60 250 40; do
  click_at "$WATCH_AT"                    # "Start": 0 V
  pclick $VOLT_UP_AT 1 "$volts"
  turns=0; prev=0; last_change=$SECONDS
  echo "holding $volts V"
  while :; do
    t=$(dial_turn)
    # A wrap: the wedge was large and is small now.
    if calc "exit !($prev > 0.55 && $t < 0.45)"; then turns=$((turns + 1)); fi
    if calc "exit !($t != $prev)"; then last_change=$SECONDS; fi
    prev=$t
    if [ "$turns" -ge 11 ] && calc "exit !($t > 0.15 && $t < 0.7)"; then break; fi
    # The dial stands still only when the run has ended: every drop has left.
    if [ $((SECONDS - last_change)) -ge 20 ]; then break; fi
    sleep 0.1
  done
  if [ "$turns" -ge 11 ]; then
    click_at "$WATCH_AT"                  # "Stopp"
    break
  fi
  echo "  the drops left after $turns turns; spraying anew"
  click_at "$WATCH_AT"                    # "Stopp"
  click_at "$SPRAY_AT" 9                  # also resets the watch
  e2e_poll "$E2E_PATIENCE" sprayed
done
if [ "$turns" -lt 11 ]; then
  e2e_fail "no try kept a drop in the field for ten turns of the dial"
  e2e_finish
fi

# The reading as the screen shows it, before the display is touched.
edit_white() { e2e_shot reading.png; [ "$(e2e_pixel reading.png $((EDIT6_X + 3)) $((EDIT6_Y + 3)))" = FFFFFF ]; }
e2e_poll "$E2E_PATIENCE" edit_white || e2e_fail "the time display did not appear after Stopp"
reading=$(read_edit $EDIT6_AT)
seconds=$(echo "$reading" | tr ',' '.' | sed -n 's/^\([0-9][0-9]*\.[0-9][0-9]\)s$/\1/p')
echo "reading '$reading' after $turns turns of the dial"
if [ -n "$seconds" ] && calc "exit !($seconds >= 10)"; then e2e_pass "a reading of ten seconds or more: $reading"; else
  e2e_fail "reading '$reading' is not a time of ten seconds or more"
fi
# One turn per simulated second: the whole seconds are the turns seen (one more if Stopp came after the next wrap).
whole=${seconds%.*}
if [ -n "$seconds" ] && [ "$whole" -ge "$turns" ] && [ "$whole" -le $((turns + 1)) ]; then
  e2e_pass "the reading agrees with the dial's $turns turns"
else
  e2e_fail "the reading '$reading' does not agree with the dial's $turns turns"
fi

# Inside the box's 2-pixel border, the dark text pixels: none touching either side of the box's inside, and one
# glyph per character. Glyphs are told apart by the columns they take above the baseline (some glyphs' feet may
# touch on it); the separator is the ink on and below the baseline between the whole seconds and the decimals.
inner_w=$((EDIT6_W - 4))
convert "$E2E_TMP/reading.png" -crop "${inner_w}x$((EDIT6_H - 4))+$((E2E_X + EDIT6_X + 2))+$((E2E_Y + EDIT6_Y + 2))" \
  +repage -colorspace gray -threshold 60% -negate "$E2E_TMP/text.png"
convert "$E2E_TMP/text.png" -depth 8 gray:- | od -An -v -tu1 -w"$inner_w" |
  awk '{ s = ""; for (i = 1; i <= NF; i++) s = s ($i > 127 ? "#" : "."); print s }' >"$E2E_TMP/ink"
cat "$E2E_TMP/ink"
read -r left right < <(awk '{ for (c = 1; c <= length($0); c++) if (substr($0, c, 1) == "#") {
    if (l == "" || c < l) l = c; if (c > r) r = c } } END { print l - 1, r - 1 }' "$E2E_TMP/ink")
whole_digits=${#whole}
read -r glyphs separator < <(awk -v k="$whole_digits" '
  { row[NR] = $0; if ($0 ~ /#/) { if (top == "") top = NR; bottom = NR }; w = length($0) }
  END {
    # The baseline: the lowest row with much ink (a comma'"'"'s tail below it has little).
    for (r = bottom; r >= top; r--) { t = row[r]; if (gsub(/#/, "", t) >= 4) { base = r; break } }
    n = 0; inseg = 0
    for (c = 1; c <= w; c++) {
      ink = 0
      for (r = top; r <= base - 2; r++) if (substr(row[r], c, 1) == "#") ink = 1
      if (ink && !inseg) { n++; first[n] = c; inseg = 1 }
      if (!ink && inseg) { last[n] = c - 1; inseg = 0 }
    }
    if (inseg) last[n] = w
    sep = 0
    if (k >= 1 && k < n)
      for (c = last[k] + 1; c < first[k + 1]; c++)
        for (r = base - 2; r <= bottom; r++) if (substr(row[r], c, 1) == "#") sep = 1
    print n, sep
  }' "$E2E_TMP/ink")
echo "'$reading': $glyphs glyphs above the baseline, separator seen: $separator; ink columns $left..$right of 0..$((inner_w - 1))"
if [ "$left" -ge 1 ] && [ "$right" -le $((inner_w - 2)) ]; then
  e2e_pass "the reading lies inside the box, cut at neither side (ink columns $left..$right)"
else
  e2e_fail "the reading touches the box's side (ink columns $left..$right)"
fi
if [ "$glyphs" -eq $((${#reading} - 1)) ] && [ "$separator" = 1 ]; then
  e2e_pass "every character of '$reading' is seen: $glyphs glyphs and the separator"
else
  e2e_fail "'$reading' shows $glyphs glyphs besides the separator (expected $((${#reading} - 1))), separator seen: $separator"
fi

click_at "$END_AT"
e2e_expect_clean_exit
e2e_finish
