#!/usr/bin/python3
"""Writes tests/fixtures/render/box_paint.txt and the chromium screenshots beside
it (tests/fixtures/render/paint/<page>-chromium.png): box fixtures painted by
docprobe png beside chromium-headless-shell at 640 x 360, box by box.

The fixture pages (tests/fixtures/render/paint/boxes*.html) lay their boxes on one
grid: 110 x 80 boxes from (10, 10), 122 px apart across and 100 px down. Each box
is judged in its cell (the box grown 6 px left and up, to 122 x 100), so a fault
in one box shows as that box's figure instead of a page share.

A pixel is off when a channel differs by more than 8 % (what
`compare -metric AE -fuzz 8%` counts on opaque pictures); the figure is the share
of the cell's pixels that are off. Boxes where this engine departs from the
browsers on purpose carry the reason in the table; the others must stay under
1 %. The test (tests/render/boxpaint_test.cpp) paints the pages again and checks
each cell against the screenshot kept here.

Lines: page, box id, cell left, top, width, height, share off, reason ("-" for
none); tab-separated.

Run from the source root after building docprobe:
  /usr/bin/python3 tools/golden/box_paint.py [--keep DIR]
"""
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(__file__))
from page_paint import chromium_png, picture_dir  # noqa: E402

FIX = "tests/fixtures/render/paint"
OUT = "tests/fixtures/render/box_paint.txt"
PROBE = "build/bin/docprobe"
WIDTH, HEIGHT = 640, 360
P = "partial pixels along the elliptic edges"
S = "square boxes painted unsmoothed: edges snap to whole pixels when rotated or scaled"
# Box ids row by row, and what the engine does differently where it does.
PAGES = {
    "boxes": [
        [("solid", ""), ("mixed", "mitred sides reach half a pixel past the top and bottom"), ("round", ""), ("ellipse", P), ("dashed", "dash lengths")],
        [("lin", ""), ("lin2", ""), ("shadow", ""), ("blur", "blur length taken as the Gaussian's sigma"),
         ("rshadow", "first box-shadow only")],
        [("outline", "outline stroked inside its offset rectangle"), ("half", ""), ("clip", ""), ("z", "")],
    ],
    "boxes2": [
        [("dotted", "dot spacing"), ("double", "double as a plain line"), ("groove", "groove as a plain line"),
         ("inset", "inset as a plain line"), ("outset", "outset as a plain line")],
        [("corners", ""), ("elliptic", ""), ("radial", ""), ("spread", "no box-shadow spread"), ("inshadow", "")],
        [("rotate", S), ("scale", S), ("wrap", "line boxes of the text layout"),
         ("nested", "opacity multiplied down the tree, not per group"), ("roundclip", P)],
    ],
    "boxes3": [
        [("deg45", ""), ("deg135", ""), ("degm30", ""), ("corner", ""), ("turn", "")],
        [("replin", ""), ("repradial", ""), ("hsl", ""), ("hsla", ""), ("current", "")],
        [("tile", ""), ("after", ""), ("inset", ""), ("insetblur", ""), ("pctshadow", "")],
    ],
    "boxes4": [
        [("scalex", ""), ("matrix", ""), ("uneven", "each side's band cut by straight lines through the corners"),
         ("zero", ""), ("mixed", "each side's band cut by straight lines through the corners")],
        [("circle", ""), ("ellpct", ""), ("efs", ""), ("rep", ""), ("img", "")],
        [("repoff", ""), ("repoff2", ""), ("imgborder", ""), ("twice", ""), ("imgpad", "")],
    ],
    "boxes5": [
        [("clippad", ""), ("clipcontent", ""), ("cliprad", ""), ("origin", ""), ("two", "")],
        [("border", ""), ("sized", ""), ("center", ""), ("repx", ""), ("dots", "")],
        [("cs", ""), ("ccs", ""), ("cc", ""), ("cfs", ""), ("len", "")],
    ],
}


def cells(rows):
    for r, row in enumerate(rows):
        for i, (box, why) in enumerate(row):
            yield box, why, (4 + 122 * i, 4 + 100 * r, 122, 100)


def off_share(ref, ours, cell):
    x, y, w, h = cell
    a = ref[y:y + h, x:x + w].astype(np.int16)
    b = ours[y:y + h, x:x + w].astype(np.int16)
    return float((np.abs(a - b).max(axis=2) > 0.08 * 255).mean())


def main():
    tmp = picture_dir()
    lines = []
    for page, rows in PAGES.items():
        html = "%s/%s.html" % (FIX, page)
        ref_png = "%s/%s-chromium.png" % (FIX, page)
        ours_png = os.path.join(tmp, page + "-ours.png")
        shot = os.path.join(tmp, page + "-chromium.png")
        chromium_png(html, WIDTH, HEIGHT, 0, shot)
        shutil.copy(shot, ref_png)
        subprocess.run([PROBE, "png", "--width", str(WIDTH), "--height", str(HEIGHT), html, ours_png],
                       capture_output=True, check=True)
        ref = np.asarray(Image.open(ref_png).convert("RGB"))
        ours = np.asarray(Image.open(ours_png).convert("RGB"))
        for box, why, cell in cells(rows):
            share = off_share(ref, ours, cell)
            lines.append("%s\t%s\t%d\t%d\t%d\t%d\t%.4f\t%s" % (page, box, *cell, share, why or "-"))
            print("%-7s %-10s %5.2f %%  %s" % (page, box, 100 * share, why))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
