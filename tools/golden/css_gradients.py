#!/usr/bin/python3
"""Writes tests/fixtures/css/gradients.txt: the gradient records (kind, keyword
direction, angle, centre, stop colours and positions) the background reader must
build for a set of linear-gradient() and radial-gradient() values. The values are
cut into tokens by python3-tinycss2 and colours read by tinycss2.color3; the
records follow the reader's rules: "to" and legacy keyword directions, degrees,
the centre after "at", unplaced stops spread evenly from 0 % to 100 %.

One line per value: value, radial (0/1), direction, angle, centre x, centre y,
stops as colour@position joined by ";" (tab separated; colours AARRGGBB).

Run from the source root: /usr/bin/python3 tools/golden/css_gradients.py
"""
import tinycss2
import tinycss2.color3

OUT = "tests/fixtures/css/gradients.txt"

VALUES = [
    "linear-gradient(red, blue)",
    "linear-gradient(to right, red, blue)",
    "linear-gradient(to left, #fff, #000)",
    "linear-gradient(top, red, blue)",
    "linear-gradient(left, red, blue)",
    "linear-gradient(to top left, red, blue)",
    "linear-gradient(to bottom right, red, blue)",
    "linear-gradient(to right top, red, green, blue)",
    "linear-gradient(45deg, red, yellow 30%, blue)",
    "linear-gradient(-90deg, red 10%, blue 90%)",
    "linear-gradient(180deg, rgba(0, 0, 0, 0.5), rgb(10, 20, 30) 25%, #abc, white)",
    "linear-gradient(red 5px, blue 20px)",
    "linear-gradient(to bottom, red, orange, yellow, green, blue)",
    "radial-gradient(circle at 30% 40%, red, blue)",
    "radial-gradient(circle, red, blue)",
    "radial-gradient(ellipse at left top, #f00 10%, #00f)",
    "radial-gradient(closest-side at 10px 20px, red, green 50%, blue)",
    "radial-gradient(red, yellow, blue)",
    "radial-gradient(farthest-corner, rgba(255, 0, 0, 0.25), transparent)",
]

DIRS = {"top": 0, "left": 1, "right": 2, "bottom": 3}
NAMES = ["top", "left", "right", "bottom", "top-left", "top-right", "bottom-left", "bottom-right"]
ANGLES = [0, -90, 90, 180, -45, 45, -135, 135]
PAIRS = {("top", "left"): 4, ("top", "right"): 5, ("left", "top"): 4, ("left", "bottom"): 6,
         ("right", "top"): 5, ("right", "bottom"): 7, ("bottom", "left"): 6, ("bottom", "right"): 7}


def argb(token):
    c = tinycss2.color3.parse_color(token)
    return "%02X%02X%02X%02X" % tuple(round(v * 255) for v in (c.alpha, c.red, c.green, c.blue))


def measure(token):
    if token.type == "percentage":
        return "%g%%" % token.value
    if token.type == "dimension":
        return "%g%s" % (token.value, token.unit)
    if token.type == "ident":
        return {"left": "0%", "top": "0%", "center": "50%", "right": "100%", "bottom": "100%"}[token.value]
    return "%gpx" % token.value


def stops(args):
    out = []
    for t in args:
        if t.type in ("ident", "hash", "function"):
            out.append([argb(t), None])
        elif t.type in ("percentage", "dimension") and out:
            out[-1][1] = measure(t)
    n = len(out)
    for i, s in enumerate(out):
        if s[1] is None:
            s[1] = "%g%%" % (100.0 / max(1, n - 1) * i)
    return ";".join("%s@%s" % (c, p) for c, p in out)


def record(value):
    fn = tinycss2.parse_component_value_list(value)[0]
    args = [t for t in fn.arguments if t.type not in ("whitespace", "comment")]
    if fn.lower_name == "linear-gradient":
        direction, angle = 3, 180
        i = 0
        keyword = args[0].type == "ident" and args[0].value == "to"
        if keyword:
            i = 1
        if args[i].type == "ident" and args[i].value in DIRS:
            first = args[i].value
            direction = DIRS[first]
            if not keyword and first == "top":
                direction, first = 3, "bottom"
            nxt = args[i + 1]
            if nxt.type == "ident" and nxt.value in DIRS:
                direction = PAIRS.get((first, nxt.value), direction)
                i += 1
            angle = ANGLES[direction]
            rest = args[i + 1:]
        elif args[i].type == "dimension" and args[i].unit == "deg":
            angle = args[i].value
            rest = args[i + 1:]
        else:
            rest = args[i:]
        return "0\t%s\t%g\t-\t-\t%s" % (NAMES[direction], angle, stops(rest))
    cx, cy = "50%", "50%"
    rest = args
    if not (args[0].type in ("hash", "function") or
            (args[0].type == "ident" and tinycss2.color3.parse_color(args[0]) is not None)):
        comma = next(i for i, t in enumerate(args) if t.type == "literal" and t.value == ",")
        head = args[:comma]
        for i, t in enumerate(head):
            if t.type == "ident" and t.value == "at":
                cx, cy = measure(head[i + 1]), measure(head[i + 2])
        rest = args[comma:]
    return "1\t-\t-\t%s\t%s\t%s" % (cx, cy, stops(rest))


def main():
    with open(OUT, "w", encoding="utf-8") as f:
        for v in VALUES:
            f.write("%s\t%s\n" % (v, record(v)))


if __name__ == "__main__":
    main()
