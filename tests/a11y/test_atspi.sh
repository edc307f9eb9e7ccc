#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program, driven through the AT-SPI accessibility bridge under Xvfb: a private session bus with the
# accessibility bus launched in it, the program with Qt's bridge switched on, and atspi_drive working it.
# Usage: test_atspi.sh PROGRAM ATSPI_DRIVE LIB_SH
set -uo pipefail
if [ -z "${OEL_IN_SESSION:-}" ]; then
  OEL_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi
program=$1
drive=$2
source "$3"

e2e_start_x
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_TMP/bus.log" 2>&1 &
bus_pid=$!
trap 'kill "$bus_pid" 2>/dev/null; e2e_cleanup' EXIT
bus_ready() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}
e2e_poll "$E2E_PATIENCE" bus_ready || echo "the accessibility bus did not answer"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_start_app "$program"
e2e_wait_window
e2e_wait_painted start.png || e2e_fail "the field of view was never painted"

if "$drive" "$E2E_PID"; then e2e_pass "driven through the accessibility bridge"; else e2e_fail "atspi_drive"; fi

e2e_expect_clean_exit
e2e_finish
