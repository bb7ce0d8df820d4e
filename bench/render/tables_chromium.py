#!/usr/bin/python3
"""Chromium's side of BM_TableColumnPasses and BM_TableLayout (tables_bench.cpp):
the same 2,000-row by 12-column table of debian-reference's ch02 words, laid out
1000 and then 800 px wide, each timed inside the page with performance.now()
around a change of the table's width by a pixel and a forced layout (and back,
20 times); prints the median milliseconds of one table layout per width.

  /usr/bin/python3 bench/render/tables_chromium.py
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
from inpage_timing import median_ms, timing_script  # noqa: E402


def script(width):
    return timing_script("const t = document.getElementById('t'); document.body.style.width = '%dpx';" % width,
                         "t.style.width = i %% 2 ? '' : '%dpx'" % (width - 1))


def words():
    with open("/usr/share/debian-reference/ch02.en.html", encoding="utf-8", errors="replace") as f:
        text = re.sub(r"<[^>]*>", " ", f.read())
    return re.findall(r"[A-Za-z0-9.\-]+", text) or ["text"]


def table_page(rows, width):
    w, k = words(), 0
    s = ["<!DOCTYPE html><html><body><table id=t border=1><thead><tr>"]
    s += ["<th>column %d</th>" % c for c in range(12)]
    s.append("</tr></thead>")
    for r in range(rows):
        s.append("<tr>")
        for c in range(12):
            n = (r + c) % 6 + 1
            s.append("<td>" + "".join(w[(k + i) % len(w)] + " " for i in range(n)) + "</td>")
            k += n
        s.append("</tr>")
    s.append("</table>" + script(width) + "</body></html>")
    return "".join(s)


def main():
    for width in (1000, 800):
        ms = median_ms(table_page(2000, width))
        print("chromium table layout, 2000 x 12 at %d px: %s ms" % (width, ms))

if __name__ == "__main__":
    main()
