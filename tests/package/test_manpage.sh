#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page renders without a warning from man and groff, and has the sections a reader looks for.
# Usage: test_manpage.sh MANPAGE
set -uo pipefail
page=$1
failures=0
warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
if [ -z "$warnings" ]; then echo "ok:   man --warnings prints nothing"; else echo "FAIL: man warns:"; echo "$warnings"; failures=1; fi
text=$(LC_ALL=C.UTF-8 MANWIDTH=100 man -E UTF-8 -l "$page" 2>/dev/null)
for section in NAME ÜBERSICHT BESCHREIBUNG TASTATUR DATEIEN UMGEBUNG 'SIEHE AUCH'; do
  if grep -qx "$section" <<<"$text"; then echo "ok:   section $section"; else echo "FAIL: no section $section"; failures=1; fi
done
# Umlauts must come through as such, not as mojibake or escapes left over.
if grep -q 'Öltröpfchenversuchs' <<<"$text"; then echo "ok:   umlauts rendered"; else echo "FAIL: umlauts garbled"; failures=1; fi
# The command line's options, the enlarged start among them, have their section.
if grep -qx OPTIONEN <<<"$text" && grep -q -- '--zoom=fit' <<<"$text" && grep -q -- '--zoom=FAKTOR' <<<"$text"; then
  echo "ok:   options documented"
else
  echo "FAIL: no section OPTIONEN with --zoom"; failures=1
fi
[ "$failures" -eq 0 ]
