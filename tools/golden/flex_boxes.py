#!/usr/bin/python3
"""Writes tests/fixtures/render/flex_boxes.txt: the border box of every element
with an id in tests/fixtures/render/flex_boxes.html (flex containers: rows,
columns, reverse directions, wrapping, grow, shrink to the minimum, every
justify-content and align-items/align-self value, percentage bases, nested
flex boxes, text items, text straight inside (wrapping and shrinking), inline children made items, flex boxes in vertical writing
modes, the widths inline-flex and shrink-to-fit flex boxes take from their items and a line
that breaks around one) as chromium (chromium-headless-shell, through
docprobe_chromium.py) lays it out in a window 800 pixels wide.

Lines: id, x, y, width, height; tab-separated, numbers as chromium gives them.

Also writes tests/fixtures/render/flex_words.txt: every word of the text straight
inside the containers of class "a" (container id, word, x, y, width, height).

Run from the source root: /usr/bin/python3 tools/golden/flex_boxes.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

PAGE = "tests/fixtures/render/flex_boxes.html"
OUT = "tests/fixtures/render/flex_boxes.txt"
WORDS = "tests/fixtures/render/flex_words.txt"


def main():
    boxes = probe("boxes", PAGE, width=800, height=600)
    with open(OUT, "w") as f:
        for e in boxes["elements"]:
            if e["id"]:
                f.write("%s\t%g\t%g\t%g\t%g\n" % (e["id"], e["x"], e["y"], e["w"], e["h"]))
    with open(WORDS, "w") as f:
        for e in probe("words", PAGE, width=800, height=600, select=".a")["elements"]:
            for w in e["words"]:
                f.write("%s\t%s\t%g\t%g\t%g\t%g\n" % (e["id"], w["word"], w["x"], w["y"], w["w"], w["h"]))


if __name__ == "__main__":
    main()
