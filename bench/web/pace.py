#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The pace of the drops, simulated seconds per real second, in the page (headless Chromium) and in the Linux
program (on its own Xvfb screen), side by side on this machine, taken in turns.

    pace.py PAGE.html PROGRAM [ROUNDS]

For each case (the start speed and the highest, with 5 and with 45 drops) both programs are sprayed to the number
of drops, their stopwatch runs for about WATCH seconds of real time, and its reading over the real time between
„Start“ and „Stopp“ is the pace. Each round takes every case in both, the two programs alternating; the table gives
the median of the rounds and the page's pace over the Linux program's. Both show the layout at its own size and
spray the same drops (random seed 7), so that their numbers of drops, on which the pace depends, go alike.
"""
import io
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from pagetools import (LOESCHEN, SPEED_HANDLE, SPRUEHEN, WATCH, mouse_click, open_at_layout_size, poll,  # noqa: E402
                       press_key)

FALL_TIME = (929, 382)  # the reading, over the dial
WATCH_SECONDS = 3.0
SEED = "7"
CASES = [("Startgeschwindigkeit", 5), ("Startgeschwindigkeit", 45), ("höchste", 5), ("höchste", 45)]


def seconds_of(text):
    found = re.search(r"(\d+)[.,](\d+)", text or "")
    return float(f"{found.group(1)}.{found.group(2)}") if found else None


class Linux:
    def __init__(self, program):
        self.folder = tempfile.mkdtemp()
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                                      "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        self.env = dict(os.environ, DISPLAY=":" + os.read(read, 16).decode().strip(), QT_QPA_PLATFORM="xcb",
                        XDG_RUNTIME_DIR=self.folder, LANG="C.UTF-8", OELTROPFEN_SEED=SEED)
        self.program = subprocess.Popen([program], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = poll("the Linux window", 60, lambda: self.run("xdotool", "search", "--onlyvisible", "--pid",
                                                                 str(self.program.pid)).split())[0][0]
        geometry = self.run("xdotool", "getwindowgeometry", "--shell", window)
        self.x = int(re.search(r"X=(\d+)", geometry).group(1))
        self.y = int(re.search(r"Y=(\d+)", geometry).group(1))
        poll("the Linux window painted", 60, lambda: self.pixel(275, 327) == (0xF0, 0xF0, 0xF0), 0.25)

    def run(self, *command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True).stdout

    def pixel(self, x, y):
        shot = subprocess.run(["import", "-window", "root", "png:-"], env=self.env, capture_output=True).stdout
        return Image.open(io.BytesIO(shot)).convert("RGB").getpixel((self.x + x, self.y + y)) if shot else None

    def click(self, at):
        self.run("xdotool", "mousemove", str(self.x + at[0]), str(self.y + at[1]), "click", "1")

    def key(self, name):
        self.run("xdotool", "key", name)

    def reading(self):
        self.click(FALL_TIME)
        self.run("xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c")
        return poll("the reading copied", 10, lambda: seconds_of(self.run("xclip", "-o", "-selection", "clipboard")),
                    0.1)[0]

    def forget(self):
        pass

    def close(self):
        self.program.kill()
        self.xvfb.kill()


class Browser:
    def __init__(self, page):
        self.driver, rect = open_at_layout_size(page, SEED)
        self.x, self.y = rect[0], rect[1]
        poll("the page painted", 60, lambda: self.pixel(275, 327) == (0xF0, 0xF0, 0xF0), 0.25)

    def pixel(self, x, y):
        shot = Image.open(io.BytesIO(self.driver.get_screenshot_as_png())).convert("RGB")
        return shot.getpixel((round(self.x + x), round(self.y + y)))

    def click(self, at):
        mouse_click(self.driver, self.x + at[0], self.y + at[1])

    def key(self, name):
        press_key(self.driver, name, {"End": 35}[name])

    def forget(self):
        self.driver.execute_script("window.spokenLog = []")

    def reading(self):
        # The reading as the program tells it to a screen reader: the fall time's text.
        def told():
            texts = self.driver.execute_script("const l = window.spokenLog; window.spokenLog = []; return l")
            return next((seconds_of(t) for t in texts if t.startswith("Fallzeit")), None)

        # The narration leaves a reading out now and then when other words are due: that round is not counted.
        started = time.monotonic()
        while time.monotonic() - started < 15:
            reading = told()
            if reading is not None:
                return reading
            time.sleep(0.1)
        return None

    def close(self):
        self.driver.quit()


def measure(app, drops):
    """Sprays DROPS drops, times the stopwatch for about WATCH_SECONDS and gives the pace; empties the field again."""
    for _ in range(drops // 5):
        app.click(SPRUEHEN)
    app.click(WATCH)
    started = time.monotonic()
    time.sleep(WATCH_SECONDS)  # a measured interval, not a wait for a condition
    app.forget()
    app.click(WATCH)
    elapsed = time.monotonic() - started
    reading = app.reading()
    app.click(WATCH)  # „Reset“
    app.click(LOESCHEN)
    return reading / elapsed if reading is not None else None


def main(page, program, rounds=3):
    linux, browser = Linux(program), Browser(page)
    results = {(case, who): [] for case in CASES for who in ("page", "linux")}
    try:
        for speed in ("Startgeschwindigkeit", "höchste"):
            if speed == "höchste":
                for app in (linux, browser):
                    app.click(SPEED_HANDLE)
                    app.key("End")
            for round_ in range(int(rounds)):
                for drops in (5, 45):
                    for who, app in (("page", browser), ("linux", linux)) if round_ % 2 else (
                            ("linux", linux), ("page", browser)):
                        pace = measure(app, drops)
                        if pace is None:
                            print(f"round {round_ + 1}, {speed}, {drops} drops, {who}: no reading", flush=True)
                            continue
                        results[((speed, drops), who)].append(pace)
                        print(f"round {round_ + 1}, {speed}, {drops} drops, {who}: {pace:.4f} s/s", flush=True)
    finally:
        linux.close()
        browser.close()
    print("\n| speed | drops | Linux (s/s) | page (s/s) | page / Linux |")
    print("|---|---|---|---|---|")
    for case in CASES:
        mine, theirs = statistics.median(results[(case, "page")]), statistics.median(results[(case, "linux")])
        print(f"| {case[0]} | {case[1]} | {theirs:.4f} | {mine:.4f} | {mine / theirs:.2f} |")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    main(*sys.argv[1:])
