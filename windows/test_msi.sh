#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# test_msi.sh BUILD MSI SHOTS: the installer under Wine's msiexec in the caller's WINEPREFIX and on its X screen: a silent
# install, the program started from its installed place and from both Start-menu entries, a second install of the
# same file, a newer version over it, an older one refused, and a silent uninstall that leaves nothing behind.
build=$1
msi=$2
shots=$3
source "$(dirname "$0")/e2e_lib.sh"
E2E_XVFB_PID=""
drive=$WINEPREFIX/drive_c
installed="$drive/Program Files/Oeltropfen"
version=$(msiinfo export "$msi" Property | awk -F'\t' '$1 == "ProductVersion" {print $2}')

msiexec() { "$wine" msiexec "$@" >>"$E2E_TMP/msiexec.log" 2>&1; }
# The Start-menu entry NAME, wherever Wine put it (per machine or, as Wine does, per user).
menu_entry() {
  find "$drive/ProgramData/Microsoft/Windows/Start Menu" "$drive/users" -name "$1.lnk" 2>/dev/null | head -n1
}
# Installed products with our name, one line each with its version (Wine's uninstaller lists them as Windows'
# control panel does, in the console's code page).
products() {
  local code
  for code in $("$wine" uninstaller --list 2>/dev/null | iconv -f CP850 -t UTF-8 | tr -d '\r' |
    sed -n 's/^\({[-0-9A-F]*}\)|||Öltröpfchenversuch$/\1/p'); do
    echo "$code $("$wine" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code" \
      /v DisplayVersion 2>/dev/null | tr -d '\r' | awk '$1 == "DisplayVersion" {print $3}')"
  done
}
expect() { if eval "$2"; then e2e_pass "$1"; else e2e_fail "$1"; fi; }

# started WHAT COMMAND...: the program's window appears; closed as by the window manager's close button (Wine hands
# that to the program as WM_CLOSE), the program ends. A shortcut is opened through the shell, which does not wait for
# the program: the program's own process is the window's.
started() {
  local what=$1 program
  shift
  e2e_start_app "$@"
  E2E_WID=$(timeout "$E2E_PATIENCE" xdotool search --sync --onlyvisible --name "Öltröpfchenversuch" 2>/dev/null |
    head -n1)
  if [ -z "$E2E_WID" ]; then e2e_fail "$what: no window"; wineserver -k; return; fi
  program=$(xprop -id "$E2E_WID" _NET_WM_PID | sed 's/.*= //')
  e2e_pass "$what: window shown ($(tr '\0' ' ' </proc/"$program"/cmdline 2>/dev/null))"
  import -window root "$shots/msi-$(echo "$what" | tr -c 'a-zA-Z0-9\n' '-').png"
  closed() { ! kill -0 "$program" 2>/dev/null; }
  wmctrl -ic "$E2E_WID"
  if e2e_poll "$E2E_PATIENCE" closed; then e2e_pass "$what: ended when its window was closed"; else
    e2e_fail "$what: still running after its window was closed"
    wineserver -k
  fi
  wait "$E2E_PID"
  E2E_PID=""
}

msiexec /i "$msi" /qn
expect "silent install of $version exits 0" "[ $? -eq 0 ]"
expect "oeltropfen.exe under Program Files" "[ -f '$installed/oeltropfen.exe' ]"
expect "the Qt plugin and the licences beside it" "[ -f '$installed/platforms/qwindows.dll' ] && [ -d '$installed/Lizenzen' ]"
expect "Start-menu entry „Öltröpfchenversuch“" "[ -n \"\$(menu_entry 'Öltröpfchenversuch')\" ]"
expect "Start-menu entry „Öltröpfchenversuch (Beamer)“" "[ -n \"\$(menu_entry 'Öltröpfchenversuch (Beamer)')\" ]"
expect "one installed product" "[ \"\$(products | wc -l)\" -eq 1 ]"

started "from Program Files" "$wine" "C:\\Program Files\\Oeltropfen\\oeltropfen.exe"
started "from the Start menu" "$wine" start /wait /unix "$(menu_entry 'Öltröpfchenversuch')"
started "from the Start menu for the projector" "$wine" start /wait /unix "$(menu_entry 'Öltröpfchenversuch (Beamer)')"

# The same file again: Windows Installer finds the product installed and leaves it as it is.
msiexec /i "$msi" /qn
expect "the same MSI once more exits 0" "[ $? -eq 0 ]"
expect "still one installed product" "[ \"\$(products | wc -l)\" -eq 1 ]"

# A newer version replaces this one; an older one is refused.
work=$E2E_TMP/newer
mkdir -p "$work"
newer_version=$(echo "$version" | awk -F. '{print $1 "." $2 "." $3 + 1}')
bash "$(dirname "$0")/../scripts/windows-package.sh" "$build" "$newer_version" "$work/newer.msi" >/dev/null
msiexec /i "$work/newer.msi" /qn
expect "$newer_version over $version exits 0" "[ $? -eq 0 ]"
expect "one installed product, $newer_version" "[ \"\$(products | wc -l)\" -eq 1 ] && products | grep -q '$newer_version'"
expect "the program still installed" "[ -f '$installed/oeltropfen.exe' ]"
msiexec /i "$msi" /qn
downgrade=$?
expect "$version over $newer_version is refused (status $downgrade)" "[ $downgrade -ne 0 ]"
expect "$newer_version stays installed" "products | grep -q '$newer_version'"

msiexec /x "$work/newer.msi" /qn
expect "silent uninstall exits 0" "[ $? -eq 0 ]"
expect "no installed product" "[ -z \"\$(products)\" ]"
expect "no folder under Program Files" "[ ! -e '$installed' ]"
expect "no Start-menu entries" "[ -z \"\$(menu_entry 'Öltröpfchenversuch')\" ] && [ -z \"\$(menu_entry 'Öltröpfchenversuch (Beamer)')\" ]"
e2e_finish
