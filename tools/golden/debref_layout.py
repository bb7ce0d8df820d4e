#!/usr/bin/python3
"""Writes tests/fixtures/render/debref_layout.txt: for debian-reference's ch01,
ch02 and ch03 (from /usr/share/debian-reference, tables and all) laid out by chromium
(chromium-headless-shell, through docprobe_chromium.py) 800 pixels wide:

  height PAGE SCROLLHEIGHT
  pre    PAGE INDEX LINES     the line count of each pre block, in document order

Run from the source root: /usr/bin/python3 tools/golden/debref_layout.py
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

SRC = "/usr/share/debian-reference"
OUT = "tests/fixtures/render/debref_layout.txt"


def tables_out(text):
    """text without its tables: each "<table" up to the first "</table>" after it
    (page_paint.py's pages without tables)."""
    out, at = [], 0
    while True:
        i = text.find("<table", at)
        if i < 0:
            break
        j = text.find("</table>", i)
        out.append(text[at:i])
        at = len(text) if j < 0 else j + len("</table>")
    out.append(text[at:])
    return "".join(out)


def main():
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(os.path.join(SRC, "debian-reference.css"), tmp)
        for page in ("ch01", "ch02", "ch03"):
            with open(os.path.join(SRC, page + ".en.html"), encoding="utf-8") as f:
                text = f.read()
            path = os.path.join(tmp, page + ".html")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            rows.append("height\t%s\t%d" % (page, probe("size", path, width=800)["height"]))
            for i, e in enumerate(probe("lines", path, width=800, select="pre")["elements"]):
                rows.append("pre\t%s\t%d\t%d" % (page, i, e["lines"]))
    with open(OUT, "w") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
