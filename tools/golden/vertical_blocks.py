#!/usr/bin/python3
"""Writes tests/fixtures/render/vertical_blocks.txt: the border box of every
element with an id in tests/fixtures/render/vertical_blocks.html (block children
of vertical-rl, vertical-lr and sideways boxes: margins, padding, borders, given
widths and heights, blocks nested two deep, a box of automatic height; the first
word of each in a span) as chromium lays it out in a window 800 pixels wide (the
table of layout_boxes.py).

Run from the source root: /usr/bin/python3 tools/golden/vertical_blocks.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from layout_boxes import write_boxes  # noqa: E402

if __name__ == "__main__":
    write_boxes("tests/fixtures/render/vertical_blocks.html", "tests/fixtures/render/vertical_blocks.txt")
