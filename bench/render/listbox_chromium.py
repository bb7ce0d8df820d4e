#!/usr/bin/python3
"""Chromium's side of BM_ListBoxMeasureAllAndPaint (listbox_bench.cpp): a select of
20 rows holding the same 1,000 options (text only: a browser's options hold no
markup) put into the page and laid out, timed inside the page with
performance.now() (20 runs, median); prints the median milliseconds.

  /usr/bin/python3 bench/render/listbox_chromium.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from inpage_timing import median_ms, timing_script  # noqa: E402

SETUP = ("const box = document.getElementById('box');"
         "let html = '<select size=20 style=\"width:300px;font:16px DejaVu Sans\">';"
         "for (let k = 0; k < 1000; k++) html += '<option>Item ' + k + ' with some text</option>';"
         "html += '</select>';")
CHANGE = "box.innerHTML = (i % 2 ? ' ' : '') + html"


def main():
    page = "<!DOCTYPE html><html><body><div id=box></div>" + timing_script(SETUP, CHANGE) + "</body></html>"
    print("chromium select of 1000 options, 20 rows: %s ms" % median_ms(page))


if __name__ == "__main__":
    main()
