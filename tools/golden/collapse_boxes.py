#!/usr/bin/python3
"""Margins collapsing where they meet with negative values, through empty blocks
and beside clearance, and percentage widths of floats and absolute boxes inside
boxes that shrink to fit: the pages under tests/fixtures/render/collapse/ and
chromium's boxes of them in tests/fixtures/render/collapse_boxes.txt (as
root_margins.py writes its table; 400 x 300, text-free).

Run from the source root: /usr/bin/python3 tools/golden/collapse_boxes.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from root_margins import write  # noqa: E402

DIR = "tests/fixtures/render/collapse"
OUT = "tests/fixtures/render/collapse_boxes.txt"
CSS = "body{margin:0} div{background:#8ac}"


def block(id_, style):
    return "<div id=%s style='%s'></div>" % (id_, style)


PAGES = {
    # Siblings: a positive and a negative margin add up; two negative ones give
    # the more negative.
    "negative-siblings": block("a", "height:10px;margin-bottom:30px") + block("b", "height:10px;margin-top:-10px")
    + block("c", "height:10px;margin-bottom:-10px") + block("d", "height:10px;margin-top:30px")
    + block("e", "height:10px;margin-bottom:-10px") + block("f", "height:10px;margin-top:-20px")
    + block("g", "height:10px;margin-bottom:20px") + block("h", "height:10px;margin-top:20px"),
    # Through a parent's top and bottom edges with negative margins.
    "negative-nested": block("a", "height:10px;margin-bottom:25px")
    + "<div id=p>" + block("c", "height:10px;margin-top:-15px") + "</div>"
    + "<div id=q>" + block("l", "height:10px;margin-bottom:-5px") + "</div>"
    + block("n", "height:10px;margin-top:10px")
    + "<div id=r style='margin-top:10px'>" + block("s", "height:10px;margin-top:30px") + "</div>",
    # Margins on both sides of empty blocks collapse with those around them.
    "through-empty": block("a", "height:10px;margin-bottom:10px") + block("e1", "margin:20px 0 5px")
    + block("b", "height:10px;margin-top:15px")
    + block("c", "height:10px;margin-bottom:5px") + block("e2", "margin:8px 0") + block("e3", "margin:30px 0 0")
    + block("d", "height:10px")
    + block("f", "height:10px;margin-bottom:20px") + block("e4", "margin:-10px 0 -30px")
    + block("g", "height:10px;margin-top:10px")
    + block("h", "height:10px;margin-bottom:10px") + block("e5", "padding-top:1px;margin:10px 0")
    + block("i", "height:10px;margin-top:10px")
    + block("j", "height:10px;margin-bottom:-5px") + block("e6", "margin:20px 0 -15px") + block("e7", "margin:-8px 0 12px")
    + block("k", "height:10px;margin-top:3px"),
    # An empty first block: its margins collapse with the next block's, and
    # through the parent's top when nothing keeps them in.
    "empty-first": "<div id=p1 style='border-top:1px solid'>" + block("e1", "margin:12px 0 16px")
    + block("x1", "height:10px;margin-top:5px") + "</div>"
    + block("s", "height:10px;margin-bottom:30px")
    + "<div id=p2>" + block("e2", "margin-top:20px;margin-bottom:-4px") + block("x2", "height:10px;margin-top:8px")
    + "</div>",
    # Clearance: below the float when the margin would leave the box beside it,
    # the margin alone when it reaches past the float already.
    "clearance": block("fl", "float:left;width:50px;height:40px") + block("c1", "clear:left;margin-top:10px;height:10px")
    + block("fr", "float:right;width:50px;height:40px") + block("c2", "clear:right;margin-top:60px;height:10px")
    + block("s", "height:10px;margin-bottom:20px") + block("f2", "float:left;width:30px;height:50px")
    + block("c3", "clear:both;margin-top:5px;height:10px"),
    # Percentage widths whose base was not known when the boxes were built.
    "late-shrink": "<div id=w style='float:left'>" + block("f", "float:left;width:50%;height:10px")
    + block("g", "width:100px;height:20px") + "</div>"
    + "<div id=a style='position:absolute;top:100px;left:0'>" + block("ab", "position:absolute;width:50%;height:10px")
    + block("ac", "width:120px;height:20px") + "</div>"
    + "<div id=ib style='display:inline-block;margin-top:150px'>" + block("ibf", "float:left;width:25%;height:10px")
    + block("ibc", "width:200px;height:20px") + "</div>",
}


def main():
    write({name: ("<!DOCTYPE html>", CSS, body) for name, body in PAGES.items()}, OUT, DIR)


if __name__ == "__main__":
    main()
