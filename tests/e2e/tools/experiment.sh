# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the experiment's end-to-end tests: what a pupil sees of the field of view and the read-outs,
# and the controls a pupil works. Sourced after lib.sh, once e2e_wait_window has set E2E_X and E2E_Y.

# Window positions of the controls (centres) and of the field of view.
FIELD_X=55
FIELD_Y=107
FIELD_SIZE=440
SPRAY_AT="929 44"      # "Sprühen"
CLEAR_AT="929 83"      # "Löschen"
END_AT="929 163"       # "Ende"
WATCH_AT="929 460"     # "Start", "Stopp" and "Reset" share this place
LINES_AT="875 264"     # "mit Linien"
NO_LINES_AT="875 240"  # "ohne Linien"
VOLT_UP_AT="802 582"   # upper arrow: one volt more
VOLT_DOWN_AT="802 614" # lower arrow: one volt less
SPEED_LEFT_AT="868 622" # left end of the speed slider's groove
EDIT2_AT="670 310"     # the voltage display
EDIT6_AT="929 382"     # the fall time, over the dial
EDIT8_AT="933 533"     # "Schwebespannung"
# Rows of the seven scale lines in the field of view, 50 px (10 µm) apart.
SCALE_ROWS="70 120 170 220 270 320 370"

# Screenshot of the field of view alone (440 x 440) into $E2E_TMP/$1.
field_shot() {
  import -window root -crop "${FIELD_SIZE}x${FIELD_SIZE}+$((E2E_X + FIELD_X))+$((E2E_Y + FIELD_Y))" +repage \
    "$E2E_TMP/$1"
}

# Number of pixels of field screenshot $1 inside the field's disc that are darker than FieldGray.
field_dark_count() {
  convert "$E2E_TMP/$1" \( -size 440x440 xc:white -fill black -draw "circle 220,220 220,12" \) \
    -compose lighten -composite -colorspace gray -threshold 93% -negate -format '%[fx:round(mean*w*h)]' info:
}

# The drops in field screenshot $1, one line each: centre column, centre row, width (px). Everything darker than
# FieldGray inside the field's disc counts; wide things (scale lines) are left out.
field_drops() {
  convert "$E2E_TMP/$1" \( -size 440x440 xc:white -fill black -draw "circle 220,220 220,12" \) \
    -compose lighten -composite -colorspace gray -threshold 93% -negate \
    -define connected-components:verbose=true -connected-components 8 null: 2>/dev/null |
    awk '$NF == "gray(255)" { split($2, g, /[x+]/); if (g[1] <= 16 && g[2] <= 16)
           printf "%d %d %d\n", g[3] + (g[1] - 1) / 2, g[4] + (g[2] - 1) / 2, g[1] }'
}

# Centre row of the drop in column $2 of field screenshot $1, or nothing; with several drops in that column, the
# one nearest to row $3 among those $4 pixels high (if given). Reads a strip five pixels wide, in which the scale lines' rows are painted light first, so
# a drop on a line is still found.
drop_row() {
  local draw="" row
  for row in $SCALE_ROWS; do draw="$draw line 0,$row 4,$row"; done
  convert "$E2E_TMP/$1" \( -size 440x440 xc:white -fill black -draw "circle 220,220 220,12" \) \
    -compose lighten -composite -crop "5x440+$(($2 - 2))+0" +repage -fill white -draw "$draw" -colorspace gray \
    -threshold 93% -negate -scale '1x440!' -depth 8 txt:- 2>/dev/null |
    awk -v near="${3:-}" -v size="${4:-}" -F'[,: ]+' '
      NR > 1 { dark = ($0 !~ /gray\(0\)/ && $0 !~ /#000000/) }
      NR > 1 && dark && start == "" { start = $2 }
      NR > 1 && !dark && start != "" { end_run($2 - 1) }
      function end_run(last,   c, d) {
        # A line row painted light may split a drop in two: runs one row apart are joined.
        if (n > 0 && start - stop[n] <= 2) { stop[n] = last } else { n++; first[n] = start; stop[n] = last }
        start = ""
      }
      END {
        if (start != "") end_run(439)
        best = ""
        for (i = 1; i <= n; i++) {
          h = stop[i] - first[i] + 1; if (h > 24 || (size != "" && (h - size > 1 || size - h > 1))) continue
          c = (first[i] + stop[i]) / 2; d = (near == "") ? 0 : (c > near ? c - near : near - c)
          if (best == "" || d < bestd) { best = c; bestd = d }
        }
        if (best != "") printf "%.1f\n", best
      }'
}

# Clicks window position ($1, $2) with mouse button $3 (default 1) $4 times (default once). No --sync: xdotool waits
# for a motion that never comes when the pointer is already there.
pclick() {
  xdotool mousemove $((E2E_X + $1)) $((E2E_Y + $2)) click --repeat "${4:-1}" --delay 2 "${3:-1}"
}

# The text of the edit box at window position ($1, $2), as a pupil copies it: click, select all, copy.
read_edit() {
  local i text=""
  for i in 1 2 3; do
    pclick "$1" "$2"
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.2
    text=$(xclip -o -selection clipboard 2>/dev/null) && [ -n "$text" ] && break
  done
  printf '%s\n' "$text"
}

# Clicks the place "X Y" ($1) $2 times (default once).
click_at() {
  pclick $1 1 "${2:-1}"
}

now() { date +%s.%N; }
