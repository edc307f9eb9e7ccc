#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs a command with a terminal in place of its log file and copies what it writes there into LOG as it comes.
A Python program such as Orca writes a file that is a terminal line by line instead of in blocks, so a test can
follow the log while the program runs.
Usage: tty_log.py LOG COMMAND [ARG...]   (@TTY@ in an argument is replaced by the terminal's path)"""
import os
import pty
import select
import signal
import subprocess
import sys
import tty

master, slave = pty.openpty()
tty.setraw(slave)
command = [arg.replace("@TTY@", os.ttyname(slave)) for arg in sys.argv[2:]]
child = subprocess.Popen(command)
signal.signal(signal.SIGTERM, lambda *_: child.terminate())
with open(sys.argv[1], "ab", buffering=0) as log:
    while True:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            log.write(os.read(master, 65536))
        elif child.poll() is not None:
            break
sys.exit(child.returncode)
