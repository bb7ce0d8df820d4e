#!/usr/bin/python3
"""Writes tests/fixtures/images/img_boxes.html (img elements showing a 200 x 100
PNG, a 40 x 20 SVG and a missing picture, sized by width and height attributes,
CSS sizes, min and max sizes, percentages, padding and borders) and
tests/fixtures/images/img_boxes.txt: each img's border box size as chromium
(chromium-headless-shell, through docprobe_chromium.py) lays the page out in a
window 800 pixels wide.

Lines: id, width, height; tab-separated, numbers as chromium gives them.

Run from the source root: /usr/bin/python3 tools/golden/img_boxes.py
"""
import base64
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

PAGE = "tests/fixtures/images/img_boxes.html"
OUT = "tests/fixtures/images/img_boxes.txt"


def png(w, h, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PNG = "data:image/png;base64," + base64.b64encode(png(200, 100, (40, 120, 200))).decode()
SVG = "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='40' height='20'%3E%3C/svg%3E"

# id, src, attributes, style
CASES = [
    ("plain", PNG, "", ""),
    ("attr_w", PNG, "width=50", ""),
    ("attr_h", PNG, "height=30", ""),
    ("attr_wh", PNG, "width=50 height=30", ""),
    ("css_w", PNG, "", "width:50px"),
    ("css_h", PNG, "", "height:30px"),
    ("css_wh", PNG, "", "width:50px;height:30px"),
    ("css_over_attr", PNG, "width=50", "width:80px"),
    ("attr_w_css_h", PNG, "width=50", "height:40px"),
    ("max_w", PNG, "", "max-width:100px"),
    ("max_h", PNG, "", "max-height:20px"),
    ("w_max_w", PNG, "", "width:300px;max-width:100px"),
    ("min_w", PNG, "", "min-width:400px"),
    ("pct_w", PNG, "", "width:50%"),
    ("boxed", PNG, "", "width:50px;padding:5px;border:2px solid black"),
    ("block", PNG, "", "display:block;height:25px"),
    ("svg", SVG, "", ""),
    ("svg_w", SVG, "", "width:80px"),
    ("broken", "missing.png", "", ""),
    ("broken_wh", "missing.png", "width=50 height=30", ""),
    ("broken_css", "missing.png", "", "width:60px;height:20px"),
]


def main():
    imgs = "\n".join('<div style="width:300px"><img id=%s src="%s"%s%s></div>' %
                     (i, src, " " + attrs if attrs else "", ' style="%s"' % style if style else "")
                     for i, src, attrs, style in CASES)
    with open(PAGE, "w") as f:
        f.write("<!DOCTYPE html>\n<html><body style=\"margin:0\">\n%s\n</body></html>\n" % imgs)
    boxes = probe("boxes", PAGE, width=800, height=600, select="img")
    with open(OUT, "w") as f:
        for e in boxes["elements"]:
            f.write("%s\t%g\t%g\n" % (e["id"], e["w"], e["h"]))


if __name__ == "__main__":
    main()
