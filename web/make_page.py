#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the browser build's pages from the page template and the linked program.

    make_page.py single PAGE.html QTLOADER.js PROGRAM.js PROGRAM.wasm OUT.html
        one page with everything inside: the scripts inline, the code as base64; it opens from a file and loads
        nothing
    make_page.py server PAGE.html OUT.html
        the page for a web server, which loads qtloader.js and oeltropfen.js beside it (and they the .wasm)
"""
import base64
import sys

PLACEHOLDER = "<!--loader-->"


def inline_script(text):
    # An inline script ends at the first "</script" in it, wherever that stands; inside a string or a regular
    # expression "<\/script" means the same.
    return "<script>\n" + text.replace("</script", "<\\/script") + "\n</script>"


def main(argv):
    if len(argv) == 7 and argv[1] == "single":
        page, loader, program, wasm, out = argv[2:]
        with open(wasm, "rb") as f:
            code = base64.b64encode(f.read()).decode("ascii")
        parts = [
            inline_script(open(loader, encoding="utf-8").read()),
            inline_script(open(program, encoding="utf-8").read()),
            '<script type="application/octet-stream" id="wasm">' + code + "</script>",
        ]
    elif len(argv) == 4 and argv[1] == "server":
        page, out = argv[2:]
        parts = ['<script src="qtloader.js"></script>', '<script src="oeltropfen.js"></script>']
    else:
        sys.exit(__doc__)
    template = open(page, encoding="utf-8").read()
    if template.count(PLACEHOLDER) != 1:
        sys.exit(f"{page}: expected one {PLACEHOLDER}")
    with open(out, "w", encoding="utf-8") as f:
        f.write(template.replace(PLACEHOLDER, "\n".join(parts)))


if __name__ == "__main__":
    main(sys.argv)
