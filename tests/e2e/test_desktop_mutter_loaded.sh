#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The screen under GNOME's window manager (mutter, on X11) beside two busy processes: the window restored and moved,
# drops moving and sprayed anew, the field's scale lines switched on and off round after round; the screen must show
# each switch soon after the program's own window does.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/experiment.sh"
source "$(dirname "$0")/ui_lib.sh"
source "$(dirname "$0")/desktop_lib.sh"

PROGRAM=$1
desktop_start_busy_loops 2
e2e_start_xvfb 1920x1080x24
desktop_start_mutter
desktop_x11_line_rounds mutter
kill "$UI_WM_PID" 2>/dev/null
e2e_finish
