#!/usr/bin/python3
"""Writes tests/fixtures/render/vertical_hits.txt: pointer queries over the
vertical boxes of tests/fixtures/render/vertical_boxes.html as chromium answers
them in a window 800 pixels wide and 2000 high (all of the boxes in view). The points lie on the middle of each 20-pixel
line of every box, every 12 pixels down the line; points beside the lines
(the empty side of a wide box) are left out.

Lines: x, y, the id of the element under the point (elementFromPoint), the id
of the parent of the text holding the nearest caret position, its offset in
that text (caretRangeFromPoint), and the caret's left and top; tab-separated.

Run from the source root: /usr/bin/python3 tools/golden/vertical_hits.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

PAGE = "tests/fixtures/render/vertical_boxes.html"
OUT = "tests/fixtures/render/vertical_hits.txt"
BOXES = ("rl", "lr", "rlw", "slr", "srl", "rlp", "slrp")

if __name__ == "__main__":
    boxes = {e["id"]: e for e in probe("boxes", PAGE, width=800, height=600)["elements"] if e["id"] in BOXES}
    points = []
    for b in boxes.values():
        for x in range(int(b["x"]) + 10, int(b["x"] + b["w"]), 20):
            for y in range(int(b["y"]) + 6, int(b["y"] + b["h"]), 12):
                points.append("%d,%d" % (x, y))
    with open(OUT, "w") as f:
        for p in probe("caret", PAGE, width=800, height=2000, props=points)["points"]:
            # Points off the lines (a wide box's empty side) are left out.
            if p["offset"] >= 0 and p["cx"] <= p["x"] < p["cx"] + 20:
                f.write("%d\t%d\t%s\t%s\t%d\t%g\t%g\n" % (p["x"], p["y"], p["top"] or "-", p["node"] or "-", p["offset"],
                                                         p["cx"], p["cy"]))
