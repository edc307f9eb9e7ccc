#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page with everything inside, opened from a file in headless Chromium (through its WebDriver), in German.

    test_chromium.py PAGE.html SHOTS [LINUX_LEFT_PANEL.png]

On a desktop screen the size of the layout (factor 1, mouse and keyboard):
  - the window is painted; its apparatus picture with the empty field is pixel for pixel the Linux program's
    (LINUX_LEFT_PANEL.png, from tests/web/linux_left_panel.sh), when given;
  - Qt's mirror of the controls for screen readers offers itself in German and, switched on, puts the controls'
    German names into the browser's accessibility tree;
  - the voltage follows the keyboard; „Sprühen“ brings drops; „Start“/„Stopp“ give a reading in German form; the
    information pages open and close; „Löschen“ empties the field; „Ende“ during a run ends the program and the
    page says so.
On an iPad's screen (1024 x 704 CSS pixels in landscape, device-pixel ratio 2, touch only):
  - the layout is fitted into the page; a tap sprays; a finger drags the voltage slider and the speed slider;
    turned to portrait, the layout is built again to fit, with sharp lines, and taps still land.

SHOTS gets a screenshot of every stage. Every wait polls for its condition with a generous limit; a failed check
names what it waited for and exits 1.
"""
import io
import math
import os
import re
import sys

from PIL import Image, ImageChops

from pagetools import (CANVAS_RECT, FIELD, LAYOUT, LISTEN, LOESCHEN, SPEED_HANDLE, SPRUEHEN, VOLTAGE_DISPLAY,
                       VOLTAGE_HANDLE, WATCH, chromium, fail, layout_box, mouse_click, poll, press_key, wait_painted)

# Further places in the window's layout (its own pixels at factor 1).
INFO = (929, 123)
ENDE = (929, 163)
PAGE_INFORMATION = (892, 100)
PAGE_INSTRUCTIONS = (892, 148)
PAGE_CONSTANTS = (892, 196)
OVERLAY_CLOSE = (892, 253)
SPEED_SLIDER = (865, 604, 865 + 129, 604 + 37)
LEFT_PANEL = (8, 8, 8 + 740, 8 + 641)  # the apparatus picture with the field


class Page:
    """The program's page in one browser tab, at one screen size."""

    def __init__(self, driver, url, shots, width, height, ratio=1, touch=False):
        self.driver, self.shots, self.ratio, self.touch = driver, shots, ratio, touch
        self.metrics(width, height)
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})
        driver.get(url)
        driver.execute_script(LISTEN)
        self.origin, self.zoom = None, None

    def metrics(self, width, height):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": self.ratio, "mobile": self.touch,
            "screenOrientation": {"type": "landscapePrimary" if width > height else "portraitPrimary",
                                  "angle": 90 if width > height else 0}})

    def screenshot(self, name=None):
        shot = Image.open(io.BytesIO(self.driver.get_screenshot_as_png())).convert("RGB")
        if name:
            shot.save(os.path.join(self.shots, name))
        return shot

    def area(self, box):
        """A rectangle of the layout in screenshot pixels."""
        return layout_box(self.origin, self.zoom, box, self.ratio)

    def crop(self, shot, box):
        return shot.crop(self.area(box))

    def wait_painted(self, limit=120):
        (self.origin, self.zoom, _), seconds = wait_painted(lambda: self.driver.execute_script(CANVAS_RECT),
                                                           self.screenshot, limit, self.ratio, 0.25)
        print(f"window painted {seconds:.1f} s after the page was opened, layout factor {self.zoom}")
        return seconds

    def point(self, at):
        return self.origin[0] + at[0] * self.zoom, self.origin[1] + at[1] * self.zoom

    def click(self, at):
        x, y = self.point(at)
        if self.touch:
            for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
                self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        else:
            mouse_click(self.driver, x, y)

    def drag(self, start, end, steps=12):
        """A finger put on START, moved to END in steps and lifted."""
        (x0, y0), (x1, y1) = self.point(start), self.point(end)
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchStart", "touchPoints": [{"x": x0, "y": y0}]})
        for step in range(1, steps + 1):
            x, y = x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": "touchMove", "touchPoints": [{"x": x, "y": y}]})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def key(self, name, code):
        press_key(self.driver, name, code)

    def spoken(self):
        return self.driver.execute_script("return window.spokenLog")

    def wait_spoken(self, what, pattern, limit=60):
        def heard():
            return next((text for text in self.spoken() if re.search(pattern, text)), None)

        text, seconds = poll(f"the announcement of {what}", limit, heard)
        print(f"heard after {seconds:.1f} s: {text}")
        return text

    def wait_changed(self, what, box, before, limit=60):
        shot, seconds = poll(what, limit, lambda: (lambda s: s if ImageChops.difference(
            self.crop(s, box), before).getbbox() else None)(self.screenshot()))
        print(f"{what} after {seconds:.1f} s")
        return shot

    def wait_ended(self):
        text = "return document.getElementById('message').hidden ? '' : document.getElementById('status').textContent"
        said, seconds = poll("the page saying the program has ended", 60,
                             lambda: "beendet" in self.driver.execute_script(text) and self.driver.execute_script(text))
        print(f"after „Ende“ ({seconds:.1f} s): {said}")
        return said


def desktop(driver, url, shots, reference):
    page = Page(driver, url, shots, *LAYOUT)
    page.wait_painted()
    if page.zoom != 1:
        fail(f"a page the layout's size shows it at factor {page.zoom}, not 1")
    shot = page.screenshot("desktop-start.png")
    if reference:
        linux = Image.open(reference).convert("RGB")
        ours = page.crop(shot, LEFT_PANEL)
        ours.save(os.path.join(shots, "desktop-left-panel.png"))
        differing = ImageChops.difference(ours, linux).convert("L").point(lambda v: 255 if v else 0)
        count = differing.histogram()[255]
        if ours.size != linux.size or count:
            differing.save(os.path.join(shots, "desktop-left-panel-differences.png"))
            fail(f"the apparatus picture with the empty field differs from the Linux program's in {count} pixels")
        print("apparatus picture with the empty field: pixel for pixel the Linux program's")

    # Qt's mirror of the controls for screen readers waits behind a button of its own, which speaks German here.
    find_button = """
        const host = document.querySelector('#screen > div');
        return [...host.shadowRoot.querySelectorAll('button')].find(b => b.innerText === arguments[0]) || null;"""
    button = driver.execute_script(find_button, "Bildschirmleser einschalten")
    if not button:
        fail("no button „Bildschirmleser einschalten“ in the page")
    driver.execute_script("arguments[0].click()", button)
    names = set()

    def mirrored():
        tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})
        names.update(node.get("name", {}).get("value", "") for node in tree["nodes"])
        return {"Sprühen", "Löschen", "Ende", "Info", "Spannung"} <= names

    poll("the controls' German names in the browser's accessibility tree", 60, mirrored)
    print("accessibility tree holds:", ", ".join(sorted(n for n in names if n)[:40]))

    empty = page.crop(shot, FIELD)
    volts = page.crop(shot, VOLTAGE_DISPLAY)
    # The voltage slider takes the keyboard's focus from a click on its handle; a key moves it (and sprays, as every
    # change of the voltage does).
    page.click(VOLTAGE_HANDLE)
    page.key("PageUp", 33)
    page.wait_changed("the voltage display changed by a key", VOLTAGE_DISPLAY, volts)
    page.wait_spoken("the new voltage", r"\d+ V")
    page.click(SPRUEHEN)
    page.wait_changed("drops in the field after „Sprühen“", FIELD, empty).save(os.path.join(shots, "desktop-spray.png"))

    # How many frames the browser drew while the drops moved: printed, not judged (a loaded machine draws fewer).
    driver.set_script_timeout(60)
    rate = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        let frames = 0;
        const started = performance.now();
        const count = (now) => { ++frames; now - started < 2000 ? requestAnimationFrame(count) : done(frames / 2); };
        requestAnimationFrame(count);""")
    print(f"{rate:.0f} frames a second while the drops moved")

    page.click(WATCH)
    page.wait_spoken("the running stopwatch", "Stoppuhr läuft")
    dial = page.crop(page.screenshot(), (880, 320, 980, 420))
    page.wait_changed("the stopwatch's dial moving", (880, 320, 980, 420), dial)
    page.click(WATCH)
    reading = page.wait_spoken("the reading", r"Fallzeit \d+,\d\d Sekunden")
    print("reading in German form:", re.search(r"Fallzeit (\d+,\d\d)", reading).group(1) + "s")
    page.screenshot("desktop-reading.png")

    page.click(INFO)
    page.wait_spoken("the opened overlay", "Infobox geöffnet")
    for place, words, name in ((PAGE_INFORMATION, "Seite Informationen", "information"),
                               (PAGE_INSTRUCTIONS, "Seite Anleitung", "instructions"),
                               (PAGE_CONSTANTS, "Seite Konstanten", "constants")):
        before = page.crop(page.screenshot(), (16, 16, 770, 700))
        page.click(place)
        page.wait_spoken(words, words)
        page.wait_changed(f"the page {words}", (16, 16, 770, 700), before).save(
            os.path.join(shots, f"desktop-page-{name}.png"))
    page.click(OVERLAY_CLOSE)
    page.wait_spoken("the closed overlay", "Infobox geschlossen")

    page.click(LOESCHEN)
    poll("the field empty again after „Löschen“", 60,
         lambda: not ImageChops.difference(page.crop(page.screenshot(), FIELD), empty).getbbox())
    print("field empty again after „Löschen“")
    # „Ende“ while drops move: the run stops after its pass and the program ends.
    page.click(SPRUEHEN)
    page.wait_changed("drops in the field again", FIELD, empty)
    page.click(ENDE)
    page.wait_ended()
    page.screenshot("desktop-ended.png")


def ipad(driver, url, shots):
    # Safari's bars take about 64 of the 768 CSS pixels in landscape.
    page = Page(driver, url, shots, 1024, 704, ratio=2, touch=True)
    page.wait_painted()
    right, bottom = page.point(LAYOUT)
    if not (0.9 < page.zoom < 1 and right <= 1024 and bottom <= 704):
        fail(f"layout not fitted into 1024 x 704: factor {page.zoom}, ends at {right:.0f}, {bottom:.0f}")
    shot = page.screenshot("ipad-landscape.png")
    empty = page.crop(shot, FIELD)
    page.click(SPRUEHEN)
    page.wait_changed("drops in the field after a tap on „Sprühen“", FIELD, empty)
    volts = page.crop(page.screenshot(), VOLTAGE_DISPLAY)
    page.drag(VOLTAGE_HANDLE, (VOLTAGE_HANDLE[0], VOLTAGE_HANDLE[1] - 150))
    page.wait_changed("the voltage display after a finger dragged the slider", VOLTAGE_DISPLAY, volts).save(
        os.path.join(shots, "ipad-dragged.png"))
    speed = page.crop(page.screenshot(), SPEED_SLIDER)
    page.drag(SPEED_HANDLE, (SPEED_HANDLE[0] + 60, SPEED_HANDLE[1]))
    page.wait_changed("the speed slider after a finger dragged it", SPEED_SLIDER, speed)

    # Turned to portrait: the program builds its layout again at the factor that fits, every line sharp.
    page.metrics(768, 960)
    built = page.zoom
    zoom = poll("the layout built again for the rotation", 30,
                lambda: driver.execute_script("return window.oeltropfenZoom") != built and
                driver.execute_script("return window.oeltropfenZoom"))[0]
    if LAYOUT[0] * zoom > 768 + 0.5:
        fail(f"after the rotation the layout is {LAYOUT[0] * zoom:.0f} CSS pixels wide in 768")
    page.zoom = zoom
    # The command panel's right edge is on the screen, grey, once the window has followed; its bevel's left line is
    # white in screen pixels of its own, with the panel's grey right beside it: drawn at this size, not scaled.
    x, y = round((LAYOUT[0] - 20) * zoom * 2), round(100 * zoom * 2)
    _, seconds = poll("the command panel's right edge in view after the rotation", 30,
                      lambda: page.screenshot().getpixel((x, y)) == (0x55, 0x55, 0x55))
    shot = page.screenshot("ipad-portrait.png")
    left = round((page.origin[0] + math.floor(853 * zoom + 0.5)) * 2)
    line = [shot.getpixel((left + d, y)) for d in range(-1, 4)]
    if line[1:3] != [(255, 255, 255)] * 2 or line[3] != (0x55, 0x55, 0x55):
        fail(f"the command panel's left line after the rotation is not sharp: {line}")
    # Taps land where the window shows its buttons.
    page.click(INFO)
    page.wait_spoken("the overlay opened by a tap after the rotation", "Infobox geöffnet")
    print(f"portrait: built again at {zoom}, the layout {LAYOUT[0] * zoom:.0f} CSS pixels wide, "
          f"whole after {seconds:.1f} s, the panel's line sharp")


def main(page, shots, reference=None):
    os.makedirs(shots, exist_ok=True)
    url = "file://" + os.path.abspath(page)
    for scenario in (lambda d: desktop(d, url, shots, reference), lambda d: ipad(d, url, shots)):
        driver = chromium()
        try:
            scenario(driver)
        finally:
            driver.quit()
    print("PASS")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    main(*sys.argv[1:])
