#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How quickly the page answers while drops move, in headless Chromium: the frames a second the browser draws, and
for a key and a click the time from the input to the first frame that shows its answer.

    responsive.py PAGE.html [TIMES] [x11]

First, with no run going, TIMES (default 20) clicks that switch the scale lines on and off, each made twice as below.
With 5 and with 45 drops in the field (random seed 7): frames a second over 5 s; then TIMES presses of
PageUp and PageDown in turns on the voltage slider (answered by the voltage display) and TIMES clicks that switch the
scale lines on and off (answered by the radio buttons), each made twice: through the browser's input (its DevTools
protocol), and by the page itself at a random moment of a frame. Headless Chromium hands its own input to the page
just before a frame begins, the last moment for that frame; input on a device comes at any moment. An input's time
is the event's own time stamp: for the browser's input the moment it was made, so a wait for the program to give
control back is counted; an event the page makes is stamped when its timer runs, which such a wait holds back. A
frame answers it when the canvas, read after that frame was drawn, differs in the answer's area from before the
input; "frames" counts the frames begun after the input up to that one (1: the next frame). Prints the median and
the largest of each, and how many were answered in the next frame.

With "x11", Chromium runs with a window of its own (kiosk, the layout's size) on a private Xvfb screen instead, and
the browser's input comes from the X server (xdotool), as a desktop's keyboard and mouse give it.
"""
import os
import statistics
import subprocess
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from pagetools import (CANVAS_RECT, LISTEN, SPRUEHEN, VOLTAGE_DISPLAY, VOLTAGE_HANDLE, mouse_click,  # noqa: E402
                       open_at_layout_size, poll, press_key)

WITH_LINES = (876, 264)
WITHOUT_LINES = (876, 240)
RADIO_BUTTONS = (866, 230, 866 + 20, 230 + 44)
SEED = "7"

# Arms one measurement: the answer's area now, then the first key or mouse press's time stamp, then after each frame
# the area again until it differs. The result lands in window.answered.
ARM = """
    const [x, y, w, h] = arguments[0];
    const host = document.querySelector('#screen > div');
    const canvas = host.shadowRoot.querySelector('canvas.qt-window-content');
    const context = canvas.getContext('2d');
    const area = () => context.getImageData(x, y, w, h).data;
    const before = area();
    const differs = () => area().some((v, i) => v !== before[i]);
    const token = {};
    window.armed = token;
    window.answered = null;
    let input = null, frames = 0;
    // Qt takes pointer events (no mouse events follow them) and keys.
    const seen = (event) => { if (input === null) input = event.timeStamp; };
    const kinds = ['keydown', 'pointerdown'];
    for (const kind of kinds) window.addEventListener(kind, seen, {capture: true});
    const frame = (at) => {
        if (window.armed !== token) return;
        if (input !== null && at > input) {
            const count = ++frames;
            const channel = new MessageChannel();
            channel.port1.onmessage = () => {
                if (window.armed === token && window.answered === null && differs()) {
                    window.answered = [at - input, count];
                    for (const kind of kinds) window.removeEventListener(kind, seen, {capture: true});
                }
            };
            channel.port2.postMessage(0);
        }
        if (window.answered === null) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);"""

# The same inputs made by the page: a key at the canvas (Qt hands it to the control with the focus) or a mouse click at
# (x, y) of the layout, from a timer 5 to 22 ms on, so at any moment of a frame.
IN_PAGE = """
    const [kind, n, x, y] = arguments;
    const canvas = document.querySelector('#screen > div').shadowRoot.querySelector('canvas.qt-window-content');
    setTimeout(() => {
        if (kind === 'key') {
            const [key, code] = n % 2 ? ['PageDown', 34] : ['PageUp', 33];
            for (const type of ['keydown', 'keyup']) {
                canvas.dispatchEvent(new KeyboardEvent(type, {key, code: key, keyCode: code, which: code,
                                                              bubbles: true, composed: true}));
            }
        } else {
            const r = canvas.getBoundingClientRect();
            for (const [type, buttons] of [['pointermove', 0], ['pointerdown', 1], ['pointerup', 0]]) {
                canvas.dispatchEvent(new PointerEvent(type, {pointerId: 1, pointerType: 'mouse', isPrimary: true,
                    button: 0, buttons, clientX: r.left + x, clientY: r.top + y, bubbles: true, composed: true,
                    cancelable: true}));
            }
        }
    }, 5 + Math.random() * 17);"""

FRAME_RATE = """
    const done = arguments[arguments.length - 1];
    let frames = 0;
    const started = performance.now();
    const count = (now) => { ++frames; now - started < 5000 ? requestAnimationFrame(count) : done(frames / 5); };
    requestAnimationFrame(count);"""


class Page:
    def __init__(self, page):
        self.driver, rect = open_at_layout_size(page, SEED)
        self.check(rect)

    def check(self, rect):
        if rect[2] != 1:
            sys.exit(f"the page shows the layout at factor {rect[2]}, not 1")
        self.driver.set_script_timeout(60)

    def point(self, at):
        """Brings the pointer to AT ahead of a click there (through the DevTools protocol, the click carries it)."""

    def mouse(self, at):
        mouse_click(self.driver, *at)

    def key(self, name, code):
        press_key(self.driver, name, code)

    def close(self):
        self.driver.quit()

    def in_page(self, kind, n, at=(0, 0)):
        self.driver.execute_script(IN_PAGE, kind, n, *at)

    def answer(self, area, give_input, at=None):
        """Milliseconds and frames from GIVE_INPUT's event to the first frame that changed AREA (a click at AT)."""
        left, top, right, bottom = area
        if at is not None:
            self.point(at)
            # Two frames on, the move has surely reached the page.
            self.driver.execute_async_script(
                "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));")
        self.driver.execute_script(ARM, [left, top, right - left, bottom - top])
        give_input()
        return poll("the input's answer on the canvas", 30, lambda: self.driver.execute_script(
            "return window.answered"), 0.05)[0]


class X11Page(Page):
    """The page in Chromium's own window on a private Xvfb screen, its input from the X server."""

    def __init__(self, page):
        display = 270
        while os.path.exists(f"/tmp/.X11-unix/X{display}"):
            display += 1
        self.env = dict(os.environ, DISPLAY=f":{display}")
        self.xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1006x713x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        poll("the Xvfb screen", 30, lambda: subprocess.run(["xdpyinfo"], env=self.env,
                                                           capture_output=True).returncode == 0, 0.1)
        # A window manager, which gives the kiosk window the whole screen.
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--kiosk", "--window-position=0,0", "--window-size=1006,713", "--no-sandbox",
                         "--enable-unsafe-swiftshader", "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--no-first-run", "--hide-scrollbars", "--lang=de-DE"]:
            options.add_argument(argument)
        # Without the bar that says the browser is being driven, which would take the top of the window.
        options.add_experimental_option("excludeSwitches", ["enable-automation"])
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.get("file://" + os.path.abspath(page) + "?seed=" + SEED)
        self.driver.execute_script(LISTEN)
        rect = poll("the page's window", 120, lambda: self.driver.execute_script(CANVAS_RECT), 0.5)[0]
        self.origin = rect[:2]
        self.check(rect)

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, check=True)

    def point(self, at):
        # A pointer moved along with the click would hold the click back: Chromium hands moves to the page with the
        # next frame, and the click after them. A hand moves the mouse to a button before it clicks.
        self.xdotool("mousemove", str(round(self.origin[0] + at[0])), str(round(self.origin[1] + at[1])))

    def mouse(self, at):
        self.point(at)
        self.xdotool("click", "1")

    def key(self, name, code):
        self.xdotool("key", {"PageUp": "Prior", "PageDown": "Next"}[name])

    def close(self):
        self.driver.quit()
        self.wm.kill()
        self.xvfb.kill()


def report(what, answers):
    ms = [a[0] for a in answers]
    frames = [a[1] for a in answers]
    print(f"| {what} | {len(answers)} | {statistics.median(ms):.1f} | {max(ms):.1f} | "
          f"{frames.count(1)} | {statistics.median(frames):.0f} | {max(frames)} |", flush=True)


def main(page, times=20, mode=""):
    times = int(times)
    browser = X11Page(page) if mode == "x11" else Page(page)
    rows = []
    try:
        # No run going first: Qt's own event loop takes the clicks (a key would move the voltage and spray).
        idle = [browser.answer(RADIO_BUTTONS, lambda n=n: browser.mouse(WITH_LINES if n % 2 == 0 else WITHOUT_LINES),
                               WITH_LINES if n % 2 == 0 else WITHOUT_LINES) for n in range(times)]
        page_idle = [browser.answer(RADIO_BUTTONS, lambda n=n: browser.in_page(
            "click", n, WITH_LINES if n % 2 == 0 else WITHOUT_LINES)) for n in range(times)]
        sprayed = 0
        for drops in (5, 45):
            while sprayed < drops:
                browser.mouse(SPRUEHEN)
                sprayed += 5
            browser.mouse(VOLTAGE_HANDLE)  # the voltage slider takes the keyboard's focus
            rate = browser.driver.execute_async_script(FRAME_RATE)
            # Up and down in turns, so that the voltage never reaches an end of the slider.
            keys = [browser.answer(VOLTAGE_DISPLAY, lambda n=n: browser.key(*(("PageUp", 33) if n % 2 == 0 else
                                                                                ("PageDown", 34)))) for n in range(times)]
            page_keys = [browser.answer(VOLTAGE_DISPLAY, lambda n=n: browser.in_page("key", n)) for n in range(times)]
            # The clicks move the keyboard's focus to the radio buttons.
            clicks = [browser.answer(RADIO_BUTTONS, lambda n=n: browser.mouse(WITH_LINES if n % 2 == 0 else
                                                                             WITHOUT_LINES),
                                     WITH_LINES if n % 2 == 0 else WITHOUT_LINES) for n in range(times)]
            page_clicks = [browser.answer(RADIO_BUTTONS, lambda n=n: browser.in_page(
                "click", n, WITH_LINES if n % 2 == 0 else WITHOUT_LINES)) for n in range(times)]
            rows.append((drops, rate, keys, clicks, page_keys, page_clicks))
    finally:
        browser.close()
    print("\n| input | count | ms, median | ms, largest | in the next frame | frames, median | frames, largest |")
    print("|---|---|---|---|---|---|---|")
    report("click, no run, browser's input", idle)
    report("click, no run, made by the page", page_idle)
    for drops, rate, keys, clicks, page_keys, page_clicks in rows:
        report(f"key, {drops} drops, browser's input", keys)
        report(f"click, {drops} drops, browser's input", clicks)
        report(f"key, {drops} drops, made by the page", page_keys)
        report(f"click, {drops} drops, made by the page", page_clicks)
    for drops, rate, *_ in rows:
        print(f"frames a second with {drops} drops: {rate:.1f}")

if __name__ == "__main__":
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__)
    main(*sys.argv[1:])
