#!/usr/bin/python3
"""Scroll sizes of pages whose boxes reach beyond the flow: absolute boxes below,
right of and above-left of the viewport, relative offsets, absolute boxes in
relative and absolute ones, fixed boxes, transforms, boxes that clip (hidden,
auto) and the absolute boxes they do or do not hold. Writes the pages under
tests/fixtures/render/extent/ and chromium's figures (chromium-headless-shell
through docprobe_chromium.py, 400 x 300) to tests/fixtures/render/scroll_extent.txt.

Rows (tab-separated): PAGE ID SCROLLWIDTH SCROLLHEIGHT, ID "document" for the
document's own, then every box with an id whose overflow is not visible.

Run from the source root: /usr/bin/python3 tools/golden/scroll_extent.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

DIR = "tests/fixtures/render/extent"
OUT = "tests/fixtures/render/scroll_extent.txt"
CSS = "body{margin:8px} div{background:#8ac} .a{position:absolute} .r{position:relative}"


def box(cls, style, inner=""):
    return "<div%s style='%s'>%s</div>" % (" class=" + cls if cls else "", style, inner)


FLOW = box("", "height:100px")
PAGES = {
    "below": FLOW + box("a", "top:4000px;left:0;width:20px;height:30px"),
    "right": FLOW + box("a", "left:1000px;top:0;width:50px;height:10px"),
    # What lies left of or above the origin cannot be scrolled to.
    "above-left": FLOW + box("a", "left:-500px;top:-500px;width:100px;height:100px"),
    "negative-insets": FLOW + box("a", "right:-60px;bottom:-40px;width:100px;height:100px"),
    "margin": FLOW + box("a", "top:1000px;left:600px;width:10px;height:10px;margin:0 300px 200px 0"),
    "relative": FLOW + box("r", "top:3000px;left:600px;width:50px;height:20px"),
    "nested": box("r", "margin-top:10px;height:50px",
                  box("a", "top:2000px;left:10px;width:10px;height:10px")
                  + box("a", "top:100px;left:700px;width:10px;height:10px",
                        box("a", "top:3000px;left:0;width:10px;height:10px"))),
    # Fixed boxes stay with the viewport, and so do the boxes inside them.
    "fixed": FLOW + box("", "position:fixed;top:5000px;left:2000px;width:10px;height:10px")
    + box("", "position:fixed;top:0;left:0;width:10px;height:10px", box("a", "top:3000px;width:5px;height:5px")),
    "transform": FLOW + box("", "transform:translate(0,2000px);height:10px")
    + box("", "transform:translateX(800px);width:50px;height:10px"),
    # A fixed height lets taller content overflow; the document still reaches it.
    "overflowing": box("", "height:50px", box("", "height:3000px;width:900px")),
    # A box that clips keeps what it holds, absolute boxes included ...
    "hidden": box("r", "overflow:hidden;width:200px;height:100px' id='h",
                  box("a", "top:3000px;left:500px;width:10px;height:10px")),
    # ... but not an absolute box whose containing block lies outside it.
    "hidden-static": box("", "overflow:hidden;width:200px;height:100px' id='h",
                         box("a", "top:2000px;left:10px;width:10px;height:10px")),
    "auto": box("r", "overflow:auto;width:200px;height:100px' id='s",
                box("", "height:300px") + box("a", "top:500px;left:300px;width:10px;height:10px")),
}


def main():
    os.makedirs(DIR, exist_ok=True)
    with open(OUT, "w") as out:
        for name, body in PAGES.items():
            path = os.path.join(DIR, name + ".html")
            with open(path, "w") as f:
                f.write("<!DOCTYPE html><html><head><style>%s</style></head><body id=body>%s</body></html>\n"
                        % (CSS, body))
            p = probe("scroll", path, width=400, height=300)
            out.write("%s\tdocument\t%d\t%d\n" % (name, p["width"], p["height"]))
            for e in p["elements"]:
                out.write("%s\t%s\t%d\t%d\n" % (name, e["id"], e["w"], e["h"]))


if __name__ == "__main__":
    main()
