#!/usr/bin/python3
"""Writes tests/fixtures/render/layout_boxes.txt: the border box of every element
with an id in tests/fixtures/render/layout_boxes.html (a page without text:
blocks, margins, box sizings, min and max widths, percentages, relative and
absolute boxes, inline blocks) as chromium (chromium-headless-shell, through
docprobe_chromium.py) lays it out in a window 800 pixels wide.

Lines: id, x, y, width, height; tab-separated, numbers as chromium gives them.

Run from the source root: /usr/bin/python3 tools/golden/layout_boxes.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

PAGE = "tests/fixtures/render/layout_boxes.html"
OUT = "tests/fixtures/render/layout_boxes.txt"


def write_boxes(page, out):
    """Writes the border box of every element with an id of page to out."""
    boxes = probe("boxes", page, width=800, height=600)
    with open(out, "w") as f:
        for e in boxes["elements"]:
            if e["id"]:
                f.write("%s\t%g\t%g\t%g\t%g\n" % (e["id"], e["x"], e["y"], e["w"], e["h"]))


if __name__ == "__main__":
    write_boxes(PAGE, OUT)
