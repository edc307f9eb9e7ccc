#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page with everything inside, opened from a file in WebKitGTK (the engine of Safari on iPads), driven through
WebKitWebDriver: the page loads, the window is painted, and „Sprühen“ brings drops into the field.

    test_webkit.py PAGE.html SHOTS

Run on an X screen (DISPLAY): WebKitGTK's own headless mode is not used. SHOTS gets webkit-start.png and
webkit-spray.png. Every wait polls for its condition with a generous limit; a failed check exits 1.
"""
import io
import os
import sys

from PIL import Image, ImageChops
from selenium import webdriver

from pagetools import CANVAS_RECT, FIELD, SPRUEHEN, layout_box, poll, wait_painted
from selenium.webdriver.common.actions.action_builder import ActionBuilder

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

def main(page, shots):
    os.makedirs(shots, exist_ok=True)
    options = webdriver.WebKitGTKOptions()
    options.binary_location = MINIBROWSER
    options.add_argument("--automation")
    driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options)
    try:
        run(driver, "file://" + os.path.abspath(page), shots)
    finally:
        driver.quit()
    print("PASS")


def run(driver, url, shots):
    driver.set_window_size(1100, 850)
    driver.get(url)

    def screenshot():
        return Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("RGB")

    # Screenshots are of the page's viewport in CSS pixels times the screen's ratio, 1 on Xvfb.
    (origin, zoom, shot), seconds = wait_painted(lambda: driver.execute_script(CANVAS_RECT), screenshot, 300)
    print(f"window painted {seconds:.1f} s after the page was opened, layout factor {zoom}")
    shot.save(os.path.join(shots, "webkit-start.png"))
    empty = shot.crop(layout_box(origin, zoom, FIELD))
    x, y = origin[0] + SPRUEHEN[0] * zoom, origin[1] + SPRUEHEN[1] * zoom
    actions = ActionBuilder(driver)
    actions.pointer_action.move_to_location(int(x), int(y)).click()
    actions.perform()
    shot, seconds = poll("drops in the field after „Sprühen“", 120, lambda: (lambda s: s if ImageChops.difference(
        s.crop(layout_box(origin, zoom, FIELD)), empty).getbbox() else None)(screenshot()), 0.5)
    print(f"drops in the field {seconds:.1f} s after „Sprühen“")
    shot.save(os.path.join(shots, "webkit-spray.png"))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
