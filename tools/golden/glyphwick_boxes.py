#!/usr/bin/python3
"""Glyphwick's toolbar and glyph table for the fixture font, as glyphpage writes
the panels' HTML and Styles (the test takes the same pages from the window), and
chromium's boxes of their buttons, text field, cells, glyph names, symbols and
outlines in tests/fixtures/app/glyphwick_boxes.txt.

The panel documents have no doctype. Chromium's copy gets one: in its quirks mode
a line of inline-blocks without text has no strut, which the engine never drops
(the rows would be 82 px apart there, 91 here; the script prints chromium's quirks
figure beside the table). It also gets body{margin:0}: the engine's default sheet
gives the body no margin.

Rows (tab-separated): PAGE KIND N X Y W H, the Nth box of a kind in document
order, numbers as chromium gives them.

Run from the source root after building glyphpage:
  /usr/bin/python3 tools/golden/glyphwick_boxes.py
"""
import os
import sys
import subprocess
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

FONT = "tests/fixtures/app/dejavu-subset.ttf"
OUT = "tests/fixtures/app/glyphwick_boxes.txt"
# Page, panel size, the kinds of boxes compared (a class or a tag).
PAGES = [("toolbar", 1130, 33, [".button", "input"]), ("table", 903, 362, [".glyph", ".glyphname", ".sym", "svg"])]


def chromium_copy(name, doctype, tmp):
    with open(os.path.join(tmp, name + ".css"), encoding="utf-8") as f:
        css = f.read()
    with open(os.path.join(tmp, name + ".html"), encoding="utf-8-sig") as f:
        html = f.read()
    path = os.path.join(tmp, name + "-chromium.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(doctype + "<html><head><style>body{margin:0}" + css + "</style></head><body>" + html + "</body></html>")
    return path


def main():
    with tempfile.TemporaryDirectory() as tmp, open(OUT, "w") as out:
        for name, w, h, kinds in PAGES:
            subprocess.run(["build/bin/glyphpage", FONT, name, os.path.join(tmp, name)], check=True)
            page = chromium_copy(name, "<!DOCTYPE html>", tmp)
            for kind in kinds:
                for n, e in enumerate(probe("boxes", page, width=w, height=h, select=kind)["elements"]):
                    out.write("%s\t%s\t%d\t%g\t%g\t%g\t%g\n" % (name, kind.lstrip("."), n, e["x"], e["y"], e["w"], e["h"]))
        quirks = probe("boxes", chromium_copy("table", "", tmp), width=903, height=362, select=".glyph")["elements"]
        tops = sorted({round(e["y"], 2) for e in quirks})
        print("quirks mode: rows of cells at", tops)


if __name__ == "__main__":
    main()
