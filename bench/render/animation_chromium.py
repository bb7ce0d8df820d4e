#!/usr/bin/python3
"""Chromium's side of BM_Animate1000ColoursFrame (animation_bench.cpp): the same
page of 1,000 boxes whose colour transitions are started by a class change, in a
1024 x 768 window, run by chromium-headless-shell over DevTools (cdp_pipe.py)
with --disable-frame-rate-limit --disable-gpu-vsync. Prints:
  - the median interval between requestAnimationFrame callbacks while the
    transitions run (chromium's frame interval);
  - from a trace of the same run, the median main-thread frame
    (ProxyMain::BeginMainFrame: animations, style, layout, paint recording,
    commit) and the raster work per frame on the worker threads;
  - BM_Animate1000ColoursFrame in the same run when build/bin/bench_render exists.
The transitions last 5 s (rather than the benchmark's 100 s) so that each frame
changes the colours and chromium repaints; our frame repaints either way.

  /usr/bin/python3 bench/render/animation_chromium.py
"""
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from cdp_pipe import Chromium  # noqa: E402

CSS = (".c{display:inline-block;width:24px;height:16px;margin:2px;color:#ff0000;"
       "transition:color 5s linear} .c.h{color:#0000ff}")
FRAMES = 100

# Starts the transitions, then answers the rAF timestamps of FRAMES frames (at
# most 4.5 s, while the colours still move).
RUN = """new Promise(done => {
  for (const b of document.querySelectorAll('.c')) b.className = 'c h';
  const ts = [];
  function frame(t) {
    ts.push(t);
    if (ts.length <= %d && t - ts[0] < 4500) requestAnimationFrame(frame); else done(ts);
  }
  requestAnimationFrame(frame);
})""" % FRAMES

OURS = "build/bin/bench_render"


def run_page(path, traced):
    browser = Chromium(["--window-size=1024,768", "--disable-frame-rate-limit", "--disable-gpu-vsync"])
    try:
        session = browser.page()
        browser.send("Page.enable", {}, session)
        browser.send("Page.navigate", {"url": "file://" + path}, session)
        browser.evaluate(session, "new Promise(r => document.readyState == 'complete' ? r() : "
                                  "addEventListener('load', () => r()))")
        out = {}
        body = lambda: out.setdefault("ts", browser.evaluate(session, RUN))  # noqa: E731
        events = browser.trace(["devtools.timeline", "disabled-by-default-devtools.timeline", "cc"],
                               body) if traced else (body(), [])[1]
        return out["ts"], events
    finally:
        browser.close()


def main():
    page = ("<!DOCTYPE html><html><head><style>body{margin:4px;font:12px 'DejaVu Sans'} %s</style></head>"
            "<body>%s</body></html>") % (CSS, "<div class=c>ab</div>" * 1000)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "page.html")
        with open(path, "w") as f:
            f.write(page)
        ts, _ = run_page(path, False)
        intervals = [b - a for a, b in zip(ts, ts[1:])]
        print("chromium: %d frames, median rAF interval %.2f ms (min %.2f)" % (
            len(intervals), statistics.median(intervals), min(intervals)))
        ts, events = run_page(path, True)
    frames = len(ts) - 1
    main_frames = [e["dur"] / 1000 for e in events if e["name"] == "ProxyMain::BeginMainFrame"]
    raster = sum(e["dur"] / 1000 for e in events if e["name"] == "RasterTask")
    if main_frames:
        print("chromium (traced): median main-thread frame %.2f ms over %d, raster %.2f ms per frame" % (
            statistics.median(main_frames), len(main_frames), raster / max(1, frames)))
    if os.path.exists(OURS):
        r = subprocess.run([OURS, "--benchmark_filter=BM_Animate1000Colours"], capture_output=True, text=True)
        print("ours:\n" + "\n".join(l for l in r.stdout.splitlines() if l.startswith("BM_")))


if __name__ == "__main__":
    main()
