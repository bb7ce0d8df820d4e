#!/usr/bin/python3
"""Writes tests/fixtures/svg/foreign_words.txt: the words of the paragraph inside
the foreignObject of tests/fixtures/svg/foreign.html (an svg with a viewBox of
one unit per pixel) as chromium (chromium-headless-shell, through
docprobe_chromium.py) lays the page out 400 pixels wide.

Lines: word, x, y of its client rectangle in the page; tab-separated.

Run from the source root: /usr/bin/python3 tools/golden/svg_foreign_chromium.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

PAGE = "tests/fixtures/svg/foreign.html"
OUT = "tests/fixtures/svg/foreign_words.txt"

result = probe("words", PAGE, width=400, height=300, select="#p")
with open(OUT, "w") as f:
    for e in result["elements"]:
        for w in e["words"]:
            f.write("%s\t%.2f\t%.2f\n" % (w["word"], w["x"], w["y"]))
