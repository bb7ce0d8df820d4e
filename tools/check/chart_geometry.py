#!/usr/bin/python3
"""Checks the geometry the chart kinds draw against a Python computation over the
same rows (lxml reads the source, the SVG and the kept numbers):
- vertical bars: face heights proportional to the values (within 1 px);
- pies: the end of each top face's arc at the cumulative share of the values
  (within 0.5 degree);
- bubbles: radii proportional to the square root of z (within 0.5 px).
Random sources, drawn by `reportprobe chart`.

Run: /usr/bin/python3 tools/check/chart_geometry.py [COUNT] [PROBE]
(defaults: 60 of each kind, build/bin/reportprobe; needs python3-lxml)."""
import math
import os
import random
import re
import subprocess
import sys
import tempfile

from lxml import etree

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def draw(probe, tmp, text):
    path = os.path.join(tmp, "chart.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    out = subprocess.run([probe, "chart", path], capture_output=True, text=True, check=True).stdout
    return etree.fromstring(out.encode("utf-8"))


def rows_text(values, extra=lambda i: ""):
    return "".join('<r x="c%d" v="%s"%s/>' % (i, v, extra(i)) for i, v in enumerate(values))


def check_bars(rnd, probe, tmp):
    values = [rnd.randint(1, 500) for _ in range(rnd.randint(2, 9))]
    svg = draw(probe, tmp, '<chart width="600" height="400"><series><s type="vbar" x="x" y="v" percent3d="0"/>'
                           '</series><rowdata>%s</rowdata></chart>' % rows_text(values))
    heights = []
    for p in svg.iter("path"):
        if p.get("class") == "bar-face":
            m = re.search(r"v(-?[\d.]+)", p.get("d"))
            heights.append(abs(float(m.group(1))))
    if len(heights) != len(values):
        return ["bars: %d faces for %d values" % (len(heights), len(values))]
    # The scale from the largest bar; every face within 1 px of the proportion.
    scale = max(heights) / max(values)
    return ["bars %r: face %g for value %g (want %g)" % (values, h, v, v * scale)
            for h, v in zip(heights, values) if abs(h - v * scale) > 1.0]


def check_pie(rnd, probe, tmp):
    values = [rnd.randint(5, 300) for _ in range(rnd.randint(2, 8))]
    start = rnd.choice([0, 30, 90, 180, 270])
    svg = draw(probe, tmp, '<chart width="600" height="400"><series><s type="pie" x="x" y="v" startangle="%d" '
                           'legend="false"/></series><rowdata>%s</rowdata></chart>' % (start, rows_text(values)))
    total = sum(values)
    errors = []
    cum = total * start / 360.0
    tops = [g for g in svg.iter("g") if g.get("class") == "sector-top"]
    # Shares of 0.5 % or less take their part of the circle but are not drawn.
    drawn = [v / total > 0.005 for v in values]
    if len(tops) != sum(drawn):
        return ["pie: %d tops for %d drawn values" % (len(tops), sum(drawn))]
    tops = iter(tops)
    for v, shown in zip(values, drawn):
        cum += v
        if not shown:
            continue
        g = next(tops)
        d = g.find("path").get("d")
        m = re.match(r"M([-\d.]+) ([-\d.]+)L([-\d.]+) ([-\d.]+)A([\d.]+) ([\d.]+) 0 \d 1 ([-\d.]+) ([-\d.]+)", d)
        if not m:
            errors.append("pie: path %s" % d)
            continue
        cx, cy = float(m.group(1)), float(m.group(2))  # the inner start point is the centre without a hole
        rx, ry = float(m.group(5)), float(m.group(6))
        ex, ey = float(m.group(7)), float(m.group(8))
        got = math.degrees(math.atan2((ey - cy) / ry, (ex - cx) / rx)) % 360
        want = (cum / total * 360) % 360
        diff = abs((got - want + 180) % 360 - 180)
        if diff > 0.5:
            errors.append("pie %r from %d: arc end at %.2f degrees, share ends at %.2f" % (values, start, got, want))
    return errors


def check_bubbles(rnd, probe, tmp):
    zs = [rnd.randint(1, 400) for _ in range(rnd.randint(2, 8))]
    svg = draw(probe, tmp, '<chart width="600" height="400"><series><s type="bubble" x="x" y="v" z="z" '
                           'percent3d="0"/></series><rowdata>%s</rowdata></chart>'
               % rows_text([rnd.randint(1, 9) for _ in zs], lambda i: ' z="%d"' % zs[i]))
    radii = [float(c.get("r")) for c in svg.iter("circle") if c.getparent().get("title") is not None]
    if len(radii) != len(zs):
        return ["bubbles: %d circles for %d values" % (len(radii), len(zs))]
    zmax = max(zs)
    return ["bubbles %r: radius %g for z %d (want %g)" % (zs, r, z, 30 * math.sqrt(z / zmax))
            for r, z in zip(radii, zs) if abs(r - 30 * math.sqrt(z / zmax)) > 0.5]


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 60
    probe = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build", "bin", "reportprobe")
    rnd = random.Random(102)
    errors = []
    with tempfile.TemporaryDirectory() as tmp:
        for _ in range(count):
            for check in (check_bars, check_pie, check_bubbles):
                errors += check(rnd, probe, tmp)
    for e in errors:
        print(e)
    print("%d charts of each kind, %d disagreements" % (count, len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
