#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The start-up memcheck test's rule for which reports are ours, held to sample reports in memcheck's own format:
# each sample's loss record or error names whether it is ours.
# Usage: test_memcheck_rule.sh MEMCHECK_OURS_AWK FOLDERS    (FOLDERS: the product's folders, 'runtime|model|...')
set -uo pipefail
rule=$1
folders=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cat >"$log" <<'LOG'
==7== 344 (24 direct, 320 indirect) bytes in 1 blocks are definitely lost in loss record 1 of 8
==7==    at 0x4844F93: operator new(unsigned long) (coregrind/m_replacemalloc/vg_replace_malloc.c:487)
==7==    by 0x55EF068: QGenericUnixServices::QGenericUnixServices() (in /usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.8.2)
==7==    by 0x9D3CE86: QXcbIntegration::QXcbIntegration(QList<QString> const&, int&, char**) (in /usr/lib/x86_64-linux-gnu/libQt6XcbQpa.so.6.8.2)
==7==    by 0x9CD746F: ??? (in /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so)
==7==    by 0x520F507: QGuiApplicationPrivate::createPlatformIntegration() (in /usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.8.2)
==7==    by 0x11CC33: main (app/main.cpp:20)
==7== 
==7== 48 bytes in 1 blocks are definitely lost in loss record 2 of 8
==7==    at 0x4846FA3: operator new(unsigned long) (in /usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so)
==7==    by 0x12B4E0: TForm1::TForm1() (ui/Unit1.cpp:88)
==7==    by 0x11A3F1: main (app/main.cpp:25)
==7== 
==7== 64 bytes in 1 blocks are definitely lost in loss record 3 of 8
==7==    at 0x48417B4: malloc (in /usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so)
==7==    by 0x1204C2: ApparatusPixels() (assets/ApparatusPixels.cpp:31)
==7==    by 0x12B5F3: TForm1::TForm1() (ui/Unit1.cpp:102)
==7==    by 0x11A3F1: main (app/main.cpp:25)
==7== 
==7== 32 bytes in 1 blocks are definitely lost in loss record 4 of 8
==7==    at 0x4846FA3: operator new(unsigned long) (in /usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so)
==7==    by 0x12C010: QtPrivate::QCallableObject<...>::QCallableObject() (qobjectdefs_impl.h:433)
==7==    by 0x12C010: QObject::connect<...>(...) (/usr/include/x86_64-linux-gnu/qt6/QtCore/qobject.h:247)
==7==    by 0x12C010: SetUpApplicationLook() (ui/Application.cpp:40)
==7==    by 0x11A3E9: main (app/main.cpp:23)
==7== 
==7== 24 bytes in 1 blocks are definitely lost in loss record 5 of 8
==7==    at 0x48417B4: malloc (in /usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so)
==7==    by 0x6A2F4C1: FcPatternCreate (in /usr/lib/x86_64-linux-gnu/libfontconfig.so.1.12.0)
==7==    by 0x6A3B9E0: ??? (in /usr/lib/x86_64-linux-gnu/libfontconfig.so.1.12.0)
==7==    by 0x5B3D770: ??? (in /usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.8.2)
==7==    by 0x12C2A8: LayoutFont(int, bool) (ui/Application.cpp:66)
==7==    by 0x12B4E0: TForm1::TForm1() (ui/Unit1.cpp:80)
==7== 
==7== 8 bytes in 1 blocks are definitely lost in loss record 6 of 8
==7==    at 0x4846FA3: operator new(unsigned long) (in /usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so)
==7==    by 0x11A3C0: main (app/main.cpp:18)
==7== 
==7== Conditional jump or move depends on uninitialised value(s)
==7==    at 0x13A1F2: DrawField(QImage&) (field/FieldView.cpp:57)
==7==    by 0x12D004: TForm1::PaintBox1Paint() (ui/Unit1.cpp:310)
==7==    by 0x4F9C2B1: QWidget::event(QEvent*) (in /usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6.8.2)
==7== 
==7== Syscall param writev(vector[...]) points to uninitialised byte(s)
==7==    at 0x5F2A7C4: writev (writev.c:26)
==7==    by 0x6C0E1A2: ??? (in /usr/lib/x86_64-linux-gnu/libxcb.so.1.1.0)
==7==    by 0x6C0E5B3: ??? (in /usr/lib/x86_64-linux-gnu/libxcb.so.1.1.0)
==7==    by 0x6C0E6F1: xcb_flush (in /usr/lib/x86_64-linux-gnu/libxcb.so.1.1.0)
==7==    by 0x61D0A33: ??? (in /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so)
==7==    by 0x5A9B0C2: QWindow::create() (in /usr/lib/x86_64-linux-gnu/libQt6Gui.so.6.8.2)
==7==    by 0x4F9A1D7: QWidget::create(unsigned long long, bool, bool) (in /usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6.8.2)
==7==    by 0x11A410: main (app/main.cpp:27)
==7== 
LOG

failures=0
# check KIND NEAR EXPECTED_COUNT EXPECTED_MARKERS...: the reports counted as ours are exactly those with the markers.
check() {
  local kind=$1 near=$2 count=$3
  shift 3
  local printed got
  printed=$(awk -v kind="$kind" -v near="$near" -v folders="$folders" -f "$rule" "$log" 2>&1 >/dev/null)
  got=$(awk -v kind="$kind" -v near="$near" -v folders="$folders" -f "$rule" "$log" 2>/dev/null)
  if [ "$got" != "$count" ]; then
    echo "FAIL: $kind: $got reports counted as ours, $count expected:"
    echo "$printed"
    failures=$((failures + 1))
    return
  fi
  for marker in "$@"; do
    if ! grep -qF -- "$marker" <<<"$printed"; then
      echo "FAIL: $kind: the report with \"$marker\" is ours but was not counted"
      failures=$((failures + 1))
    fi
  done
  echo "ok:   $kind: $count ours ($*)"
}
# Ours: a new in the window, a malloc in the assets, a slot object allocated in a Qt header inlined into our
# function, a new in main itself. Not ours: Qt's platform integration below main, fontconfig's cache below our font.
check "definitely lost in loss record" 1 4 "loss record 2 of" "loss record 3 of" "loss record 4 of" "loss record 6 of"
# Ours: a jump in our own drawing. Not ours: libxcb's padding, eight frames above main.
check "uninitialised" 6 1 "field/FieldView.cpp:57"
# Without the folders nothing could be ours: the rule refuses to give a count rather than report none.
if counted=$(awk -v kind=uninitialised -v near=6 -f "$rule" "$log" 2>/dev/null) || [ -n "$counted" ]; then
  echo "FAIL: without the product's folders the rule still counted (\"$counted\")"
  failures=$((failures + 1))
else
  echo "ok:   without the product's folders the rule refuses to count"
fi
if [ "$failures" -eq 0 ]; then echo "ok:   the rule tells our reports from the libraries'"; else exit 1; fi
