#!/usr/bin/python3
"""Writes tests/fixtures/render/table_columns.txt: the column widths chromium
(chromium-headless-shell, through docprobe_chromium.py) gives the tables of
debian-reference's ch01, ch02 and ch03 (/usr/share/debian-reference, read as HTML
beside their style sheet) and of tests/fixtures/render/table_widths.html, laid out
800 pixels wide:

  col PAGE TABLE COLUMN WIDTH

TABLE counts the shown tables of the page in document order; WIDTH is the border
box width of the cells that span only that column (columns without one are left
out). Run from the source root: /usr/bin/python3 tools/golden/table_columns.py
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

SRC = "/usr/share/debian-reference"
FIXTURE = "tests/fixtures/render/table_widths.html"
OUT = "tests/fixtures/render/table_columns.txt"


def main():
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(os.path.join(SRC, "debian-reference.css"), tmp)
        pages = []
        for page in ("ch01", "ch02", "ch03"):
            path = os.path.join(tmp, page + ".html")
            shutil.copy(os.path.join(SRC, page + ".en.html"), path)
            pages.append((page, path))
        pages.append(("table_widths", FIXTURE))
        for name, path in pages:
            for i, t in enumerate(probe("table", path, width=800)["tables"]):
                for c, w in enumerate(t["widths"]):
                    if w is not None:
                        rows.append("col\t%s\t%d\t%d\t%.2f" % (name, i, c, w))
    with open(OUT, "w") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
