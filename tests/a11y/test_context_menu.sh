#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The edit fields' context menu speaks German under any locale: Qt's own texts come from its German translations.
# The menu is opened with the right mouse button, as a pupil opens it, and read through the AT-SPI bridge.
# Usage: test_context_menu.sh PROGRAM ATSPI_MENU LIB_SH
set -uo pipefail
source "$(dirname "$0")/a11y_lib.sh"
a11y_in_session "$@"
program=$1
menu=$2
source "$3"

e2e_start_x
a11y_start_bus

listening() { grep -q '^ready$' "$E2E_TMP/menu"; }

for locale in C en_US.UTF-8 de_DE.UTF-8; do
  LANG=$locale LC_ALL= LANGUAGE= e2e_start_app "$program"
  e2e_wait_window
  e2e_wait_painted "start-$locale.png" || e2e_fail "$locale: the field of view was never painted"
  # The reader is a test tool: under the sanitizers, what libatspi keeps until its exit is not the program's leak.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$menu" "$E2E_PID" >"$E2E_TMP/menu" 2>"$E2E_TMP/menu.err" &
  reader=$!
  e2e_poll "$E2E_PATIENCE" listening || e2e_fail "$locale: the menu reader does not listen"
  # Right click into the voltage display, then the arrow key down into the menu, which moves the focus onto its
  # first entry; the reader then lists the menu's entries.
  xdotool mousemove $((E2E_X + 670)) $((E2E_Y + 310)) click 3
  menu_read() { ! kill -0 "$reader" 2>/dev/null || { xdotool key Down; false; }; }
  if e2e_poll "$E2E_PATIENCE" menu_read && wait "$reader"; then
    sed -i '/^ready$/d' "$E2E_TMP/menu"
    # An entry's name is its text, a tab and its shortcut.
    cut -f1 "$E2E_TMP/menu" >"$E2E_TMP/entries"
    items=$(tr '\n\t' '| ' <"$E2E_TMP/menu")
    for wanted in "Rückgängig" "Wiederherstellen" "Ausschneiden" "Kopieren" "Einfügen" "Löschen" "Alles auswählen"; do
      if grep -qx "$wanted" "$E2E_TMP/entries"; then e2e_pass "$locale: \"$wanted\" in the menu"; else e2e_fail "$locale: no \"$wanted\" in $items"; fi
    done
    if grep -qiE '^(undo|redo|cut|copy|paste|delete|select all)$' "$E2E_TMP/entries"; then e2e_fail "$locale: English entries in $items"; fi
    if grep -q $'\tStrg+C$' "$E2E_TMP/menu"; then e2e_pass "$locale: German shortcut names (Strg+C)"; else e2e_fail "$locale: shortcuts in $items"; fi
  else
    e2e_fail "$locale: no context menu on the accessibility bus: $(head -c 2000 "$E2E_TMP/menu.err")"
    kill "$reader" 2>/dev/null
  fi
  xdotool key Escape
  e2e_close_window
  e2e_expect_clean_exit
done
e2e_finish
