#!/usr/bin/python3
"""The topmost element under the points of a grid, as chromium
(chromium-headless-shell) answers document.elementsFromPoint, beside
`docprobe hit --grid`, over the debian-reference pages at 1024 x 768.

An element is named "tag#n": n is its place among the body and the elements
below it in document order (body = 0), the same in both. Pages are read as XHTML
by chromium (as they are written) with the page's style sheet beside them.

Writes tests/fixtures/render/hit_chromium.txt: per page the points where both
engines find an element, how many of them agree, and the first points that
differ ("x,y chromium ours"), so that a change shows as a diff.

Run from the source root after building docprobe:
  /usr/bin/python3 tools/golden/hit_chromium.py [--step 37] [--docprobe build/bin/docprobe] [pages...]
"""
import argparse
import glob
import html
import json
import os
import re
import shutil
import subprocess
import tempfile

from docprobe_chromium import browser

OUT = "tests/fixtures/render/hit_chromium.txt"
PAGES = "/usr/share/debian-reference/*.en.html"
WIDTH, HEIGHT = 1024, 768

PROBE = r"""<script id='dp-probe'>//<![CDATA[
(function () {
  const step = %(step)d, w = %(w)d, h = %(h)d;
  const below = [document.body, ...document.body.querySelectorAll('*')].filter(e => e.id !== 'dp-probe');
  const index = new Map(below.map((e, i) => [e, i]));
  const name = e => e ? e.tagName.toLowerCase() + '#' + (index.has(e) ? index.get(e) : -1) : '';
  const out = [];
  for (let y = Math.floor(step / 2); y < h; y += step)
    for (let x = Math.floor(step / 2); x < w; x += step) {
      const at = document.elementsFromPoint(x, y);
      out.push({x: x, y: y, top: name(at.length ? at[0] : null)});
    }
  const pre = document.createElementNS('http://www.w3.org/1999/xhtml', 'pre');
  pre.id = 'dp-out';
  pre.textContent = JSON.stringify(out);
  document.documentElement.appendChild(pre);
})();
//]]></script>"""


def chromium_points(page, step):
    with open(page, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    script = PROBE % {"step": step, "w": WIDTH, "h": HEIGHT}
    text = text.replace("</body>", script + "</body>")
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.dirname(os.path.abspath(page))
        for name in os.listdir(src):
            if name.endswith(".css"):
                shutil.copy(os.path.join(src, name), tmp)
        path = os.path.join(tmp, re.sub(r"\.html?$", "", os.path.basename(page)) + ".xhtml")
        with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(text)
        dom = subprocess.run([browser(), "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                              "--window-size=%d,%d" % (WIDTH, HEIGHT), "--dump-dom", "file://" + path],
                             capture_output=True, text=True, check=True).stdout
    m = re.search(r'<pre[^>]*id="dp-out"[^>]*>(.*?)</pre>', dom, re.S)
    return json.loads(html.unescape(m.group(1)))


def our_points(docprobe, page, step):
    out = subprocess.run([docprobe, "hit", "--grid", str(step), "--width", str(WIDTH), "--height", str(HEIGHT), page],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)["points"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--step", type=int, default=37)
    ap.add_argument("--docprobe", default="build/bin/docprobe")
    ap.add_argument("pages", nargs="*")
    a = ap.parse_args()
    pages = a.pages or sorted(glob.glob(PAGES))
    lines = ["# page both agree (topmost element under a %d-px grid at %dx%d; chromium vs docprobe hit)"
             % (a.step, WIDTH, HEIGHT)]
    total_both = total_agree = 0
    for page in pages:
        theirs = {(p["x"], p["y"]): p["top"] for p in chromium_points(page, a.step)}
        ours = {(p["x"], p["y"]): p["top"] for p in our_points(a.docprobe, page, a.step)}
        both = agree = 0
        differ = []
        for key in sorted(theirs, key=lambda k: (k[1], k[0])):
            t, o = theirs[key], ours.get(key, "")
            # The root and the body stand for "nothing under the point".
            if not t or not o or t.startswith("html") or o.startswith("html"):
                continue
            both += 1
            if t == o:
                agree += 1
            else:
                differ.append("  %d,%d %s %s" % (key[0], key[1], t, o))
        total_both += both
        total_agree += agree
        lines.append("%s %d %d" % (os.path.basename(page), both, agree))
        lines.extend(differ[:10])
    lines.append("total %d %d %.1f%%" % (total_both, total_agree, 100.0 * total_agree / max(total_both, 1)))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print(lines[-1])


if __name__ == "__main__":
    main()
