#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page with everything inside, opened from a file in headless Firefox (Debian's ESR), driven through the
browser's own WebDriver BiDi endpoint (Debian has no geckodriver), in German: the window is painted, „Sprühen“
brings drops into the field, and „Start“/„Stopp“ give a reading in German form.

    test_firefox.py PAGE.html SHOTS

SHOTS gets firefox-start.png and firefox-reading.png. Every wait polls for its condition with a generous limit; a
failed check names what it waited for and exits 1.
"""
import base64
import io
import json
import os
import re
import subprocess
import sys
import tempfile

import websocket
from PIL import Image, ImageChops

from pagetools import CANVAS_RECT, FIELD, LAYOUT, LISTEN, SPRUEHEN, WATCH, fail, layout_box, poll, wait_painted

# Besides the remote agent's own settings for automation: German first, and nothing asked of the network.
PREFERENCES = {
    "intl.accept_languages": "de-DE, de",
    "browser.shell.checkDefaultBrowser": False,
    "app.update.disabledForTesting": True,
    "datareporting.policy.dataSubmissionEnabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
}


class Firefox:
    def __init__(self):
        self.profile = tempfile.mkdtemp()
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in PREFERENCES.items():
                prefs.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        # Port 0: the browser takes a free one and says which on its error output.
        self.process = subprocess.Popen(["firefox-esr", "--headless", "--remote-debugging-port", "0", "--profile",
                                         self.profile, "-no-remote"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        address = None
        for line in self.process.stderr:
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
            if found:
                address = found.group(1)
                break
        if not address:
            fail("Firefox did not open its WebDriver BiDi endpoint")
        # The rest of its output is read away so that the browser never blocks on it.
        self.drain = subprocess.Popen(["cat"], stdin=self.process.stderr, stdout=subprocess.DEVNULL)
        self.socket = websocket.create_connection(address + "/session", suppress_origin=True, timeout=120)
        self.serial = 0
        self.call("session.new", capabilities={})
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]

    def call(self, method, **params):
        self.serial += 1
        self.socket.send(json.dumps({"id": self.serial, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.serial:
                if message.get("type") == "error":
                    fail(f"{method}: {message.get('error')}: {message.get('message')}")
                return message["result"]

    def evaluate(self, body):
        """BODY, a function body as the WebDriver scripts are, run in the page: its value as JSON, decoded."""
        result = self.call("script.evaluate", expression=f"JSON.stringify((() => {{ {body} }})())",
                           target={"context": self.context}, awaitPromise=False)["result"]
        return json.loads(result["value"]) if result.get("type") == "string" else None

    def screenshot(self):
        data = self.call("browsingContext.captureScreenshot", context=self.context)["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    def click(self, x, y):
        self.call("input.performActions", context=self.context, actions=[{"type": "pointer", "id": "mouse", "actions": [
            {"type": "pointerMove", "x": round(x), "y": round(y)}, {"type": "pointerDown", "button": 0},
            {"type": "pointerUp", "button": 0}]}])

    def quit(self):
        self.socket.close()
        self.process.kill()
        self.process.wait()
        self.drain.wait()


def run(browser, url, shots):
    browser.call("browsingContext.setViewport", context=browser.context,
                 viewport={"width": LAYOUT[0], "height": LAYOUT[1]})
    browser.call("browsingContext.navigate", context=browser.context, url=url, wait="complete")

    (origin, zoom, shot), seconds = wait_painted(lambda: browser.evaluate(CANVAS_RECT), browser.screenshot, 300)
    print(f"window painted {seconds:.1f} s after the page was opened, layout factor {zoom}")
    shot.save(os.path.join(shots, "firefox-start.png"))
    browser.evaluate(LISTEN)
    empty = shot.crop(layout_box(origin, zoom, FIELD))

    def at(place):
        return origin[0] + place[0] * zoom, origin[1] + place[1] * zoom

    browser.click(*at(SPRUEHEN))
    _, seconds = poll("drops in the field after „Sprühen“", 120, lambda: ImageChops.difference(
        browser.screenshot().crop(layout_box(origin, zoom, FIELD)), empty).getbbox(), 0.5)
    print(f"drops in the field {seconds:.1f} s after „Sprühen“")

    browser.click(*at(WATCH))
    poll("the running stopwatch announced", 60, lambda: any(
        "Stoppuhr läuft" in text for text in browser.evaluate("return window.spokenLog")), 0.25)
    browser.click(*at(WATCH))
    reading, _ = poll("the reading announced", 60, lambda: next((text for text in browser.evaluate(
        "return window.spokenLog") if re.search(r"Fallzeit \d+,\d\d Sekunden", text)), None), 0.25)
    print("reading in German form:", re.search(r"Fallzeit (\d+,\d\d)", reading).group(1) + "s")
    browser.screenshot().save(os.path.join(shots, "firefox-reading.png"))


def main(page, shots):
    os.makedirs(shots, exist_ok=True)
    browser = Firefox()
    try:
        run(browser, "file://" + os.path.abspath(page), shots)
    finally:
        browser.quit()
    print("PASS")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
