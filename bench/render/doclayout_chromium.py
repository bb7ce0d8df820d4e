#!/usr/bin/python3
"""Chromium's side of BM_LayoutCh01Resize (doclayout_bench.cpp): debian-reference's
ch01 with its tables taken out, laid out at 800 px, then timed inside the page with
performance.now() around a width change to 600 px and a forced layout (and back,
20 times); prints the median milliseconds of one relayout.

  /usr/bin/python3 bench/render/doclayout_chromium.py [page.html]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
from inpage_timing import median_ms, timing_script  # noqa: E402

SCRIPT = timing_script("document.body.style.width = '800px';",
                       "document.body.style.width = (i % 2 ? 800 : 600) + 'px'")


def tables_out(text):
    while True:
        m = re.search(r"<table\b.*?</table>", text, re.S)
        if not m:
            return text
        text = text[:m.start()] + text[m.end():]


def main():
    page = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/debian-reference/ch01.en.html"
    with open(page, encoding="utf-8", errors="surrogateescape") as f:
        text = tables_out(f.read())
    text = text.replace("</body>", SCRIPT + "</body>")
    ms = median_ms(text, os.path.dirname(os.path.abspath(page)))
    print("chromium relayout 800<->600 px: %s ms" % ms)


if __name__ == "__main__":
    main()
