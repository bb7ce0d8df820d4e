#!/usr/bin/python3
"""Fieldsets with a left-placed and a right-aligned legend, a closed details
element and an inline frame showing a page from disk, at 800 px: docprobe png
beside chromium-headless-shell's screenshot of the same page (no controls in
either), and the legend gaps of ours against the rule that cuts them.

  - PSNR (compare -metric PSNR) at least FLOOR dB;
  - each legend gap, measured on the fieldset's top border row of our picture
    (drawn through the legend's middle), within 1 px of the rule: a left-placed
    legend (CSS left) cuts its own width from that offset, a right-aligned one
    its width and 3 px more on each side.

Run from the source root after building docprobe:
  /usr/bin/python3 tools/check/forms_chromium.py [--keep DIR]
"""
import json
import os
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "golden"))
from page_paint import PROBE, chromium_png, compare, picture_dir  # noqa: E402

FLOOR = 15.0  # dB; 16.5 when recorded
BORDER = (0x22, 0x44, 0x66)
BORDER_WIDTH = 2
PAGE = """<!DOCTYPE html>
<html><head><style>
body{margin:8px;font:16px "DejaVu Sans";background:#fff;color:#000}
fieldset{width:320px;margin:10px 0;border:2px solid #246}
p{margin:6px 0}
legend{color:#c00;padding:0 4px}
iframe{border:2px solid #642}
</style></head><body>
<fieldset id=f1><legend id=l1 style="left:12px">Left legend</legend><p>First set of fields</p></fieldset>
<fieldset id=f2><legend id=l2 align="right">Right legend</legend><p>Second set of fields</p></fieldset>
<details><summary>Summary line</summary><p>Hidden paragraph</p></details>
<iframe src="frame.html" width="320" height="90"></iframe>
</body></html>
"""
FRAME = """<!DOCTYPE html>
<html><head><style>body{margin:8px;font:16px "DejaVu Sans";background:#eef}</style></head>
<body><p style="margin:0">A page inside the frame</p></body></html>
"""


def boxes(page, select):
    out = subprocess.run([PROBE, "boxes", "--width", "800", "--height", "400", "--select", select, page],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)["elements"][0]


def gap(png, fieldset, legend):
    """The gap on the fieldset's top border row (through the legend's middle, as
    the legend is taller than the border): the widest run of pixels off the
    border colour, an edge pixel counted by how far it is off (anti-aliasing)."""
    a = np.asarray(Image.open(png).convert("RGB")).astype(float)
    x0 = int(round(fieldset["x"]))
    y = int(fieldset["y"] + max(0.0, (legend["h"] - BORDER_WIDTH) / 2) + 0.5)
    row = a[y, x0:x0 + int(round(fieldset["w"]))]
    # A pixel between the border colour and white is off by its share of white;
    # one off that line (the red legend ink on the row) lies in the gap.
    b = np.array(BORDER, dtype=float)
    d = np.array([255.0, 255.0, 255.0]) - b
    t = ((row - b) @ d) / (d @ d)
    dist = np.linalg.norm(row - b - np.outer(t, d), axis=1)
    ink = dist > 40
    off = np.where(ink, 1.0, np.clip(t, 0, 1))
    best, x, n = 0.0, 0, len(off)
    while x < n:
        if off[x] <= 0.05:
            x += 1
            continue
        end = x
        while end < n and off[end] > 0.05:
            end += 1
        # Legend ink painted over the border at the run's ends is not gap.
        a0, a1 = x, end
        while a0 < a1 and ink[a0]:
            a0 += 1
        while a1 > a0 and ink[a1 - 1]:
            a1 -= 1
        best = max(best, float(off[a0:a1].sum()))
        x = end
    return best


def main():
    tmp = picture_dir()
    page = os.path.join(tmp, "forms.html")
    with open(page, "w") as f:
        f.write(PAGE)
    with open(os.path.join(tmp, "frame.html"), "w") as f:
        f.write(FRAME)
    ref, ours = os.path.join(tmp, "forms-chromium.png"), os.path.join(tmp, "forms-ours.png")
    chromium_png(page, 800, 400, 0, ref)
    subprocess.run([PROBE, "png", "--width", "800", "--height", "400", page, ours], capture_output=True, check=True)
    Image.open(ours).convert("RGB").save(ours)
    fails = 0
    psnr = float(compare("PSNR", ref, ours))
    ok = psnr >= FLOOR
    fails += not ok
    print("%s PSNR %.2f dB (floor %.1f)" % ("ok  " if ok else "FAIL", psnr, FLOOR))
    for fs, lg, rule in (("#f1", "#l1", lambda w: w), ("#f2", "#l2", lambda w: w + 6)):
        legend = boxes(page, lg)
        want = rule(legend["w"])
        got = gap(ours, boxes(page, fs), legend)
        ok = abs(got - want) <= 1
        fails += not ok
        print("%s legend gap %s: %.1f px, rule %.1f px" % ("ok  " if ok else "FAIL", lg, got, want))
    sys.exit(1 if fails else 0)


if __name__ == "__main__":
    main()
