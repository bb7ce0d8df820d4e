#!/usr/bin/python3
"""Margins between blocks and line heights the way long documents use them: an
empty anchor before a block, an empty block between paragraphs, a line height in
em inherited by headings, nested definition lists, the headings' default margins.
Writes the pages under tests/fixtures/render/flow/ and chromium's boxes of them in
tests/fixtures/render/flow_margins.txt (as root_margins.py writes its table).

Run from the source root: /usr/bin/python3 tools/golden/flow_margins.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from root_margins import write  # noqa: E402

STD = "<!DOCTYPE html>"
PAGES = {
    # The paragraph's margin still collapses through its parents.
    "empty-anchor": (STD, "body{margin:0}", "<p id=p0 style='margin:0;height:10px'></p>"
                     "<div id=d><div id=n>\n  <a id=x></a>\n  <p id=p style='height:10px'></p>\n</div></div>"),
    # Margins on both sides of an empty block collapse into one, also out of a
    # parent whose last child it is.
    "empty-block": (STD, "body{margin:0}", "<p id=a style='height:10px'></p>\n<div id=n style='margin:0 30px'>\n \n</div>\n"
                    "<p id=b style='height:10px'></p><p id=c style='height:10px;margin-bottom:5px'></p>"
                    "<div id=m style='margin-top:24px'></div><p id=e style='height:10px'></p>"
                    "<div id=w><p id=f style='height:10px'></p><div id=z>\n</div></div><p id=g style='height:10px'></p>"),
    # A line height in em is fixed where it is declared.
    "em-line-height": (STD, "body{margin:0;line-height:1.2em}", "<h3 id=h>Title</h3><p id=p style='font-size:32px'>x</p>"),
    # Lists in lists lose their vertical margins, definition lists included.
    "nested-lists": (STD, "body{margin:0} dt{height:10px} li{height:20px} ul{list-style:none}",
                     "<dl id=a><dt id=t></dt><dd id=dd><dl id=b><dt></dt><dd><dl id=c><dt></dt></dl></dd></dl></dd></dl>"
                     "<ul id=u><li><dl id=e><dt></dt></dl></li></ul><dl id=f><dd><ul id=g><li></li></ul></dd></dl>"),
    # Text-free: the margins are the headings' own font sizes in em.
    "headings": (STD, "body{margin:0} h1,h2,h3,h4,h5,h6{height:10px}",
                 "".join("<h%d id=h%d></h%d>" % (i, i, i) for i in range(1, 7))),
}


def main():
    write(PAGES, "tests/fixtures/render/flow_margins.txt", "tests/fixtures/render/flow")


if __name__ == "__main__":
    main()
