#!/usr/bin/python3
"""Writes tests/fixtures/render/fieldset_boxes.txt: the border box of every
element with an id in tests/fixtures/render/fieldset_boxes.html (fieldsets with
a legend at the start, aligned right, in a right-to-left fieldset, after other
content, with margins and a border of its own, taller and shorter than the top
border, without one, and in shrink-to-fit fieldsets that the legend widens) as
chromium (chromium-headless-shell, through docprobe_chromium.py) lays it out in
a window 800 pixels wide. The page sets the fieldset's margins, padding and
border, as the default sheets differ there.

Lines: id, x, y, width, height; tab-separated, numbers as chromium gives them.

Run from the source root: /usr/bin/python3 tools/golden/fieldset_boxes.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

PAGE = "tests/fixtures/render/fieldset_boxes.html"
OUT = "tests/fixtures/render/fieldset_boxes.txt"


def main():
    with open(OUT, "w") as f:
        for e in probe("boxes", PAGE, width=800, height=600)["elements"]:
            if e["id"]:
                f.write("%s\t%g\t%g\t%g\t%g\n" % (e["id"], e["x"], e["y"], e["w"], e["h"]))


if __name__ == "__main__":
    main()
