#!/usr/bin/python3
"""Writes tests/fixtures/render/table_rows.txt, as layout_boxes.py writes its
table, from tests/fixtures/render/table_rows.html: tables with separate and
collapsed borders, spacing, row spans taller than their rows, captions and
sections, vertical-align in cells, definite table and row heights (the cells
hold boxes of set sizes; one table holds text), 800 pixels wide.

Run from the source root: /usr/bin/python3 tools/golden/table_rows.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from layout_boxes import write_boxes  # noqa: E402

if __name__ == "__main__":
    write_boxes("tests/fixtures/render/table_rows.html", "tests/fixtures/render/table_rows.txt")
