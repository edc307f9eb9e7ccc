# SPDX-License-Identifier: GPL-3.0-or-later
"""What the page's checks and the pace benchmark share: waits, headless Chromium, the program's window in the page."""
import os
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# The window's picture: Qt draws each window into a canvas inside the screen's shadow tree. Its place in the page and
# the layout's factor once the program has told the page, else null.
CANVAS_RECT = """
    const host = document.querySelector('#screen > div');
    const canvas = host && host.shadowRoot && host.shadowRoot.querySelector('canvas.qt-window-content');
    if (!canvas || document.getElementById('screen').hidden || !window.oeltropfenZoom) return null;
    const r = canvas.getBoundingClientRect();
    return r.width > 0 ? [r.left, r.top, window.oeltropfenZoom] : null;"""

# Places in the window's layout, in its own pixels at factor 1: points (x, y) and rectangles (left, top, right, bottom).
LAYOUT = (1006, 713)
SPRUEHEN = (929, 44)
LOESCHEN = (929, 83)
WATCH = (929, 460)  # „Start“, „Stopp“ and „Reset“
VOLTAGE_HANDLE = (801, 459)  # the voltage slider's handle at the start voltage
SPEED_HANDLE = (908, 622)  # the speed slider's handle at the start speed
FIELD = (55, 107, 55 + 440, 107 + 440)  # the field of view
VOLTAGE_DISPLAY = (646, 299, 646 + 49, 299 + 22)
COMMANDS = (853, 8, 853 + 153, 8 + 193)  # grey with black text once the window has been drawn

# Everything the program announces, kept as it arrives in the page's live region.
LISTEN = """
    window.spokenLog = [];
    new MutationObserver(() => window.spokenLog.push(document.getElementById('spoken').textContent))
        .observe(document.getElementById('spoken'), {childList: true, characterData: true, subtree: true});"""


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def poll(what, limit, check, pause=0.25):
    """CHECK's first true value, asked every PAUSE seconds for at most LIMIT seconds, and the seconds it took."""
    started = time.monotonic()
    while time.monotonic() - started < limit:
        value = check()
        if value:
            return value, time.monotonic() - started
        time.sleep(pause)
    fail(f"{what} (waited {limit} s)")


def chromium():
    """Debian's Chromium, headless, in German, through its WebDriver."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--enable-unsafe-swiftshader",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--no-first-run", "--window-size=1100,800", "--hide-scrollbars", "--lang=de-DE"]:
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"intl.accept_languages": "de-DE,de"})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def open_at_layout_size(page, seed):
    """PAGE in headless Chromium on a screen the layout's size (factor 1), spraying the drops of random seed SEED: the
    driver and the window's place in the page once it is there."""
    driver = chromium()
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 1006, "height": 713, "deviceScaleFactor": 1, "mobile": False})
    driver.get("file://" + os.path.abspath(page) + "?seed=" + seed)
    driver.execute_script(LISTEN)
    return driver, poll("the page's window", 120, lambda: driver.execute_script(CANVAS_RECT), 0.5)[0]


def mouse_click(driver, x, y):
    """A click of the left mouse button at X, Y in the page."""
    for kind in ("mousePressed", "mouseReleased"):
        driver.execute_cdp_cmd("Input.dispatchMouseEvent",
                               {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})


def press_key(driver, name, code):
    """A key pressed and let go: its name and its Windows key code."""
    for kind in ("rawKeyDown", "keyUp"):
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": name,
                                                          "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code})


def layout_box(origin, zoom, area, ratio=1):
    """A rectangle of the layout in screenshot pixels: the window at ORIGIN (CSS pixels) built at factor ZOOM, on a
    screen of device-pixel ratio RATIO."""
    return tuple(round((origin[i % 2] + area[i] * zoom) * ratio) for i in range(4))


def wait_painted(canvas_rect, screenshot, limit, ratio=1, pause=0.5):
    """Polls until CANVAS_RECT's answer (canvas_rect()) places the window and a screenshot shows its command panel
    drawn: ((origin, zoom, screenshot), seconds)."""
    def painted():
        found = canvas_rect()
        if not found:
            return None
        origin, zoom = (found[0], found[1]), found[2]
        shot = screenshot()
        drawn = len(shot.crop(layout_box(origin, zoom, COMMANDS, ratio)).getcolors(1 << 16) or []) > 8
        return (origin, zoom, shot) if drawn else None

    return poll("the window painted", limit, painted, pause)
