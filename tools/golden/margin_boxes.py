#!/usr/bin/python3
"""Percentage margins and paddings (always of the containing block's width),
auto margins of absolutely positioned boxes, and fixed boxes against the
viewport: the pages under tests/fixtures/render/margins/ and chromium's boxes
of them in tests/fixtures/render/margin_boxes.txt (as root_margins.py writes
its table; 400 x 300, text-free).

Run from the source root: /usr/bin/python3 tools/golden/margin_boxes.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from root_margins import write  # noqa: E402

DIR = "tests/fixtures/render/margins"
OUT = "tests/fixtures/render/margin_boxes.txt"
STD = "<!DOCTYPE html>"
CSS = "body{margin:0} div{background:#8ac}"


def block(id_, style, inner=""):
    return "<div id=%s style='%s'>%s</div>" % (id_, style, inner)


def absolute(id_, style):
    return block(id_, "position:absolute;" + style)


PAGES = {
    # Every side's percentage is of the containing block's width, also the
    # vertical ones; a padded container gives its content width.
    "percent": block("c", "width:300px",
                     block("m", "margin:10% 0 0 10%;height:10px")
                     + block("p", "padding:5% 0 0 10%", block("pc", "height:10px"))
                     + block("mr", "margin:0 20% 5% 0;height:10px")
                     + block("after", "height:10px")
                     + block("pr", "padding:0 10% 10% 0", block("prc", "height:10px")))
    + block("c2", "width:200px;padding:0 50px",
            block("n", "margin-left:25%;padding-top:10%;height:10px")
            + block("fl", "float:left;width:40px;height:10px;margin:5% 0 0 15%")),
    # Auto margins share what the insets leave, on both axes; a negative share
    # leaves the start margin at 0.
    "auto": block("r", "position:relative;width:400px;height:200px",
                  absolute("x", "left:0;right:0;width:120px;height:10px;margin:0 auto")
                  + absolute("y", "top:0;bottom:0;height:50px;width:10px;margin:auto 0")
                  + absolute("xy", "top:0;right:0;bottom:0;left:0;width:100px;height:100px;margin:auto")
                  + absolute("l", "left:0;right:0;width:100px;height:10px;margin-left:auto;margin-right:20px")
                  + absolute("rt", "left:0;right:0;width:100px;height:10px;margin-left:30px;margin-right:auto")
                  + absolute("pct", "left:10%;right:10%;width:50%;height:10px;margin:0 auto")
                  + absolute("wide", "left:0;right:0;width:500px;height:10px;margin:0 auto")
                  + absolute("pad", "left:0;right:0;width:100px;padding:0 10px;border:5px solid;height:10px;margin:0 auto")
                  + absolute("b", "top:0;bottom:0;height:40px;width:10px;margin-top:auto;margin-bottom:10px")
                  + absolute("pm", "top:0;left:0;width:10px;height:10px;margin:10% 0 0 5%")),
    # Fixed boxes sit against the viewport, not the page nor a positioned box.
    "fixed": block("tall", "height:900px")
    + absolute("abs", "bottom:0;left:0;width:20px;height:20px")
    + block("f", "position:fixed;bottom:0;left:0;width:50px;height:30px")
    + block("rel", "position:relative;margin:40px;height:50px",
            block("fr", "position:fixed;top:10px;right:0;width:30px;height:10px"))
    + block("fh", "position:fixed;top:50%;left:50%;width:10%;height:10%"),
}


def main():
    write({name: (STD, CSS, body) for name, body in PAGES.items()}, OUT, DIR)


if __name__ == "__main__":
    main()
