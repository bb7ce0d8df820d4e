#!/usr/bin/python3
"""Chromium's side of BM_FlexRowAndColumnResize (flex_bench.cpp): the same page (a
wrapping flex row of 2,000 text items and a flex column of 500) laid out at
800 px, then timed inside the page with performance.now() around a width change
to 600 px and a forced layout (and back, 20 times); prints the median
milliseconds of one relayout.

  /usr/bin/python3 bench/render/flex_chromium.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from inpage_timing import median_ms, timing_script  # noqa: E402


def flex_page(row_items, column_items):
    s = ("<!DOCTYPE html><html><head><style>body{margin:0;font:14px 'DejaVu Sans'}"
         ".r{display:flex;flex-wrap:wrap}.c{display:flex;flex-direction:column}"
         ".r>div{flex:1 1 auto;padding:2px}.c>div{padding:2px}</style></head><body><div class=r>")
    s += "".join("<div>item %d</div>" % i for i in range(row_items))
    s += "</div><div class=c>"
    s += "".join("<div>entry %d of the column</div>" % i for i in range(column_items))
    return s + "</div>%s</body></html>"


def main():
    script = timing_script("document.body.style.width = '800px';",
                           "document.body.style.width = (i % 2 ? 800 : 600) + 'px'")
    print("chromium flex relayout 800<->600 px: %s ms" % median_ms(flex_page(2000, 500) % script))


if __name__ == "__main__":
    main()
