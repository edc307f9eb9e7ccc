#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program, driven through the AT-SPI accessibility bridge under Xvfb: a private session bus with the
# accessibility bus launched in it, the program with Qt's bridge switched on, and atspi_drive working it.
# Usage: test_atspi.sh PROGRAM ATSPI_DRIVE LIB_SH
set -uo pipefail
source "$(dirname "$0")/a11y_lib.sh"
a11y_in_session "$@"
program=$1
drive=$2
source "$3"

e2e_start_x
a11y_start_bus
e2e_start_app "$program"
e2e_wait_window
e2e_wait_painted start.png || e2e_fail "the field of view was never painted"

if "$drive" "$E2E_PID"; then e2e_pass "driven through the accessibility bridge"; else e2e_fail "atspi_drive"; fi

e2e_expect_clean_exit
e2e_finish
