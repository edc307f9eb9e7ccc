#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# windows-test.sh BUILD: the Windows build's checks under Wine (wine64) on a private Xvfb screen with openbox:
#   1. every unit, widget and randomised-user test of BUILD (CTest runs each through BUILD/wine-run.sh);
#   2. the program from the unpacked ZIP in a read-only folder (windows/test_program.sh), its screenshots beside
#      the Linux build's when OEL_LINUX_PROGRAM names one (default build/oeltropfen);
#   3. the MSI: silent install, start, uninstall, a second install and an upgrade (windows/test_msi.sh);
#   4. the ZIP's program at Windows' display scaling of 125 % and 150 % (windows/test_scaling.sh, its own screen).
# Each part runs in a Wine prefix of its own under BUILD/wine-*, made afresh. The screen is the first free display
# from OEL_DISPLAY_FIRST (250). CTEST_ARGS narrows the tests (e.g. -E MonkeyRun).
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: windows-test.sh BUILD}" && pwd)
linux_program=${OEL_LINUX_PROGRAM:-$root_dir/build/oeltropfen}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=Oeltropfen-$version-windows-x64
export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
wine=/usr/lib/wine/wine64

xvfb_pid="" wm_pid=""
cleanup() {
  # A persistent server of an interrupted run would outlive it.
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  # Under set -e a failing command here would become the script's status.
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  return 0
}
trap cleanup EXIT
# A screen of 1280 x 1024 as the Linux end-to-end tests use, on the first display number that is free.
display=${OEL_DISPLAY_FIRST:-250}
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$build/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 600); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb on $DISPLAY did not start" >&2; cat "$build/xvfb.log" >&2; exit 1; }
openbox --sm-disable >"$build/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 600); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

status=0
part() {
  local title=$1 began=$SECONDS
  shift
  echo "== $title"
  if "$@"; then echo "== $title: passed ($((SECONDS - began)) s)"; else
    echo "== $title: FAILED ($((SECONDS - began)) s)"
    status=1
  fi
}

fresh_prefix() {
  export WINEPREFIX=$build/wine-$1
  rm -rf "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
  wineserver -w
}

run_tests() {
  fresh_prefix tests
  # Debian's wineserver wrapper passes -p0: the server ends with the last Windows process, so every test would start
  # one anew, and a test starting while the last one's server shuts down may die before main() or on its way out.
  # One server for the whole run instead, with Wine's own services started before the first test. Processes Wine
  # starts on demand later (the desktop) outlive the test that caused them: wine-run.sh keeps them off CTest's pipes.
  wineserver -p
  "$wine" wineboot </dev/null >/dev/null 2>&1
  local result=0
  # shellcheck disable=SC2086 # CTEST_ARGS holds several arguments
  ctest --test-dir "$build" --output-on-failure -j "${JOBS:-2}" ${CTEST_ARGS:-} || result=$?
  wineserver -k
  wineserver -w
  return "$result"
}

run_program() {
  fresh_prefix program
  local folder=$build/zip-test
  chmod -R u+w "$folder" 2>/dev/null || true
  rm -rf "$folder" && mkdir -p "$folder"
  unzip -q "$build/$name.zip" -d "$folder"
  # A school share or a stick may be read-only: the program must not need to write next to itself.
  chmod -R a-w "$folder"
  bash "$root_dir/windows/test_program.sh" "$folder/$name" "$linux_program" "$build/screenshots"
}

run_msi() {
  fresh_prefix msi
  bash "$root_dir/windows/test_msi.sh" "$build" "$build/$name.msi" "$build/screenshots"
}

run_scaling() {
  WINEPREFIX_BASE=$build bash "$root_dir/windows/test_scaling.sh" "$build/zip-test/$name" "$build/screenshots"
}

mkdir -p "$build/screenshots"
part "unit, widget and randomised-user tests under Wine" run_tests
part "the ZIP's program under Wine" run_program
part "the MSI under Wine's msiexec" run_msi
part "the ZIP's program at 125 % and 150 % display scaling" run_scaling
exit "$status"
