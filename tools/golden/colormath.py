#!/usr/bin/python3
"""Writes tests/fixtures/core/colormath.txt, the reference for the HSV conversions
and the Gaussian blur of the core library.

HSV lines: "hsv R G B H S V" with H, S, V from python's colorsys.rgb_to_hsv scaled
to degrees and 0..100 (a grey has hue 0 there; the engine writes 300).

Blur lines: "blur SIGMA RADIUS A B in... | out..." for one channel: a run of bytes
blurred over A..B with a Gaussian of SIGMA cut to RADIUS taps on each side and
normalised over them, every tap beyond the run's ends reading the end pixel; the
output is the exact value rounded to the nearest byte. Only A..B change.

Run from the source root: /usr/bin/python3 tools/golden/colormath.py
"""
import colorsys
import math
import random

OUT = "tests/fixtures/core/colormath.txt"


def blur(run, sigma, radius, a, b):
    w = [math.exp(-(x / sigma) ** 2 / 2) for x in range(-radius, radius + 1)]
    s = sum(w)
    w = [v / s for v in w]
    out = list(run)
    for g in range(a, b + 1):
        acc = 0.0
        for k in range(-radius, radius + 1):
            acc += w[k + radius] * run[min(max(g + k, a), b)]
        out[g] = int(math.floor(acc + 0.5))
    return out


def main():
    rnd = random.Random(104)
    lines = []
    steps = [0, 1, 2, 17, 64, 127, 128, 200, 254, 255]
    for r in steps:
        for g in steps:
            for b in steps:
                h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
                lines.append("hsv %d %d %d %.12f %.12f %.12f" % (r, g, b, h * 360, s * 100, v * 100))
    for _ in range(300):
        r, g, b = (rnd.randrange(256) for _ in range(3))
        h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
        lines.append("hsv %d %d %d %.12f %.12f %.12f" % (r, g, b, h * 360, s * 100, v * 100))
    radii = {0.5: 1, 1: 2, 2: 5, 5: 14, 10: 28}
    for sigma, radius in radii.items():
        for n, a, b in ((80, 0, 79), (80, 10, 60), (5, 0, 4), (40, 7, 7), (64, 3, 50)):
            run = [rnd.randrange(256) for _ in range(n)]
            # a step edge and a plateau, so the clamped ends matter
            for i in range(n // 3, n // 2):
                run[i] = 250
            out = blur(run, sigma, radius, a, b)
            lines.append("blur %g %d %d %d %s | %s" % (sigma, radius, a, b, " ".join(map(str, run)),
                                                       " ".join(map(str, out))))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
