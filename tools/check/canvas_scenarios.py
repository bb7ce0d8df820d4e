#!/usr/bin/python3
"""Draws scenarios of borders, dashes, gradients and clips through the default
canvas (canvas-render) and compares each with an SVG twin that holds the same
geometry as the canvas computes it (thin strokes put on device pixels, gradient
vectors by the angle's quadrant), rendered by rsvg-convert (tightly) and by
chromium-headless-shell (an independent rasteriser: an allowance for anti-aliased
edges). The twin's numbers come from this script's own reading of the rules, so
both the geometry and the pixels are checked.

Usage: canvas_scenarios.py CANVAS_RENDER
Prints the differing pixels of every scenario (compare -metric AE -fuzz 20%) and
exits 1 when one is over its allowance.
"""
import math
import os
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]
W, H = 200, 120


def round_away(v):
    return math.trunc(v - 0.5) if v < 0 else math.trunc(v + 0.5)


class Snap:
    """The canvas's pixel alignment under a scale of s (kind scale, or identity at 1)."""

    def __init__(self, s):
        self.s = s

    def coord(self, v, d):
        s = self.s
        if s == 1 or s >= 9:
            return v
        if d % 2:
            return round_away((v - 0.5) * s) / s + 0.5 / s
        return round_away(v * s) / s

    def pixel(self, v):
        return round_away(v * self.s) / self.s

    def width(self, w):
        return max(round_away(w * self.s), 1) / self.s


def border(s, color, w, x, y, bw, bh, style=None):
    """DrawRectangle: the stroke inside the box, aliased."""
    sn = Snap(s)
    d = round_away(w * s)
    l, t = sn.coord(x + w / 2, d), sn.coord(y + w / 2, d)
    r, b = sn.coord(x + bw - w / 2, d), sn.coord(y + bh - w / 2, d)
    sw = sn.width(w) * s
    dash = ""
    cap = "butt"
    if style:
        unit = {"dash": [2, 2], "dot": [0, 2]}[style]
        dash = ' stroke-dasharray="%s"' % " ".join("%g" % (u * sw) for u in unit)
        cap = "square"
    op = "border %s width=%g%s %g %g %g %g" % (color, w, " style=" + style if style else "", x, y, bw, bh)
    svg = ('<rect x="%g" y="%g" width="%g" height="%g" fill="none" stroke="%s" stroke-width="%g" '
           'stroke-linecap="%s" shape-rendering="crispEdges"%s/>' % (l * s, t * s, (r - l) * s, (b - t) * s, color,
                                                                     sw, cap, dash))
    return op, svg


def rrect(s, color, w, x, y, bw, bh, rad):
    """RoundRect: the box's corners on whole pixels, the stroke inside."""
    sn = Snap(s)
    sw = sn.width(w)
    l, t = sn.pixel(x) + sw / 2, sn.pixel(y) + sw / 2
    r, b = sn.pixel(x + bw) - sw / 2, sn.pixel(y + bh) - sw / 2
    op = "rrect %s width=%g %g %g %g %g %g %g" % (color, w, x, y, bw, bh, rad, rad)
    svg = ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="none" stroke="%s" stroke-width="%g"/>'
           % (l * s, t * s, (r - l) * s, (b - t) * s, rad * s, color, sw * s))
    return op, svg


def linear_ends(l, t, r, b, angle):
    w, h = r - l, b - t
    a = w / h if h else 100
    th = math.fmod(angle, 360) if math.isfinite(angle) else 0
    if th < 0:
        th += 360
    if th == 0 and angle > 0:
        th = 360
    rad = math.radians
    if th <= 90:
        s = (l, b)
        e = (r, b - w * math.cos(rad(th))) if th > 89 or a <= math.tan(rad(th)) else (l + h * math.sin(rad(th)), t)
    elif th <= 180:
        s = (l, t)
        e = ((l + h * math.sin(rad(180 - th)), b) if th > 179 or a >= math.tan(rad(180 - th))
             else (r, t + w * math.cos(rad(180 - th))))
    elif th <= 270:
        s = (r, t)
        e = ((l, t + w * math.cos(rad(th - 180))) if th > 269 or a <= math.tan(rad(th - 180))
             else (r - h * math.sin(rad(th - 180)), b))
    else:
        s = (r, b)
        e = ((r - h * math.cos(rad(th - 270)), t) if th > 359 or math.tan(rad(th - 270)) >= a
             else (l, b - w * math.sin(rad(th - 270))))
    return s, e


def gradient_rect(gid, angle, x, y, w, h):
    (sx, sy), (ex, ey) = linear_ends(x, y, x + w, y + h, angle)
    op = "rect gradient(%g,%g,%g,%g,%g,0:#ff0000,0.5:#ffff00,1:#0000ff) %g %g %g %g" % (
        angle, x, y, x + w, y + h, x, y, w, h)
    svg = ('<linearGradient id="%s" gradientUnits="userSpaceOnUse" spreadMethod="reflect" x1="%g" y1="%g" '
           'x2="%g" y2="%g"><stop offset="0" stop-color="#ff0000"/><stop offset="0.5" stop-color="#ffff00"/>'
           '<stop offset="1" stop-color="#0000ff"/></linearGradient>'
           '<rect x="%g" y="%g" width="%g" height="%g" fill="url(#%s)"/>' % (gid, sx, sy, ex, ey, x, y, w, h, gid))
    return op, svg


def scenarios():
    out = []
    for s in (1, 1.5, 2):
        ops, svg = [], []
        for o, v in (border(s, "#000000", 1, 5.3, 5.3, 40, 30), border(s, "#000080", 3, 50, 5, 40, 30),
                     rrect(s, "#000000", 1, 5.3, 40.3, 40, 30, 6), rrect(s, "#800000", 4, 50, 40, 40, 30, 10)):
            ops.append(o)
            svg.append(v)
        out.append(("borders at %g" % s, s, ops, svg, (10, 60)))
    ops, svg = [], []
    for o, v in (border(1, "#000000", 2, 10, 10, 80, 40, "dash"), border(1, "#000000", 3, 100, 10, 80, 40, "dot"),
                 border(1, "#000080", 1, 10.3, 60.3, 60, 30, "dash")):
        ops.append(o)
        svg.append(v)
    out.append(("dashed and dotted", 1, ops, svg, (10, 120)))
    ops, svg = [], []
    for o, v in (border(1.5, "#000080", 1, 10, 10, 60, 30, "dash"), border(1.5, "#000000", 2, 80, 10, 40, 40, "dot")):
        ops.append(o)
        svg.append(v)
    out.append(("dashed at 1.5", 1.5, ops, svg, (10, 120)))
    ops, svg = [], []
    for i, a in enumerate((0, 45, 135, -90, 450)):
        o, v = gradient_rect("g%d" % i, a, 5 + 38 * i, 10, 34, 90)
        ops.append(o)
        svg.append(v)
    out.append(("linear gradients", 1, ops, svg, (10, 60)))
    ops = ["rect radialgradient(100,60,80,50,40,0:#ffffff,0.6:#00a000,1:#003000) 10 10 180 100"]
    svg = ['<radialGradient id="r" gradientUnits="userSpaceOnUse" spreadMethod="reflect" cx="100" cy="60" r="40" '
           'fx="80" fy="50"><stop offset="0" stop-color="#ffffff"/><stop offset="0.6" stop-color="#00a000"/>'
           '<stop offset="1" stop-color="#003000"/></radialGradient>'
           '<rect x="10" y="10" width="180" height="100" fill="url(#r)"/>']
    out.append(("radial with focus", 1, ops, svg, (10, 60)))
    ops = ["save", "intersect 20 10 120 90", "save",
           "clippath nonzero M100 60 m-60 0 a60 45 0 1 0 120 0 a60 45 0 1 0 -120 0",
           "rect #0060c0 0 0 200 120", "restore", "rect #c00000 0 100 200 20", "restore"]
    svg = ['<clipPath id="a"><rect x="20" y="10" width="120" height="90" shape-rendering="crispEdges"/></clipPath>'
           '<clipPath id="b"><ellipse cx="100" cy="60" rx="60" ry="45"/></clipPath>'
           '<g clip-path="url(#a)"><g clip-path="url(#b)"><rect width="200" height="120" fill="#0060c0"/></g>'
           '<rect y="100" width="200" height="20" fill="#c00000"/></g>']
    # The ellipse's edge is anti-aliased by a mask here and by a clip in rsvg.
    out.append(("nested clips", 1, ops, svg, (100, 120)))
    return out


def run(tmp, name, scale, ops, svg):
    scene = os.path.join(tmp, "scene.txt")
    with open(scene, "w") as f:
        f.write("canvasclear #ffffffff\n" + "\n".join(ops) + "\n")
    ours = os.path.join(tmp, "ours.png")
    subprocess.check_call([TOOL, scene, ours, "--size", "%dx%d" % (W, H), "--scale", str(scale)])
    twin = os.path.join(tmp, "twin.svg")
    with open(twin, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><rect width="%d" height="%d" '
                'fill="#ffffff"/>%s</svg>' % (W, H, W, H, "".join(svg)))
    rsvg = os.path.join(tmp, "rsvg.png")
    subprocess.check_call(["rsvg-convert", twin, "-o", rsvg])
    chrome = os.path.join(tmp, "chromium.png")
    subprocess.run(["chromium-headless-shell", "--no-sandbox", "--hide-scrollbars", "--force-device-scale-factor=1",
                    "--window-size=%d,%d" % (W, H), "--screenshot=" + chrome, "file://" + twin],
                   check=True, capture_output=True)

    def ae(a, b):
        r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "20%", a, b, "null:"], capture_output=True, text=True)
        return int(float(r.stderr.split()[0]))

    return ae(ours, rsvg), ae(ours, chrome)


def main():
    bad = 0
    print("%-22s %8s %8s %12s" % ("scenario", "rsvg", "chromium", "allowances"))
    for name, scale, ops, svg, allow in scenarios():
        with tempfile.TemporaryDirectory() as tmp:
            r, c = run(tmp, name, scale, ops, svg)
        flag = ""
        if r > allow[0] or c > allow[1]:
            flag = "  <- over"
            bad += 1
        print("%-22s %8d %8d %12s%s" % (name, r, c, "%d, %d" % allow, flag))
    sys.exit(1 if bad else 0)


main()
