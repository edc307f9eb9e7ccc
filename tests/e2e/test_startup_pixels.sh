#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start the program, check what a pupil sees at start, close it through the window system.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_start_app "$1"
e2e_wait_window
e2e_wait_painted start.png

e2e_expect_pixel start.png 29 30 FE4949 "top plate, top left of its cover's place"
e2e_expect_pixel start.png 512 48 FE4949 "top plate, bottom right"
e2e_expect_pixel start.png 270 40 FE4949 "top plate, middle"
e2e_expect_pixel start.png 29 608 4949FE "bottom plate, top left"
e2e_expect_pixel start.png 512 625 4949FE "bottom plate, bottom right"
e2e_expect_pixel start.png 275 327 F0F0F0 "field of view, centre"
e2e_expect_pixel start.png 1010 30 3C3C3C "window background right of the panels"
e2e_expect_pixel start.png 400 700 3C3C3C "window background below the picture"
e2e_expect_pixel start.png 760 300 555555 "voltage panel"
e2e_expect_pixel start.png 856 12 555555 "command panel"
e2e_expect_pixel start.png 860 300 414141 "stopwatch panel"
e2e_expect_pixel start.png 929 382 808080 "dial, grey disc"

e2e_close_window
e2e_expect_clean_exit
e2e_finish
