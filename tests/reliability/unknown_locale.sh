#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under a locale that does not exist: it starts, paints and ends cleanly, with nothing on stderr.
source "${OEL_E2E_LIB:?OEL_E2E_LIB names tests/e2e/lib.sh}"

e2e_start_x
LC_ALL=xx_YY.UTF-8 LANG=xx_YY.UTF-8 e2e_start_app "$1"
e2e_wait_window
if e2e_wait_painted start.png; then e2e_pass "window painted"; else e2e_fail "field of view never painted"; fi
e2e_expect_pixel start.png 29 30 FE4949 "top plate"
e2e_close_window
e2e_expect_clean_exit
e2e_finish
