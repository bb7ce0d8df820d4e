#!/usr/bin/python3
"""Writes tests/fixtures/css/animation_values.txt: the values of float and colour
value animations, computed independently from the formulas of the design.

  ease TIMING START END ALLTIME N VALUE
      a float animation START -> END over ALLTIME ms with timing 0..4 (ease,
      ease-in, ease-out, ease-in-out, linear), the value after StepValue(N):
      progress min(1, N / ALLTIME) as a 32-bit float, the curve at progress x 100
      of 100 (u = t / d and v = t / (d / 2) rounded to 32-bit floats, the result
      too), snapped to END within |START - END| / 200.
  color START END ALLTIME N VALUE
      a colour animation (hexadecimal ARGB), linear in time on premultiplied
      channels: MulDiv rounds halves away from zero; alpha and channels are kept to
      8 bits; a current alpha of 0 or 1 gives zero channels.

Run from the source root: /usr/bin/python3 tools/golden/css_animation.py
"""
import random
import struct

OUT = "tests/fixtures/css/animation_values.txt"


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def ease(t, b, c, d, timing):
    if d == 0:
        return f32(b + c)
    u = f32(t / d)
    v = f32(t / (d / 2))
    if timing == 0:
        if v < 1:
            r = c / 2 * v * v + b
        else:
            w = v - 1
            r = -c / 2 * (w * (w - 2) - 1) + b
    elif timing == 1:
        r = c * u * u + b
    elif timing == 2:
        r = -c * u * (u - 2) + b
    elif timing == 3:
        if v < 1:
            r = c / 2 * v * v * v + b
        else:
            w = v - 2
            r = c / 2 * (w * w * w + 2) + b
    else:
        r = c * t / d + b
    return f32(r)


def float_value(start, end, alltime, n, timing):
    start, end = f32(start), f32(end)
    if n < alltime:
        pos = f32(min(1.0, n / alltime))
        x = ease(f32(pos * 100), start, f32(end - start), 100.0, timing)
    else:
        x = end
    if f32(abs(f32(x - end))) < f32(f32(abs(f32(start - end))) / 200):
        x = end
    return x


def muldiv(a, b, c):
    p = a * b
    q = (2 * abs(p) + abs(c)) // (2 * abs(c))
    return q if (p < 0) == (c < 0) or q == 0 else -q


def color_value(start, end, t, n):
    if n >= t or f32(min(1.0, n / t)) >= 1:
        return end
    sa, ea = start >> 24, end >> 24
    g = muldiv(sa - ea, n, t) & 0xFF
    a = (sa - g) & 0xFF
    out = a << 24
    if sa != g and sa != ((g + 1) & 0xFF):
        for shift in (0, 8, 16):
            s = muldiv((start >> shift) & 0xFF, sa, 255)
            e = muldiv((end >> shift) & 0xFF, ea, 255) & 0xFF
            out |= (muldiv(s - muldiv(s - e, n, t), 255, a) & 0xFF) << shift
    return out


def main():
    rnd = random.Random(163)
    lines = []
    for timing in range(5):
        for start, end, alltime in ((0, 100, 1000), (20, -30.5, 700), (1e6, 1e6 + 3, 250)):
            for n in range(0, alltime + 20, 5):
                lines.append("ease %d %r %r %d %d %.9g" % (timing, start, end, alltime, n,
                                                        float_value(start, end, alltime, n, timing)))
    pairs = [(0xFFFF0000, 0xFF0000FF, 100, 50), (0xFF102030, 0x00000000, 300, 299), (0x00000000, 0xFFFFFFFF, 300, 2)]
    for _ in range(2000):
        start, end = rnd.getrandbits(32), rnd.getrandbits(32)
        if rnd.random() < 0.2:
            end &= 0x00FFFFFF
        t = rnd.randint(1, 5000)
        pairs.append((start, end, t, rnd.randint(0, t)))
    for start, end, t, n in pairs:
        lines.append("color %08X %08X %d %d %08X" % (start, end, t, n, color_value(start, end, t, n)))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
