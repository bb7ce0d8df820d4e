#!/usr/bin/python3
"""Writes the border box of every element with an id of two pages, as chromium
lays them out in a window 800 pixels wide (the table of layout_boxes.py):

- tests/fixtures/render/vertical_blocks.txt from vertical_blocks.html: block
  children of vertical-rl, vertical-lr and sideways boxes (margins, padding,
  borders, given widths and heights, blocks nested two deep, a box of automatic
  height; the first word of each in a span);
- tests/fixtures/render/vertical_atomic.txt from vertical_atomic.html: inline
  blocks and an inline svg in the lines of vertical-rl, vertical-lr and sideways-lr
  boxes (thicker and thinner than the text, two of different sizes,
  vertical-align top, bottom and middle, an inline block holding text; the word
  after some in a span).

Run from the source root: /usr/bin/python3 tools/golden/vertical_blocks.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from layout_boxes import write_boxes  # noqa: E402

if __name__ == "__main__":
    for name in ("vertical_blocks", "vertical_atomic"):
        write_boxes("tests/fixtures/render/%s.html" % name, "tests/fixtures/render/%s.txt" % name)
