#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the words of the information pages, as a screen reader reads them, from the pages' HTML sources:
assets/pages/NAME.txt beside NAME.jpg, one paragraph, formula, list item or table row a line; formulas in words.
With --check it only compares and exits 1 when a text differs from its source."""
import html.parser
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGES = ("information", "instructions", "constants")
# Elements that stand on a line of their own.
BLOCKS = {"p", "li", "h1", "tr", "div"}
SPOKEN = {
    "·": " mal ", "=": " gleich ", "⇒": " daraus folgt ", "−": " minus ", "/": " pro ",
    "ρ": "rho", "η": "eta", "π": "pi",
}


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.children = tag, dict(attrs), parent, []


class Tree(html.parser.HTMLParser):
    VOID = {"meta", "link", "mspace", "br"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("root", {}, None)
        self.at = self.root

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs, self.at)
        self.at.children.append(node)
        if tag not in self.VOID:
            self.at = node

    def handle_endtag(self, tag):
        node = self.at
        while node is not None and node.tag != tag:
            node = node.parent
        if node is not None:
            self.at = node.parent

    def handle_data(self, data):
        self.at.children.append(data)


def words(text):
    return "".join(SPOKEN.get(c, c) for c in text)


def math(node):
    """A formula in words: fractions, roots, powers and indices spelled out."""
    if isinstance(node, str):
        return words(node.strip())
    parts = [math(c) for c in node.children if not (isinstance(c, str) and not c.strip())]
    if node.tag == "mfrac":
        return f"{parts[0]} durch {parts[1]}" if all(" " not in p for p in parts) else \
            f"Bruch, Zähler {parts[0]}, Nenner {parts[1]}, Ende Bruch"
    if node.tag == "msqrt":
        inner = " ".join(parts)
        return f"Wurzel aus {inner}" if " " not in inner else f"Wurzel aus {inner}, Ende Wurzel"
    if node.tag == "msup":
        return f"{parts[0]} hoch {parts[1]}"
    if node.tag == "msub":
        return f"{parts[0]} {parts[1]}"
    if node.tag == "mspace":
        return " "
    return " ".join(parts)


def text(node, lines, line):
    """Walks the tree; line collects the words of the block being read."""
    if isinstance(node, str):
        line.append(node)
        return
    if node.tag in ("head", "style", "defs"):
        return
    if node.tag == "svg":
        # A sketch reads as its label.
        if node.attrs.get("aria-label"):
            lines.append(node.attrs["aria-label"])
        return
    if node.tag == "math":
        spoken = math(node)
        if node.attrs.get("display") == "block":
            flush(lines, line)
            lines.append(spoken)
        else:
            line.append(spoken)
        return
    block = node.tag in BLOCKS
    if block:
        flush(lines, line)
    for child in node.children:
        text(child, lines, line)
    if node.tag == "td":
        line.append(" ")
    if block:
        flush(lines, line)


def flush(lines, line):
    joined = re.sub(r"\s+", " ", "".join(line)).strip()
    joined = re.sub(r" ([:.,;])", r"\1", joined)
    if joined and joined != "•":
        lines.append(joined.lstrip("• "))
    line.clear()


def page_text(name):
    tree = Tree()
    tree.feed((ROOT / "assets/pages/src" / f"{name}.html").read_text(encoding="utf-8"))
    lines = []
    text(tree.root, lines, [])
    return "\n".join(re.sub(r"\s+", " ", l).strip() for l in lines) + "\n"


def main():
    check = "--check" in sys.argv[1:]
    differ = False
    for name in PAGES:
        wanted = page_text(name)
        target = ROOT / "assets/pages" / f"{name}.txt"
        if check:
            if not target.exists() or target.read_text(encoding="utf-8") != wanted:
                print(f"{target} differs from its source; run {sys.argv[0]}")
                differ = True
        else:
            target.write_text(wanted, encoding="utf-8")
            print(target)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
