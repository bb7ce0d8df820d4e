#!/usr/bin/python3
"""Fax-coded pictures and their rows for the CCITT decoder tests.

python3-pil (libtiff) encodes bitmaps of noise, blocks and rendered text as
Group 4, one-dimensional Group 3 and two-dimensional Group 3 (K 4) TIFFs; the
coded strips and the rows PIL reads back go to tests/fixtures/pdf/ccitt/ as
NAME.fax and NAME.rows, and cases.txt lists "NAME K COLUMNS ROWS". PIL's 1-bit
rows hold 1 for white, which is the decoder's output with BlackIs1 (the TIFFs
are MinIsBlack, so the coded "white" runs are 0 bits).

usage: tools/golden/pdf_ccitt.py
"""
import os
import random

from PIL import Image, ImageDraw, TiffImagePlugin

OUT = os.path.join(os.path.dirname(__file__), "../../tests/fixtures/pdf/ccitt")


def strips(path):
    im = Image.open(path)
    data = open(path, "rb").read()
    return b"".join(data[o:o + c] for o, c in zip(im.tag_v2[273], im.tag_v2[279]))


def bitmap(w, h, seed):
    random.seed(seed)
    im = Image.new("1", (w, h), 1)
    d = ImageDraw.Draw(im)
    for _ in range(max(1, w * h // 400)):
        x, y = random.randrange(w), random.randrange(h)
        d.rectangle([x, y, x + random.randrange(1, 40), y + random.randrange(1, 5)], fill=0)
    for y in range(0, h, 7):
        for x in range(w):
            if random.random() < 0.1:
                im.putpixel((x, y), 0)
    if w >= 300:
        d.text((5, 5), "Hello fax 123", fill=0)
    return im


def main():
    os.makedirs(OUT, exist_ok=True)
    cases = []
    sizes = [(1, 5), (7, 9), (10, 4), (300, 60), (1728, 25), (2481, 12)]
    for i, (w, h) in enumerate(sizes):
        im = bitmap(w, h, i)
        for kind, k in (("g4", -1), ("g3", 0), ("g3k4", 4)):
            name = "%s-%dx%d" % (kind, w, h)
            tif = os.path.join(OUT, name + ".tif")
            if kind == "g3k4":
                info = TiffImagePlugin.ImageFileDirectory_v2()
                info[292] = 1  # two-dimensional coding; 196 dpi makes K 4
                im.save(tif, compression="group3", tiffinfo=info, dpi=(204, 196))
            else:
                im.save(tif, compression="group4" if k < 0 else "group3")
            with open(os.path.join(OUT, name + ".fax"), "wb") as f:
                f.write(strips(tif))
            with open(os.path.join(OUT, name + ".rows"), "wb") as f:
                f.write(im.tobytes())
            os.remove(tif)
            cases.append("%s %d %d %d" % (name, k, w, h))
    with open(os.path.join(OUT, "cases.txt"), "w") as f:
        f.write("\n".join(cases) + "\n")


if __name__ == "__main__":
    main()
