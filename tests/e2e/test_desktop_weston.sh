#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window on Wayland, under weston with Qt's Wayland plugin and Qt's own title bar: start maximized, drops move,
# restore, a move by the user that stays, minimize/restore/maximize cycles without a protocol error, a clean close.
source "$(dirname "$0")/one_core.sh"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/experiment.sh"
source "$(dirname "$0")/ui_lib.sh"
source "$(dirname "$0")/desktop_lib.sh"

PROGRAM=$1
e2e_start_xvfb 1920x1080x24
desktop_start_weston
# A weston that does not follow the pointer cannot be driven: the test says so and is skipped, not failed.
if ! wl_pointer_follows; then
  echo "SKIP: weston's pointer does not follow the X pointer on this machine (its X11 back end handles input late)"
  kill "$UI_WM_PID" 2>/dev/null
  exit 77
fi
desktop_wayland_checks weston
kill "$UI_WM_PID" 2>/dev/null
e2e_finish
