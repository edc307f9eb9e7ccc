#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A fall time of ten seconds and more, read in full: the field filled with drops that float at one voltage,
# "Start", the voltage raised again at once so that they stay in the field while the watch runs, "Stopp" after
# more than ten turns of the dial. The reading in the screenshot shows every character inside the box, none cut
# at its edges, and it agrees with the turns the dial made.
#
# The simulated time per pass grows with the number of drops in the field, so the watch runs only as fast as the
# drops that stay: the test keeps many of them by spraying again and again at the voltage it holds (the drops that
# do not float fall out and make room for new ones), watches the dial with a small helper that reads only the
# dial's pixels, and sprays afresh when the pace it measures cannot bring ten seconds within a try's budget.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/experiment.sh"

calc() { awk "BEGIN { $1 }"; }
trap 'if [ -n "${E2E_KEEP:-}" ]; then mkdir -p "$E2E_KEEP" && cp "$E2E_TMP"/*.png "$E2E_KEEP"/; fi; e2e_cleanup' EXIT

DIAL_WATCH=${OEL_DIAL_WATCH:-$(dirname "$1")/tests/e2e/e2e_dial_watch}
if [ ! -x "$DIAL_WATCH" ]; then
  echo "no dial helper at $DIAL_WATCH (build the target e2e_dial_watch, or set OEL_DIAL_WATCH)"
  exit 1
fi

# The dial (Gauge1) and the time display (Edit6) in window coordinates.
GAUGE_X=880; GAUGE_Y=333
EDIT6_X=909; EDIT6_Y=371; EDIT6_W=41; EDIT6_H=22
# A middle click sets a slider at once: the speed slider's right end is 6.0, and this row of the voltage slider
# about 38 V. The drops that float at so low a voltage are small ones, which drift only slowly when a little off.
SPEED_MAX_AT="986 622"
HOLD_AT="801 515"
TRIES=3
FILL_SECONDS=40    # spraying at the held voltage before each try
TRY_BUDGET=240     # seconds of watching before a try counts as too slow; three tries stay within 15 minutes
T0=$SECONDS

e2e_start_x
# A German number locale: the reading has a decimal comma, as in "12,35s".
LC_ALL=de_DE.UTF-8 e2e_start_app "$1"
e2e_wait_window
e2e_wait_painted start.png
drops() { "$DIAL_WATCH" drops $((E2E_X + FIELD_X)) $((E2E_Y + FIELD_Y)); }

pclick $SPEED_MAX_AT 2
pclick $HOLD_AT 2
hold=$(read_edit $EDIT2_AT)
echo "holding $hold V at speed 6.0"

# Sprays about once a second for FILL_SECONDS: a spray is refused while more than 40 drops are in the field, so
# each one fills the room that the drops which fell out have left.
fill_field() {
  local end=$((SECONDS + FILL_SECONDS)) round=0
  click_at "$SPRAY_AT" 9
  sprayed() { [ "$(drops)" -gt 0 ]; }
  e2e_poll "$E2E_PATIENCE" sprayed || { e2e_fail "no drops after the spray"; e2e_finish; }
  while [ "$SECONDS" -lt "$end" ]; do
    sleep 1
    click_at "$SPRAY_AT" 9
    round=$((round + 1))
    if [ $((round % 10)) -eq 0 ]; then echo "  spraying at $hold V: $(drops) drops in view"; fi
  done
}

reading=""
turns=0
for try in $(seq "$TRIES"); do
  fill_field
  echo "try $try at $((SECONDS - T0)) s: $(drops) drops in view; Start"
  # "Start" switches the field off; the voltage goes back at once, in the same stroke.
  xdotool mousemove $((E2E_X + ${WATCH_AT% *})) $((E2E_Y + ${WATCH_AT#* })) click 1 \
    mousemove $((E2E_X + ${HOLD_AT% *})) $((E2E_Y + ${HOLD_AT#* })) click 2
  "$DIAL_WATCH" watch $((E2E_X + GAUGE_X)) $((E2E_Y + GAUGE_Y)) $((E2E_X + FIELD_X)) $((E2E_Y + FIELD_Y)) 11 20 \
    "$TRY_BUDGET" | tee "$E2E_TMP/watch"
  status=${PIPESTATUS[0]}
  click_at "$WATCH_AT"                    # "Stopp"
  turns=$(sed -n 's/^turns //p' "$E2E_TMP/watch" | tail -n1)
  turns=${turns:-0}
  [ "$status" -eq 0 ] && break
  if [ "$status" -ne 3 ] && [ "$status" -ne 4 ]; then
    e2e_fail "the dial could not be watched (status $status)"
    e2e_finish
  fi
  echo "  try $try ended after $turns turns at $(read_edit $EDIT2_AT) V; spraying anew"
  turns=0
done
echo "$((SECONDS - T0)) s in all"
if [ "$turns" -lt 11 ]; then
  e2e_fail "no try in $TRIES kept drops in the field for ten turns of the dial within $TRY_BUDGET s"
  e2e_finish
fi

# The reading as the screen shows it, before the display is touched.
edit_white() { e2e_shot reading.png; [ "$(e2e_pixel reading.png $((EDIT6_X + 3)) $((EDIT6_Y + 3)))" = FFFFFF ]; }
e2e_poll "$E2E_PATIENCE" edit_white || e2e_fail "the time display did not appear after Stopp"
xclip -selection clipboard -i /dev/null >/dev/null 2>&1  # no earlier copy may pass for the reading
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
# glyph per character. Glyphs are told apart by their ink above the baseline (some glyphs' feet may touch on it);
# the separator is the ink on and below the baseline between the whole seconds and the decimals.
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
    # The ink above the feet in connected pieces (8 neighbours), each with the columns it spans.
    nc = 0
    for (r = top; r <= base - 2; r++) for (c = 1; c <= w; c++) {
      if (substr(row[r], c, 1) != "#" || ((r, c) in piece)) continue
      nc++; lo[nc] = c; hi[nc] = c; sp = 1; sr[1] = r; sc[1] = c; piece[r, c] = nc
      while (sp > 0) {
        pr = sr[sp]; pc = sc[sp]; sp--
        for (rr = pr - 1; rr <= pr + 1; rr++) for (cc = pc - 1; cc <= pc + 1; cc++) {
          if (rr < top || rr > base - 2 || cc < 1 || cc > w) continue
          if (substr(row[rr], cc, 1) != "#" || ((rr, cc) in piece)) continue
          piece[rr, cc] = nc; sp++; sr[sp] = rr; sc[sp] = cc
          if (cc < lo[nc]) lo[nc] = cc; if (cc > hi[nc]) hi[nc] = cc
        }
      }
    }
    # Glyphs: pieces that share a column are one glyph (the threshold can break a stroke); neighbouring glyphs may
    # take neighbouring columns without a gap (a 4 before an s), so a gap is not needed between them.
    for (i = 2; i <= nc; i++) for (j = i; j > 1 && lo[j] < lo[j - 1]; j--) {
      t = lo[j]; lo[j] = lo[j - 1]; lo[j - 1] = t; t = hi[j]; hi[j] = hi[j - 1]; hi[j - 1] = t
    }
    n = 0
    for (i = 1; i <= nc; i++) {
      if (n > 0 && lo[i] <= last[n]) { if (hi[i] > last[n]) last[n] = hi[i]; continue }
      n++; first[n] = lo[i]; last[n] = hi[i]
    }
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
