#!/usr/bin/python3
"""Values chromium (chromium-headless-shell) computes for a running CSS keyframe
animation with linear timing and 3 iterations: color and width over three
keyframes (0%, 50%, 100%) of 1 s; the animation is paused and set to each time in
turn (currentTime), and getComputedStyle read.

Lines: the time in ms, a tab, then color as 8 hex digits AARRGGBB and width in
px, separated by tabs.

Run from the source root: /usr/bin/python3 tools/golden/css_keyframes.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from chromium_page import pre_text  # noqa: E402
from css_transitions import argb  # noqa: E402

OUT = "tests/fixtures/render/keyframes.golden"
TIMES = [0, 250, 500, 750, 999, 1250, 1500, 1999, 2500, 2999, 3100]
# The same sheet the test styles its own document with.
CSS = ("#a{color:#ff0000;width:100px;animation:kf 1s linear 3}"
       "@keyframes kf{0%{color:#ff0000;width:100px}50%{color:#0000ff;width:300px}"
       "100%{color:#00ff00;width:200px}}")

SCRIPT = """<script>
const a = document.getElementById('a');
const anims = document.getAnimations();
for (const x of anims) x.pause();
const out = [];
for (const t of [%s]) {
  for (const x of anims) x.currentTime = t;
  const s = getComputedStyle(a);
  out.push([t, s.color, s.width].join('|'));
}
const pre = document.createElement('pre');
pre.id = 'values';
pre.textContent = out.join(';');
document.body.appendChild(pre);
</script>"""


def main():
    page = ("<!DOCTYPE html><html><head><style>%s</style></head><body style=\"margin:0\">"
            "<div id=a>x</div>%s</body></html>") % (CSS, SCRIPT % ",".join(map(str, TIMES)))
    rows = pre_text(page, "values").split(";")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        for row in rows:
            t, color, width = row.split("|")
            f.write("\t".join([t, argb(color), width.replace("px", "")]) + "\n")


if __name__ == "__main__":
    main()
