#!/usr/bin/python3
"""Absolutely positioned boxes by insets and sizes in px and %, in a static body
with margins, in a relative box, with auto insets: the pages under
tests/fixtures/render/absolute/ and chromium's boxes of them in
tests/fixtures/render/absolute_boxes.txt (as root_margins.py writes its table).

Run from the source root: /usr/bin/python3 tools/golden/absolute_boxes.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from root_margins import write  # noqa: E402

DIR = "tests/fixtures/render/absolute"
OUT = "tests/fixtures/render/absolute_boxes.txt"
CSS = "body{margin:8px} div{background:#8ac} .a{position:absolute}"


def box(id_, style):
    return "<div class=a id=%s style='%s'></div>" % (id_, style)


PAGES = {
    # No positioned ancestor: the viewport is the containing block, also for
    # percentages, while the body's first child margin moves the body down.
    "viewport": "<h1 id=h style='height:20px'></h1><p id=p style='height:10px'></p>"
    + box("full", "top:0;height:100%;width:50px")
    + box("corner", "right:0;bottom:0;width:25%;height:10%")
    + box("pct", "left:10%;top:20%;width:30px;height:30px")
    + box("between-x", "left:10px;right:10px;top:50px;height:20px")
    + box("between-y", "top:10px;bottom:10px;left:0;width:10px")
    + box("static", "width:40px;height:10px")
    + box("static-x", "top:5px;width:12px;height:12px"),
    # Content taller than the viewport: bottom insets still measure the viewport.
    "tall": "<div id=t style='height:1000px'></div>" + box("bottom", "bottom:0;left:0;width:20px;height:20px")
    + box("half", "top:50%;left:50%;width:10px;height:10px"),
    # A relative box (margin, border, padding) holds its absolute boxes.
    "relative": "<p id=p style='height:10px'></p>"
    "<div id=r style='position:relative;margin:20px;border:5px solid;padding:10px;width:200px;height:100px'>"
    + box("r-full", "top:0;height:100%;width:20px")
    + box("r-corner", "right:0;bottom:0;width:50%;height:20px")
    + box("r-pct", "left:10%;top:10%;width:10px;height:10px")
    + box("r-static", "width:30px;height:5px")
    + box("r-far", "right:10%;bottom:10%;width:10%;height:10%;margin-top:5%")
    + box("r-between", "left:10%;right:10%;top:0;height:5px")
    + "</div>",
}


def main():
    write({name: ("<!DOCTYPE html>", CSS, body) for name, body in PAGES.items()}, OUT, DIR)


if __name__ == "__main__":
    main()
