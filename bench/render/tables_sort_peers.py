#!/usr/bin/python3
"""The peers of BM_SortTable and BM_TableAsCSV (tables_bench.cpp), on the same
10,000-row by 8-column table of debian-reference's ch02 words: chromium sorting
the body rows by the second column's text in a script (a collator's compare
of keys read once, rows appended again in order, the direction flipped each run) with the forced
layout after it, timed inside the page (median of 20); and python's csv writer
(tab-separated, every field quoted) over the cell texts bs4 read, timed over the
writing only (median of 20). Run it in the same session as the benchmark.

  /usr/bin/python3 bench/render/tables_sort_peers.py
"""
import csv
import io
import os
import statistics
import sys
import time

import bs4

sys.path.insert(0, os.path.dirname(__file__))
from inpage_timing import median_ms, timing_script  # noqa: E402
from tables_chromium import words  # noqa: E402

ROWS, COLS = 10000, 8


def table(rows, cols):
    """The markup of TablePage in tables_bench.cpp."""
    w, k = words(), 0
    s = ["<table id=t border=1><thead><tr>"]
    s += ["<th>column %d</th>" % c for c in range(cols)]
    s.append("</tr></thead>")
    for r in range(rows):
        s.append("<tr>")
        for c in range(cols):
            n = (r + c) % 6 + 1
            s.append("<td>" + "".join(w[(k + i) % len(w)] + " " for i in range(n)) + "</td>")
            k += n
        s.append("</tr>")
    s.append("</table>")
    return "".join(s)


# Each row's key is read once before the sort, as the engine's sort does.
SORT = timing_script(
    "const body = document.getElementById('t').tBodies[0]; const coll = new Intl.Collator();"
    "const rows = Array.from(body.rows, r => [r.cells[1].textContent, r]); document.body.style.width = '1000px';",
    "rows.sort((a, b) => (i % 2 ? -1 : 1) * coll.compare(a[0], b[0]));"
    "for (const r of rows) body.appendChild(r[1])")


def csv_ms(markup):
    soup = bs4.BeautifulSoup(markup, "html5lib")
    cells = [[c.get_text().rstrip() for c in tr.find_all(["td", "th"])] for tr in soup.find("table").find_all("tr")]
    times = []
    for _ in range(20):
        t0 = time.perf_counter()
        out = io.StringIO()
        csv.writer(out, delimiter="\t", quoting=csv.QUOTE_ALL, lineterminator="\r\n").writerows(cells)
        out.getvalue()
        times.append((time.perf_counter() - t0) * 1000)
    return statistics.median(times)


def main():
    markup = table(ROWS, COLS)
    print("chromium sort by script and layout, %d x %d: %s ms" %
          (ROWS, COLS, median_ms("<!DOCTYPE html><html><body>" + markup + SORT + "</body></html>")))
    print("python csv writer over bs4 cells, %d x %d: %.1f ms" % (ROWS, COLS, csv_ms(markup)))


if __name__ == "__main__":
    main()
