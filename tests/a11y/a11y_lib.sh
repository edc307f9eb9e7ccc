# SPDX-License-Identifier: GPL-3.0-or-later
# The accessibility bus for a test in its own D-Bus session. Sourced first; a11y_in_session "$@" then runs the
# test again inside a private session (dbus-run-session), and a11y_start_bus comes after e2e_start_x.

# Runs the calling script again inside its own D-Bus session, unless it already is.
a11y_in_session() {
  if [ -z "${OEL_IN_SESSION:-}" ]; then
    OEL_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
  fi
}

a11y_bus_up() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}

# Starts the accessibility bus, waits until it answers, and switches Qt's bridge on for the programs started after.
a11y_start_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_TMP/bus.log" 2>&1 &
  A11Y_BUS_PID=$!
  trap 'kill "$A11Y_BUS_PID" 2>/dev/null; e2e_cleanup' EXIT
  e2e_poll "$E2E_PATIENCE" a11y_bus_up || { echo "no accessibility bus"; cat "$E2E_TMP/bus.log"; exit 1; }
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
