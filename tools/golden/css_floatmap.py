#!/usr/bin/python3
"""Float-map golden table: random band, query and placement sequences, answered by
a per-pixel model of the band rules (every pixel row knows the band it belongs to;
bands are the runs of equal band ids). Writes tests/fixtures/css/floatmap.txt.

Lines: "seq", then per operation
  "L|R top bottom width elem"          add a band to the left/right side
  "W L|R y1 y2 -> width"               WidthAt
  "A top height -> avail leftw rightw"  AvailableWidth
  "F boxw top height elem cl cr -> top leftw rightw"  FindTop
  "B L|R -> t,b,w;t,b,w;..."           the bands after the sequence
"""
import random
import sys

H = 4000
MAP_WIDTH = 400


class Side:
    def __init__(self):
        self.px = [None] * H  # (band id, width, element) per pixel row
        self.next_id = 0

    def bands(self):
        out = []
        y = 0
        while y < H:
            p = self.px[y]
            if p is None:
                y += 1
                continue
            t = y
            while y < H and self.px[y] is not None and self.px[y][0] == p[0]:
                y += 1
            out.append([t, y, p[1], p[2]])
        return out

    def add_band(self, top, bottom, width, elem):
        top = max(0, top)
        if width <= 0 or bottom <= top:
            return
        bands = self.bands()
        after = [b for b in bands if b[1] > top]
        if not after or after[0][0] >= bottom:
            e = elem  # no overlap: a band of its own
        else:
            e = after[0][3]  # the first band it overlaps takes it over
            if after[0][0] == top and after[0][1] == bottom:
                width = max(width, after[0][2])
        self.next_id += 1
        for y in range(top, bottom):
            self.px[y] = (self.next_id, width, e)

    def clear_top(self):
        b = self.bands()
        return b[-1][1] if b else 0

    def width_at(self, y1, y2):
        r = 0
        for t, b, w, _ in self.bands():
            if (y1 <= t < y2 - 1) or (t <= y1 < b - 1):
                r = max(r, w)
        return r

    def fit_top(self, box, t, height, mapw, elem):
        bands = self.bands()
        if not bands or t >= self.clear_top():
            return t, 0
        if box >= mapw:
            return max(t, self.clear_top()), 0
        i = 0
        while i < len(bands) and bands[i][1] <= t:
            if bands[i][3] == elem:
                return t, 0
            i += 1
        w = 0
        while i < len(bands) and bands[i][3] != elem:
            bt, bb, bw, _ = bands[i]
            if bt > t + height or (bt == t + height and height > 0):
                return t, 0
            if t + height >= bb and mapw - box >= bw:
                return t, bw
            w = self.width_at(t, t + height)
            if mapw - box >= w:
                return t, w
            t = bb
            i += 1
            if i == len(bands):
                return t, 0
        return t, w


def available(left, right, top, height):
    if (not left.bands() and not right.bands()) or (top >= left.clear_top() and top >= right.clear_top()):
        return MAP_WIDTH, 0, 0
    lw = left.width_at(top, top + height)
    rw = right.width_at(top, top + height)
    return max(0, MAP_WIDTH - lw - rw), lw, rw


def find_top(left, right, box, top, height, elem, cl, cr):
    width = MAP_WIDTH
    if not left.bands() and not right.bands():
        return top, 0, 0
    t = top
    wide = box > width
    if (cl or wide) and left.width_at(t, t + height) != 0:
        t = max(t, left.clear_top())
    if (cr or wide) and right.width_at(t, t + height) != 0:
        t = max(t, right.clear_top())
        if (cl or wide) and left.width_at(t, t + height) != 0:
            t = max(t, left.clear_top())
    if wide or (cl and cr) or (t >= left.clear_top() and t >= right.clear_top()):
        return t, 0, 0
    if cl or not left.bands() or t >= left.clear_top():
        r, w = right.fit_top(box, t, height, width, elem)
        return r, 0, w
    if cr or not right.bands() or t >= right.clear_top():
        r, w = left.fit_top(box, t, height, width, elem)
        return r, w, 0
    n = 1
    while True:
        lw = left.width_at(t, t + height)
        rw = right.width_at(t, t + height)
        if width >= lw + rw + box:
            return t, lw, rw
        t += 1
        if n > 3000:
            return t, lw, rw
        n += 1


def main():
    rnd = random.Random(16)
    out = []
    for seq in range(120):
        out.append("seq")
        left, right = Side(), Side()
        for _ in range(rnd.randint(1, 14)):
            side = rnd.choice("LR")
            top = rnd.randint(-20, 500)
            bottom = top + rnd.randint(-5, 200)
            width = rnd.randint(-10, 300 if rnd.random() < 0.9 else 420)
            elem = rnd.choice("ab")
            (left if side == "L" else right).add_band(top, bottom, width, elem)
            out.append(f"{side} {top} {bottom} {width} {elem}")
            for _ in range(rnd.randint(0, 3)):
                kind = rnd.choice("WAF")
                if kind == "W":
                    s = rnd.choice("LR")
                    y1 = rnd.randint(-10, 700)
                    y2 = y1 + rnd.randint(0, 60)
                    out.append(f"W {s} {y1} {y2} -> {(left if s == 'L' else right).width_at(y1, y2)}")
                elif kind == "A":
                    t = rnd.randint(0, 700)
                    h = rnd.randint(0, 60)
                    a, lw, rw = available(left, right, t, h)
                    out.append(f"A {t} {h} -> {a} {lw} {rw}")
                else:
                    box = rnd.randint(0, 450)
                    t = rnd.randint(0, 600)
                    h = rnd.randint(0, 80)
                    elem = rnd.choice("abc")
                    cl, cr = rnd.random() < 0.2, rnd.random() < 0.2
                    r, lw, rw = find_top(left, right, box, t, h, elem, cl, cr)
                    out.append(f"F {box} {t} {h} {elem} {int(cl)} {int(cr)} -> {r} {lw} {rw}")
        for name, s in (("L", left), ("R", right)):
            out.append(f"B {name} -> " + ";".join(f"{t},{b},{w}" for t, b, w, _ in s.bands()))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
