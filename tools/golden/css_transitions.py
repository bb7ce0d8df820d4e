#!/usr/bin/python3
"""Values chromium (chromium-headless-shell) computes for running CSS transitions
with linear timing: one element changes class, which starts transitions of
color, opacity, width and left over 1 s; every animation is paused and set to
each time in turn (currentTime), and getComputedStyle read.

Lines: the time in ms, a tab, then color as 8 hex digits AARRGGBB, opacity,
width and left in px, separated by tabs.

Run from the source root: /usr/bin/python3 tools/golden/css_transitions.py
"""
import os
import re

from chromium_page import pre_text

OUT = "tests/fixtures/render/transitions.golden"
TIMES = [0, 100, 250, 500, 750, 1000]
# The same sheet the test styles its own document with.
CSS = ("#a{position:relative;color:#ff0000;opacity:1;width:100px;left:0px;"
       "transition:color 1s linear,opacity 1s linear,width 1s linear,left 1s linear}"
       "#a.h{color:#0000ff;opacity:0.2;width:300px;left:200px}")

SCRIPT = """<script>
const a = document.getElementById('a');
getComputedStyle(a).color;
a.className = 'h';
getComputedStyle(a).color;
const anims = document.getAnimations();
for (const x of anims) x.pause();
const out = [];
for (const t of [%s]) {
  for (const x of anims) x.currentTime = t;
  const s = getComputedStyle(a);
  out.push([t, s.color, s.opacity, s.width, s.left].join('|'));
}
const pre = document.createElement('pre');
pre.id = 'values';
pre.textContent = out.join(';');
document.body.appendChild(pre);
</script>"""


def argb(css):
    n = [float(x) for x in re.findall(r"[\d.]+", css)]
    a = round(n[3] * 255) if len(n) > 3 else 255
    return "%02X%02X%02X%02X" % (a, round(n[0]), round(n[1]), round(n[2]))


def main():
    page = ("<!DOCTYPE html><html><head><style>%s</style></head><body style=\"margin:0\">"
            "<div id=a>x</div>%s</body></html>") % (CSS, SCRIPT % ",".join(map(str, TIMES)))
    rows = pre_text(page, "values").split(";")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        for row in rows:
            t, color, opacity, width, left = row.split("|")
            f.write("\t".join([t, argb(color), opacity, width.replace("px", ""), left.replace("px", "")]) + "\n")


if __name__ == "__main__":
    main()
