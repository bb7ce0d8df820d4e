#!/usr/bin/python3
"""The peers of selection_bench.cpp on the same 10 MB debian-reference page
(chapters joined, tables taken out, as bigpage.h makes it):

- chromium: getSelection().selectAllChildren(document.body) and toString(),
  timed inside the page with performance.now() (median of 20);
- python: str.lower().find of a word the page does not hold, over the page's
  text nodes as html5lib gives them (median of 5).

  /usr/bin/python3 bench/render/selection_peers.py
"""
import os
import statistics
import sys
import time

import html5lib

sys.path.insert(0, os.path.dirname(__file__))
from doclayout_chromium import tables_out  # noqa: E402
from inpage_timing import median_ms, timing_script  # noqa: E402

DIR = "/usr/share/debian-reference/"
NAMES = ["ch01", "ch02", "ch03", "ch04", "ch05", "ch06", "ch07", "ch08", "ch09", "ch10", "ch11", "ch12", "apa",
         "index", "pr01"]


def read(name):
    with open(DIR + name + ".en.html", encoding="utf-8", errors="surrogateescape") as f:
        return f.read()


def ten_mb_page():
    first = read("ch01")
    page = first[:first.find(">", first.find("<body")) + 1]
    bodies = ""
    for n in NAMES:
        s = read(n)
        b, e = s.find(">", s.find("<body")), s.rfind("</body>")
        if b >= 0 and e > b:
            bodies += s[b + 1:e]
    while bodies and len(page.encode("utf-8", "surrogateescape")) < (10 << 20):
        page += bodies
    return tables_out(page) + "</body></html>\n"


def main():
    page = ten_mb_page()
    script = timing_script("", "getSelection().selectAllChildren(document.body); "
                               "window.vmText = getSelection().toString(); getSelection().removeAllRanges()")
    print("chromium select all + toString: %s ms" % median_ms(page.replace("</body>", script + "</body>"), DIR))
    doc = html5lib.parse(page, namespaceHTMLElements=False)
    nodes = [t for e in doc.iter() for t in (e.text, e.tail) if t]
    times = []
    for _ in range(5):
        t0 = time.perf_counter()
        for t in nodes:
            t.lower().find("zqxjvkw")
        times.append((time.perf_counter() - t0) * 1000)
    print("python str.lower().find over %d text nodes: %.3f ms" % (len(nodes), statistics.median(times)))


if __name__ == "__main__":
    main()
