#!/usr/bin/python3
"""Writes the pages under tests/fixtures/render/roots/ (margins at the top and
bottom of the body and the html element, with and without a DOCTYPE) and, from
chromium (chromium-headless-shell, through docprobe_chromium.py, 400 px wide),
the golden table tests/fixtures/render/root_margins.txt that LayoutGolden reads.

Rows (tab-separated): PAGE ID X Y W H, the border box of every element with an
id, numbers as chromium gives them.

Run from the source root: /usr/bin/python3 tools/golden/root_margins.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

DIR = "tests/fixtures/render/roots"
OUT = "tests/fixtures/render/root_margins.txt"
STD = "<!DOCTYPE html>"
BLOCKS = "<h1 id=a style='height:20px'></h1><p id=b style='height:10px'></p>"
PAGES = {
    # The first child's margin collapses through the body.
    "body-margin": (STD, "body{margin:8px}", BLOCKS),
    # ... and through a wrapper inside it, taking the largest of the three.
    "nested": (STD, "body{margin:8px}", "<div id=w><div id=v style='margin-top:30px'>" + BLOCKS + "</div></div>"),
    # The root's own margin never collapses with the body's.
    "html-margin": (STD, "html{margin-top:10px}body{margin:8px}", BLOCKS),
    # Padding or a border on the body keeps the child's margin inside it.
    "body-padding": (STD, "body{margin:8px;padding-top:1px}", BLOCKS),
    "body-border": (STD, "body{margin:8px;border-top:2px solid}", BLOCKS),
    # A negative first margin pulls the body up with it.
    "negative": (STD, "body{margin:8px}", "<div id=a style='margin-top:-20px;height:10px'></div>"),
    # An empty first block lets the margins through it collapse too.
    "empty-first": (STD, "body{margin:8px}", "<div id=e style='margin:12px 0 16px'></div>" + BLOCKS),
    # Bottom margins after the last child (the body fills the html element here).
    "bottom": (STD, "body{margin:8px}", BLOCKS + "<div id=c style='height:5px;margin-bottom:40px'></div>"),
    # Without a DOCTYPE a paragraph at the body's top loses its margin.
    "quirks-p": ("", "body{margin:8px}", "<p id=b style='height:10px'></p><p id=c style='height:10px'></p>"),
    "quirks-h1": ("", "body{margin:8px}", BLOCKS),
}


def write(pages, out_path, pages_dir, width=400, height=300):
    """Writes each page (name: (doctype, css, body)) and the boxes chromium gives
    every element with an id."""
    os.makedirs(pages_dir, exist_ok=True)
    with open(out_path, "w") as out:
        for name, (doctype, css, body) in pages.items():
            path = os.path.join(pages_dir, name + ".html")
            with open(path, "w") as f:
                f.write("%s<html><head><style>%s</style></head><body id=body>%s</body></html>\n" % (doctype, css, body))
            for e in probe("boxes", path, width=width, height=height)["elements"]:
                if e["id"]:
                    out.write("%s\t%s\t%g\t%g\t%g\t%g\n" % (name, e["id"], e["x"], e["y"], e["w"], e["h"]))


def main():
    write(PAGES, OUT, DIR)


if __name__ == "__main__":
    main()
