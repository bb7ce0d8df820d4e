#!/usr/bin/python3
"""Chromium's side of BM_FirstPaint500Icons (icons_bench.cpp): the same page of
500 distinct icons, loaded in chromium-headless-shell over DevTools (cdp_pipe.py)
in a 1024 x 768 window, timed in the page: from the start of navigation to the
end of the first frame after every picture has loaded and decoded (the load
event, img.decode() of each, then a requestAnimationFrame and a task after it).
Median of RUNS loads in one tab after a first one that warms its renderer up;
each load gets its own copy of the page, so that no memory cache of a previous
run is used (the icon files are read by both from the system's file cache); an
empty page's figure is printed beside it. BM_FirstPaint500Icons runs after it when
build/bin/bench_render exists.

  /usr/bin/python3 bench/render/icons_chromium.py
"""
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from cdp_pipe import Chromium  # noqa: E402

ICONS = "/usr/share/icons/Adwaita/32x32"
RUNS = 7
EMPTY = "<!DOCTYPE html><html><body></body></html>"
OURS = "build/bin/bench_render"

WAIT = """new Promise(done => {
  const finish = () => Promise.all([...document.images].map(i => i.decode().catch(() => null))).then(() =>
    requestAnimationFrame(() => setTimeout(() => done([performance.now(),
      [...document.images].filter(i => i.naturalWidth > 0).length]), 0)));
  if (document.readyState == 'complete') finish(); else addEventListener('load', finish);
})"""


def icon_files():
    files = []
    for root, _, names in os.walk(ICONS):
        # As the benchmark: names with "+" or "%" are left out.
        files += [os.path.join(root, n) for n in names
                  if n.endswith(".png") and not any(c in n for c in "+% ")]
    return sorted(f.encode() for f in files)[:500]


def main():
    files = [f.decode() for f in icon_files()]
    if len(files) < 500:
        raise SystemExit("fewer than 500 icons under " + ICONS)
    page = ("<!DOCTYPE html><html><head><style>body{margin:4px;background:#fff} img{margin:1px}"
            "</style></head><body>" + "".join('<img src="%s">' % f for f in files) + "</body></html>")
    times, empty = [], []
    browser = Chromium(["--window-size=1024,768"])
    try:
        with tempfile.TemporaryDirectory() as tmp:
            session = browser.page()
            browser.send("Page.enable", {}, session)
            # One tab, so that its renderer is started once; each run loads a copy
            # of its own, beside an empty page's figure for what any load costs.
            for run in range(RUNS + 1):
                for body, out in ((page, times), (EMPTY, empty)):
                    path = os.path.join(tmp, "page%d-%d.html" % (run, out is times))
                    with open(path, "w") as f:
                        f.write(body)
                    browser.send("Page.navigate", {"url": "file://" + path}, session)
                    ms, n = browser.evaluate(session, WAIT)
                    if run:  # the first run warms the renderer up
                        out.append(ms)
                    if out is times:
                        loaded = n
    finally:
        browser.close()
    print("chromium: %d pictures, first paint after all decoded: median %.1f ms (runs %s); "
          "an empty page: median %.1f ms" % (loaded, statistics.median(times), " ".join("%.0f" % t for t in times),
                                             statistics.median(empty)))
    if os.path.exists(OURS):
        r = subprocess.run([OURS, "--benchmark_filter=BM_FirstPaint500Icons"], capture_output=True, text=True)
        print("ours:\n" + "\n".join(l for l in r.stdout.splitlines() if l.startswith("BM_")))


if __name__ == "__main__":
    main()
