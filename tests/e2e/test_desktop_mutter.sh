#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window under GNOME's window manager (mutter, on X11): start maximized, drops move, restore, a move by the user that stays, minimize/restore/
# maximize cycles, a clean close.
source "$(dirname "$0")/one_core.sh"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/tools/experiment.sh"
source "$(dirname "$0")/ui_lib.sh"
source "$(dirname "$0")/desktop_lib.sh"

PROGRAM=$1
e2e_start_xvfb 1920x1080x24
desktop_start_mutter
desktop_x11_checks mutter
kill "$UI_WM_PID" 2>/dev/null
e2e_finish
