# SPDX-License-Identifier: GPL-3.0-or-later
# Orca, the screen reader, for a test in its own session: a private home, speech-dispatcher speaking into a null
# audio output, and Orca's debug log as the record of what was spoken. Sourced after a11y_lib.sh and lib.sh;
# orca_start comes after a11y_start_bus.

ORCA_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Starts speech-dispatcher and Orca with a private home and waits until Orca has spoken its start.
orca_start() {
  export HOME="$E2E_TMP/home" XDG_CONFIG_HOME="$E2E_TMP/home/.config" XDG_DATA_HOME="$E2E_TMP/home/.local/share"
  export XDG_CACHE_HOME="$E2E_TMP/home/.cache" LANG=de_DE.UTF-8 LANGUAGE=de LC_ALL=
  mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
  # libao's null driver takes the sound; the dummy module stands in for a voice.
  printf 'default_driver=null\n' >"$HOME/.libao"
  printf 'AudioOutputMethod "libao"\nAddModule "dummy" "sd_dummy" "dummy.conf"\nDefaultModule dummy\n' \
    >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
  speech-dispatcher -s -t 0 >"$E2E_TMP/speechd.log" 2>&1 &
  ORCA_SPEECHD_PID=$!
  ORCA_LOG="$E2E_TMP/orca.log"
  # Orca writes its debug log in blocks to a file, line by line to a terminal: the log is a terminal copied to a
  # file, so each utterance is there as soon as it is spoken. Orca's own shebang names the system's Python.
  /usr/bin/python3 "$ORCA_LIB_DIR/tty_log.py" "$ORCA_LOG" orca --debug-file=@TTY@ >"$E2E_TMP/orca.out" 2>&1 &
  ORCA_PID=$!
  trap 'kill "$ORCA_PID" "$ORCA_SPEECHD_PID" "$A11Y_BUS_PID" 2>/dev/null; e2e_cleanup' EXIT
  ORCA_MARK=0
  orca_wait_spoken "Bildschirmleser an" || { echo "Orca did not start"; tail -n 40 "$E2E_TMP/orca.out"; exit 1; }
}

# Everything Orca has spoken so far, one utterance a line.
orca_spoken() {
  grep -a 'SPEECH OUTPUT:' "$ORCA_LOG" 2>/dev/null | sed "s/^.*SPEECH OUTPUT: '//; s/' *\\[\\?{'established'.*$//"
}

# From now on, orca_wait_spoken looks only at what is spoken after this.
orca_mark() {
  ORCA_MARK=$(orca_spoken | wc -l)
}

# What Orca has spoken since the mark.
orca_since_mark() {
  orca_spoken | tail -n +"$((ORCA_MARK + 1))"
}

orca_heard() { orca_since_mark | grep -E -q -- "$1"; }

# orca_wait_spoken REGEX [SECONDS]: waits until Orca has spoken an utterance matching REGEX since the mark; the
# utterance is in ORCA_HEARD.
orca_wait_spoken() {
  if e2e_poll "${2:-$E2E_PATIENCE}" orca_heard "$1"; then
    ORCA_HEARD=$(orca_since_mark | grep -E -- "$1" | tail -n1)
    return 0
  fi
  ORCA_HEARD=""
  return 1
}

# orca_key KEY... : marks, then presses the keys.
orca_key() {
  orca_mark
  xdotool key "$@"
}
