#!/usr/bin/python3
"""Chromium's side of BM_Animate1000ColoursFrame (animation_bench.cpp): the same
page of 1,000 boxes whose colour transitions are started by a class change, in a
1024 x 768 window. Headless chromium with --dump-dom runs no animation frames,
so the page moves the paused transitions itself: 200 times, every animation's
currentTime goes on by 10 ms and style and layout are forced; prints the median
milliseconds of one such update (chromium's style share of a frame, without its
paint).

  /usr/bin/python3 bench/render/animation_chromium.py
"""
import os
import re
import shutil
import subprocess
import tempfile

CSS = (".c{display:inline-block;width:24px;height:16px;margin:2px;color:#ff0000;"
       "transition:color 100s linear} .c.h{color:#0000ff}")

SCRIPT = """<script>
(function () {
  const boxes = document.querySelectorAll('.c');
  document.body.offsetHeight;
  for (const b of boxes) b.className = 'c h';
  getComputedStyle(boxes[0]).color;
  const anims = document.getAnimations();
  for (const a of anims) a.pause();
  const times = [];
  let at = 0;
  for (let i = 0; i < 200; i++) {
    const t0 = performance.now();
    at += 10;
    for (const a of anims) a.currentTime = at;
    document.body.offsetHeight;
    getComputedStyle(boxes[boxes.length - 1]).color;
    times.push(performance.now() - t0);
  }
  times.sort((a, c) => a - c);
  const pre = document.createElement('pre');
  pre.id = 'dp-out';
  pre.textContent = anims.length + ' ' + times[times.length >> 1].toFixed(3);
  document.documentElement.appendChild(pre);
})();
</script>"""


def main():
    page = ("<!DOCTYPE html><html><head><style>body{margin:4px;font:12px 'DejaVu Sans'} %s</style></head>"
            "<body>%s%s</body></html>") % (CSS, "<div class=c>ab</div>" * 1000, SCRIPT)
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "page.html")
        with open(path, "w") as f:
            f.write(page)
        dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                              "--window-size=1024,768",
                              "--dump-dom", "file://" + path],
                             capture_output=True, text=True).stdout
    m = re.search(r'<pre id="dp-out">(.*?)</pre>', dom)
    if not m:
        raise SystemExit("no timing in the page")
    anims, median = m.group(1).split()
    print("chromium: %s transitions, median style update %s ms" % (anims, median))


if __name__ == "__main__":
    main()
