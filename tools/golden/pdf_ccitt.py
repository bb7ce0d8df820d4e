#!/usr/bin/python3
"""Fax-coded pictures and their rows for the CCITT decoder tests.

python3-pil (libtiff) encodes bitmaps of noise, blocks and rendered text as
Group 4, one-dimensional Group 3 and two-dimensional Group 3 (K 4) TIFFs; the
coded strips and the rows PIL reads back go to tests/fixtures/pdf/ccitt/ as
NAME.fax and NAME.rows, and cases.txt lists "NAME K COLUMNS ROWS". PIL's 1-bit
rows hold 1 for white, which is the decoder's output with BlackIs1 (the TIFFs
are MinIsBlack, so the coded "white" runs are 0 bits).

Ghostscript's CCITTFaxEncode codes three more bitmaps with K -1, 0 and 4, each
with and without EncodedByteAlign and EndOfLine, as gs-WxH-kK[-align][-eol].fax
(BlackIs1, so their rows are the source bytes, written once as gs-WxH.rows).
Their lines in cases.txt add the words "align" and "eol" and "rows=gs-WxH".

usage: tools/golden/pdf_ccitt.py
"""
import os
import random
import subprocess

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
    cases += ghostscript_cases()
    with open(os.path.join(OUT, "cases.txt"), "w") as f:
        f.write("\n".join(cases) + "\n")


def ghostscript_cases():
    cases = []
    for i, (w, h) in enumerate(((13, 9), (300, 40), (1728, 12))):
        im = bitmap(w, h, 10 + i)
        stem = "gs-%dx%d" % (w, h)
        src = os.path.join(OUT, stem + ".rows")
        with open(src, "wb") as f:
            f.write(im.tobytes())
        for k in (-1, 0, 4):
            for align in (False, True):
                for eol in (False, True):
                    name = "%s-k%d%s%s" % (stem, k, "-align" if align else "", "-eol" if eol else "")
                    ps = ("(%s) (r) file /in exch def (%s) (w) file "
                          "<< /K %d /Columns %d /Rows %d /EncodedByteAlign %s /EndOfLine %s /BlackIs1 true >> "
                          "/CCITTFaxEncode filter /out exch def "
                          "{ in 4096 string readstring exch out exch writestring not {exit} if } loop "
                          "out closefile quit" % (src, os.path.join(OUT, name + ".fax"), k, w, h,
                                                 str(align).lower(), str(eol).lower()))
                    subprocess.run(["gs", "-q", "-dNOSAFER", "-dNODISPLAY", "-dBATCH", "-c", ps], check=True)
                    cases.append(" ".join(["%s %d %d %d" % (name, k, w, h)] + ["align"] * align + ["eol"] * eol
                                          + ["rows=" + stem]))
    return cases


if __name__ == "__main__":
    main()
