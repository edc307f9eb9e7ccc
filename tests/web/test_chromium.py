#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page with everything inside, opened from a file in headless Chromium (through its WebDriver): the window is
painted, „Sprühen“ brings drops into the field, „Löschen“ empties it again,
„Ende“ ends the program and the page says so.

    test_chromium.py PAGE.html SHOTS

SHOTS gets the screenshots (window.png after start, spray.png with drops, ended.png). Every wait polls for its
condition with a generous limit; a failed check names what it waited for and exits 1.
"""
import io
import os
import sys
import time

from PIL import Image, ImageChops
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# Places in the window's layout (its own pixels at factor 1).
SPRUEHEN = (853 + 27 + 49, 8 + 24 + 12)
LOESCHEN = (853 + 27 + 49, 8 + 63 + 12)
ENDE = (853 + 27 + 49, 8 + 143 + 12)
FIELD = (55, 107, 55 + 440, 107 + 440)  # the field of view


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def poll(what, limit, check):
    started = time.monotonic()
    while time.monotonic() - started < limit:
        value = check()
        if value:
            return value, time.monotonic() - started
        time.sleep(0.25)
    fail(f"{what} (waited {limit} s)")


def main(page, shots):
    os.makedirs(shots, exist_ok=True)
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--enable-unsafe-swiftshader",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--no-first-run", "--window-size=1100,800", "--hide-scrollbars"]:
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        run(driver, "file://" + os.path.abspath(page), shots)
    finally:
        driver.quit()


def run(driver, url, shots):
    driver.get(url)
    # The window's picture: Qt draws each window into a canvas inside the screen's shadow tree.
    canvas_rect = """
        const host = document.querySelector('#screen > div');
        const canvas = host && host.shadowRoot && host.shadowRoot.querySelector('canvas.qt-window-content');
        if (!canvas || document.getElementById('screen').hidden) return null;
        const r = canvas.getBoundingClientRect();
        return r.width > 0 ? [r.left, r.top, r.width, r.height] : null;"""

    def screenshot():
        return Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")

    def painted():
        rect = driver.execute_script(canvas_rect)
        if not rect:
            return None
        shot = screenshot()
        left, top = int(rect[0]), int(rect[1])
        panel = shot.crop((left + 853, top + 8, left + 1006, top + 201))
        # The button panel is grey with black text once the window has been drawn.
        return (left, top) if len(panel.getcolors(4096) or []) > 8 else None

    (origin, seconds) = poll("the window painted", 120, painted)
    print(f"window painted {seconds:.1f} s after the page was opened, at {origin}")
    shot = screenshot()
    shot.save(os.path.join(shots, "window.png"))
    field = (origin[0] + FIELD[0], origin[1] + FIELD[1], origin[0] + FIELD[2], origin[1] + FIELD[3])
    empty = shot.crop(field)

    def click(at):
        x, y = origin[0] + at[0], origin[1] + at[1]
        for kind in ("mousePressed", "mouseReleased"):
            driver.execute_cdp_cmd("Input.dispatchMouseEvent",
                                   {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    click(SPRUEHEN)

    def drops():
        shot = screenshot()
        return shot if ImageChops.difference(shot.crop(field), empty).getbbox() else None

    shot, seconds = poll("drops in the field after „Sprühen“", 60, drops)
    print(f"drops in the field {seconds:.1f} s after „Sprühen“")
    shot.save(os.path.join(shots, "spray.png"))

    # How many frames the browser drew while the drops moved: printed, not judged (a loaded machine draws fewer).
    driver.set_script_timeout(60)
    rate = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        let frames = 0;
        const started = performance.now();
        const count = (now) => { ++frames; now - started < 2000 ? requestAnimationFrame(count) : done(frames / 2); };
        requestAnimationFrame(count);""")
    print(f"{rate:.0f} frames a second while the drops moved")
    click(LOESCHEN)
    poll("the field empty again after „Löschen“", 60,
         lambda: not ImageChops.difference(screenshot().crop(field), empty).getbbox())
    print("field empty again after „Löschen“")

    click(ENDE)
    text = "return document.getElementById('message').hidden ? '' : document.getElementById('status').textContent"
    said, seconds = poll("the page saying the program has ended", 60,
                         lambda: "beendet" in driver.execute_script(text) and driver.execute_script(text))
    print(f"after „Ende“ ({seconds:.1f} s): {said}")
    screenshot().save(os.path.join(shots, "ended.png"))
    print("PASS")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
