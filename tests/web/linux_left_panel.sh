#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# linux_left_panel.sh PROGRAM OUT.png: the Linux program's apparatus picture with the empty field of view as an X
# screen shows it at start, at the layout's own size: what the page's left panel is held against.
source "$(dirname "$0")/../e2e/lib.sh"
out=$2
e2e_start_x
e2e_start_app "$1"
e2e_wait_window
e2e_wait_painted start.png
# The apparatus picture's place in the window (8, 8) and its size.
convert "$E2E_TMP/start.png" -crop "740x641+$((E2E_X + 8))+$((E2E_Y + 8))" +repage "$out"
echo "Linux reference: $out"
