#!/usr/bin/python3
"""Bounding rectangles, offsets and scroll positions of the geometry fixtures as
chromium (chromium-headless-shell) gives them, at 800 x 600 with classic scroll
bars (a scrolling box's content is narrower by its bar, as ours):

  rect ID LEFT TOP WIDTH HEIGHT     getBoundingClientRect() of every element with an id
  box ID LEFT TOP WIDTH HEIGHT      the same with every transform of the page off
                                    (the laid-out border box in page coordinates)
  scroll BOX TARGET FROM TOP        BOX.scrollTop after BOX.scrollTop = FROM and
                                    TARGET.scrollIntoView({block: "nearest"})

Writes tests/fixtures/render/geometry_chromium.txt. Run from the source root:
  /usr/bin/python3 tools/golden/geometry_chromium.py
"""
import html
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from docprobe_chromium import browser  # noqa: E402

OUT = "tests/fixtures/render/geometry_chromium.txt"
PAGES = ["tests/fixtures/render/geometry/transforms.html"]
WIDTH, HEIGHT = 800, 600
SCROLLS = [("scroller", "s5", 0), ("scroller", "s9", 0), ("scroller", "s0", 200), ("scroller", "s2", 0),
           ("scroller", "s4", 60), ("scroller", "s6", 10)]

PROBE = """<script>
(function () {
  const out = [];
  for (const e of document.querySelectorAll('[id]')) {
    const r = e.getBoundingClientRect();
    out.push(['rect', e.id, r.left, r.top, r.width, r.height]);
  }
  const all = [...document.querySelectorAll('*')];
  for (const e of all) e.style.transform = 'none';
  for (const e of document.querySelectorAll('[id]')) {
    const r = e.getBoundingClientRect();
    out.push(['box', e.id, r.left, r.top, r.width, r.height]);
  }
  for (const e of all) e.style.transform = '';
  for (const [box, target, from] of %s) {
    const b = document.getElementById(box);
    b.scrollTop = from;
    document.getElementById(target).scrollIntoView({block: 'nearest'});
    out.push(['scroll', box, target, from, b.scrollTop]);
    b.scrollTop = 0;
  }
  const pre = document.createElement('pre');
  pre.id = 'dp-out';
  pre.style.display = 'none';
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
})();
</script>"""


def rows(page):
    with open(page, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("</body>", PROBE % json.dumps(SCROLLS) + "</body>")
    tmp = page + ".probe.html"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    try:
        dom = subprocess.run([browser(), "--headless", "--no-sandbox", "--disable-gpu",
                              "--window-size=%d,%d" % (WIDTH, HEIGHT), "--dump-dom", "file://" + os.path.abspath(tmp)],
                             capture_output=True, text=True, check=True).stdout
    finally:
        os.unlink(tmp)
    m = re.search(r'<pre id="dp-out"[^>]*>(.*?)</pre>', dom, re.S)
    return json.loads(html.unescape(m.group(1)))


def main():
    lines = ["# page kind id-or-box [target from] values (chromium at %dx%d)" % (WIDTH, HEIGHT)]
    for page in PAGES:
        name = os.path.basename(page)
        for r in rows(page):
            lines.append(" ".join([name] + [("%.3f" % v).rstrip("0").rstrip(".") if isinstance(v, float) else str(v)
                                            for v in r]))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%d rows" % (len(lines) - 1))


if __name__ == "__main__":
    main()
