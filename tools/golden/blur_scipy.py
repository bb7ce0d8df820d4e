#!/usr/bin/python3
"""Writes tests/fixtures/draw/blur_scipy.txt, the reference of the plain bitmap
blur (BlurBitmap with corner radius 10000): scipy.ndimage.gaussian_filter over
each byte of premultiplied 32-bit pixels, mode "nearest", for a few sigmas.

The picture is 48 x 36 transparent pixels with two filled rectangles, each pixel
premultiplied (MulDiv(byte, alpha, 255), halves away from zero), the second drawn
over the first:
  (10, 8) - (30, 24) colour 80FF4020
  (24, 18) - (40, 30) colour FF00C0FF
One line per sigma: "sigma S", then 36 lines of 48 hexadecimal ARGB values.

Run from the source root: /usr/bin/python3 tools/golden/blur_scipy.py
"""
import numpy as np
from scipy import ndimage

OUT = "tests/fixtures/draw/blur_scipy.txt"
W, H = 48, 36
RECTS = [((10, 8, 30, 24), 0x80FF4020), ((24, 18, 40, 30), 0xFF00C0FF)]


def premultiply(c):
    a = c >> 24
    out = [a]
    for shift in (16, 8, 0):
        v = (c >> shift) & 255
        out.append((v * a * 2 + 255) // 510)
    return out  # a, r, g, b


def picture():
    img = np.zeros((H, W, 4), dtype=np.float64)
    for (l, t, r, b), c in RECTS:
        img[t:b, l:r, :] = premultiply(c)
    return img


def main():
    lines = []
    src = picture()
    for sigma in (1.5, 3.0, 5.0):
        out = np.empty_like(src)
        for ch in range(4):
            out[:, :, ch] = ndimage.gaussian_filter(src[:, :, ch], sigma, mode="nearest")
        lines.append("sigma %g" % sigma)
        for y in range(H):
            row = []
            for x in range(W):
                a, r, g, b = (int(np.floor(out[y, x, k] + 0.5)) for k in range(4))
                row.append("%02X%02X%02X%02X" % (a, r, g, b))
            lines.append(" ".join(row))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
