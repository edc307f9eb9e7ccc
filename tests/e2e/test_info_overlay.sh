#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "Info" opens the overlay without a page; each page button shows its page unscaled at its place; closing restores.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_start_app "$1"
e2e_wait_window
e2e_wait_painted start.png

# Window coordinates: overlay at (8,8); pages at (24,56); group box at (788,56), its buttons 24 px in.

e2e_click 929 123   # "Info"
e2e_wait_pixel open.png 555555 275 327
e2e_expect_pixel open.png 275 327 555555 "overlay over the field of view"
e2e_expect_pixel open.png 29 30 555555 "overlay over the top plate"
e2e_expect_pixel open.png 100 300 555555 "no page yet"
e2e_expect_pixel open.png 929 30 555555 "overlay over the command panel"

# page name, button y, page height
for page in "Informationen 100 641" "Anleitung 148 301" "Konstanten 196 243"; do
  set -- $page
  e2e_click 900 "$2"
  e2e_wait_pixel "$1.png" FFFFFF 24 56
  e2e_expect_light "$1.png" 24 56 "$1 page, top left"
  e2e_expect_light "$1.png" 769 56 "$1 page, top right"
  e2e_expect_light "$1.png" 24 $((56 + $3 - 1)) "$1 page, bottom left"
  e2e_expect_pixel "$1.png" 771 200 555555 "$1 page ends at its width"
  if [ "$3" -lt 641 ]; then
    e2e_expect_pixel "$1.png" 100 $((56 + $3 + 1)) 555555 "$1 page ends at its height"
  fi
done

e2e_click 900 262   # "Infobox schließen"
e2e_wait_pixel closed.png F0F0F0 275 327
e2e_expect_pixel closed.png 275 327 F0F0F0 "field of view again"
e2e_expect_pixel closed.png 29 30 FE4949 "top plate again"
e2e_expect_pixel closed.png 929 382 808080 "dial again"

e2e_close_window
e2e_expect_clean_exit
e2e_finish
