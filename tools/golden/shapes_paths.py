#!/usr/bin/python3
"""Writes tests/shapes/golden/preset_paths.tsv: the SVG path data of a few preset
shapes, computed here from data/shapes/presetShapeDefinitions.xml on its own (the
guide formulas, the arcs from ECMA-376's definition of arcTo), independently of
the C++ evaluator. The test compares numbers within 0.01 px, so float widths do
not matter.

    tools/golden/shapes_paths.py

Columns: preset, width, height, adjust values (name=value,...; "-" for none),
text rectangle (l t r b), then the path data of each path, one column each.
"""
import math
import os
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NS = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
CASES = [
    ("rect", 100, 50, {}),
    ("ellipse", 100, 50, {}),
    ("roundRect", 120, 80, {}),
    ("roundRect", 120, 80, {"adj": 50000}),
    ("rightArrow", 120, 80, {}),
    ("star5", 100, 100, {}),
    ("can", 80, 120, {}),
    ("cloud", 120, 80, {}),
    ("wave", 120, 80, {}),
    ("smileyFace", 90, 90, {}),
    ("blockArc", 120, 80, {"adj1": 10800000, "adj2": 0}),
    ("pie", 100, 100, {}),
    ("flowChartOffpageConnector", 60, 90, {}),
    ("curvedConnector3", 150, 60, {}),
    ("leftRightRibbon", 200, 100, {}),
    ("donut", 100, 60, {}),
    ("funnel", 120, 80, {}),
]


def fmt(v, digits):
    r = round(v, digits)
    if r == int(r):
        return str(int(r))
    s = ("%." + str(digits) + "f") % r
    s = s.rstrip("0").rstrip(".")
    return s.replace("0.", ".", 1) if s.startswith("0.") else s.replace("-0.", "-.", 1)


class Shape:
    def __init__(self, node, w, h, adj):
        self.node = node
        self.w, self.h = w * 9525.0, h * 9525.0
        W, H = self.w, self.h
        ss = min(W, H)
        g = {"3cd4": 16200000, "3cd8": 8100000, "5cd8": 13500000, "7cd8": 18900000, "cd2": 10800000,
             "cd4": 5400000, "cd8": 2700000, "l": 0, "t": 0, "r": W, "b": H, "hc": W / 2, "vc": H / 2,
             "w": W, "h": H, "ls": max(W, H), "ss": ss}
        for d in (2, 4, 6, 8, 16, 32):
            g["ssd%d" % d] = ss / d
        for d in (2, 3, 4, 5, 6, 8, 10, 32):
            g["wd%d" % d] = W / d
        for d in (2, 3, 4, 5, 6, 8):
            g["hd%d" % d] = H / d
        self.g = g
        g.update(adj)
        for lst in ("avLst", "gdLst"):
            for gd in node.findall(NS + lst + "/" + NS + "gd"):
                name = gd.get("name")
                if lst == "avLst" and name in adj:
                    continue
                g[name] = self.formula(gd.get("fmla"))

    def value(self, tok):
        if tok in self.g:
            return self.g[tok]
        return float(int(tok))

    def formula(self, text):
        t = text.split()
        op, a = t[0], [self.value(x) for x in t[1:]] + [0, 0, 0]
        x, y, z = a[0], a[1], a[2]
        deg = math.pi / 10800000
        return {
            "*/": lambda: 0 if z == 0 else x * y / z,
            "+-": lambda: x + y - z,
            "+/": lambda: 0 if z == 0 else (x + y) / z,
            "?:": lambda: y if round(x) > 0 else z,
            "abs": lambda: abs(x),
            "at2": lambda: math.atan2(y, x) * 10800000 / math.pi,
            "cat2": lambda: x * math.cos(math.atan2(z, y)),
            "cos": lambda: x * math.cos(y * deg),
            "max": lambda: max(x, y),
            "min": lambda: min(x, y),
            "mod": lambda: math.sqrt(x * x + y * y + z * z),
            "pin": lambda: x if x > y else (z if y > z else y),
            "sat2": lambda: x * math.sin(math.atan2(z, y)),
            "sin": lambda: x * math.sin(y * deg),
            "sqrt": lambda: math.sqrt(x),
            "tan": lambda: x * math.tan(y * deg),
            "val": lambda: x,
        }[op]()

    def paths(self):
        out = []
        for path in self.node.find(NS + "pathLst"):
            sx = self.w / int(path.get("w")) if path.get("w") not in (None, "", "0") else 1
            sy = self.h / int(path.get("h")) if path.get("h") not in (None, "", "0") else 1
            px = lambda v: sx * v / 9525  # noqa: E731
            py = lambda v: sy * v / 9525  # noqa: E731
            pt = lambda e: (px(self.value(e.get("x"))), py(self.value(e.get("y"))))  # noqa: E731
            d, cur, segs = [], (0, 0), 0
            for c in path:
                tag = c.tag[len(NS):]
                if tag in ("moveTo", "lnTo"):
                    cur = pt(c[0])
                    d.append(("M" if tag == "moveTo" else "L") + fmt(cur[0], 2) + " " + fmt(cur[1], 2))
                    segs += tag == "lnTo"
                elif tag == "arcTo":
                    wr, hr = self.value(c.get("wR")), self.value(c.get("hR"))
                    rx, ry = px(wr), py(hr)
                    st = self.value(c.get("stAng")) / 60000
                    sw = self.value(c.get("swAng")) / 60000

                    # The parametric angle of the point at visual angle a (degrees), on the
                    # ellipse in the path's own units (scaling keeps parametric angles).
                    def param(a):
                        r = math.radians(a)
                        return math.degrees(math.atan2(wr * math.sin(r), hr * math.cos(r))) % 360

                    t1 = param(st)
                    cx = cur[0] - rx * math.cos(math.radians(t1))
                    cy = cur[1] - ry * math.sin(math.radians(t1))
                    at = lambda t: (cx + rx * math.cos(math.radians(t)), cy + ry * math.sin(math.radians(t)))  # noqa
                    end = at(param(st + sw))
                    arcs = [at(param(st + sw / 2)), end] if abs(sw) >= 359 else [end]
                    for p in arcs:
                        large = 1 if abs(sw) > 180 else 0
                        sweep = 1 if sw >= 0 else 0
                        d.append("A" + " ".join(fmt(v, 4) for v in (rx, ry, 0, large, sweep, p[0], p[1])) + " ")
                    cur = end
                    segs += 1
                elif tag in ("quadBezTo", "cubicBezTo"):
                    pts = [pt(e) for e in c]
                    nums = [" ".join(fmt(v, 4) + " " for v in p).replace("  ", " ") for p in pts]
                    d.append(("Q " if tag == "quadBezTo" else "C ") + ("".join(nums) if tag == "quadBezTo" else ",".join(nums)))
                    cur = pts[-1]
                    segs += 1
                elif tag == "close" and segs > 0:
                    d.append("z")
                    segs = 0
            out.append("".join(d))
        return out

    def text_rect(self):
        r = self.node.find(NS + "rect")
        if r is None:
            return (0, 0, self.w / 9525, self.h / 9525)
        return tuple(self.value(r.get(k)) / 9525 for k in ("l", "t", "r", "b"))


def main():
    root = ET.parse(os.path.join(ROOT, "data", "shapes", "presetShapeDefinitions.xml")).getroot()
    lines = []
    for name, w, h, adj in CASES:
        s = Shape(root.find(name), w, h, adj)
        adjs = ",".join("%s=%d" % kv for kv in adj.items()) or "-"
        rect = " ".join(fmt(v, 2) for v in s.text_rect())
        lines.append("\t".join([name, str(w), str(h), adjs, rect] + s.paths()))
    with open(os.path.join(ROOT, "tests", "shapes", "golden", "preset_paths.tsv"), "w") as f:
        f.write("\n".join(lines) + "\n")


main()
