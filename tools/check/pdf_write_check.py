#!/usr/bin/python3
"""Checks the PDF writer against independent tools.

usage: pdf_write_check.py PDFPROBE OUTDIR [PAGES]

pdfprobe paint writes the recorded check pages (licence text in DejaVu Sans,
Liberation Serif bold and italic and Arial, a CJK page, shapes and pictures)
through the engine's exporter and through the Cairo one. Then: qpdf --check
without warnings, pdfinfo page count and A4 size, pdffonts (every font embedded,
CID TrueType, with ToUnicode), pdftotext giving the drawn lines in order, each
FontFile2 opened by fontTools (outlines only for used glyphs, their components
and .notdef; W = hmtx x 1000 / unitsPerEm), pdfimages (one image per picture,
a soft mask for the alpha PNG), picture PSNR against the sources, and
pdftoppm -r 96 of each page beside the Cairo exporter's page (RMSE).
Needs qpdf, poppler-utils, python3-pikepdf, python3-fonttools, python3-pil,
imagemagick, fonts-noto-cjk.
"""
import io
import math
import os
import re
import subprocess
import sys

import pikepdf
from fontTools.ttLib import TTFont
from PIL import Image

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def gradient(w, h):
    # The painter's picture (tools/pdfprobe/pdfpainter.h Gradient), as RGB.
    img = Image.new("RGB", (w, h))
    for y in range(h):
        for x in range(w):
            img.putpixel((x, y), (255 - 255 * x // w, 128 + 127 * x // w, 255 * y // h))
    return img


def psnr(a, b):
    a, b = a.convert("RGB"), b.convert("RGB").resize(a.size)
    se = sum((p - q) ** 2 for pa, pb in zip(a.getdata(), b.getdata()) for p, q in zip(pa, pb))
    mse = se / (a.size[0] * a.size[1] * 3)
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def main():
    probe, out = sys.argv[1], sys.argv[2]
    pages = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    os.makedirs(out, exist_ok=True)
    ours, cairo = os.path.join(out, "ours.pdf"), os.path.join(out, "cairo.pdf")
    lines = run(probe, "paint", ours, str(pages)).stdout.splitlines()
    run(probe, "paint", cairo, str(pages), "cairo")

    q = run("qpdf", "--check", ours)
    check(q.returncode == 0 and "WARNING" not in q.stdout + q.stderr, "qpdf --check clean")
    info = run("pdfinfo", ours).stdout
    check(re.search(r"Pages:\s+%d\b" % pages, info) is not None, "pdfinfo: %d pages" % pages)
    check("595 x 842 pts" in info, "pdfinfo: 595 x 842 pt")

    fonts = run("pdffonts", ours).stdout.splitlines()[2:]
    check(len(fonts) == 5, "pdffonts: five fonts")
    for f in fonts:
        check("CID TrueType" in f and re.search(r"\byes\s+\S+\s+yes\b", f) is not None,
              "pdffonts: embedded CID TrueType with ToUnicode: " + f.split()[0])

    text = re.sub(r"\s+", "", run("pdftotext", ours, "-").stdout)
    at, missing = 0, 0
    for line in lines:
        want = re.sub(r"\s+", "", line)
        found = text.find(want, at)
        if found < 0:
            missing += 1
        else:
            at = found + len(want)
    check(missing == 0, "pdftotext: %d lines in order (%d missing)" % (len(lines), missing))

    pdf = pikepdf.open(ours)
    seen = set()
    for page in pdf.pages[:2]:
        for name, font in page.Resources.Font.items():
            if font.objgen in seen:
                continue
            seen.add(font.objgen)
            cid = font.DescendantFonts[0]
            tt = TTFont(io.BytesIO(cid.FontDescriptor.FontFile2.read_bytes()))
            order, glyf, hmtx = tt.getGlyphOrder(), tt["glyf"], tt["hmtx"]
            upm = tt["head"].unitsPerEm
            w = list(cid.W)
            used, bad = set(), 0
            for i in range(0, len(w), 2):
                first = int(w[i])
                for k, width in enumerate(w[i + 1]):
                    used.add(first + k)
                    adv = hmtx[order[first + k]][0]
                    bad += int(width) != int(math.floor(adv * 1000 / upm + 0.5))
            check(bad == 0, "%s %s: W = hmtx x 1000 / upm (%d glyphs)" % (name, font.BaseFont, len(used)))
            keep = set(used) | {0}
            for g in list(keep):
                if g < len(order) and glyf[order[g]].isComposite():
                    keep |= {order.index(c) for c in glyf[order[g]].getComponentNames(glyf)}
            extra = [g for g, n in enumerate(order) if glyf[n].numberOfContours != 0 and g not in keep]
            check(not extra, "%s: outlines only for used glyphs, components and .notdef (%d extra)" % (name, len(extra)))

    listing = run("pdfimages", "-list", ours).stdout.splitlines()[2:]
    kinds = [l.split()[2] for l in listing]
    check(kinds.count("image") == 5 and kinds.count("smask") == 1,
          "pdfimages: five images drawn (one twice, the same object), one smask")
    objects = {l.split()[10] for l in listing if l.split()[2] == "image"}
    check(len(objects) == 4, "pdfimages: four distinct image objects")
    xo = pdf.pages[2].Resources.XObject
    sources = [gradient(120, 80), gradient(120, 80), None, gradient(160, 100)]
    gif = Image.open(io.BytesIO(bytes([
        0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x0C, 0x00, 0x08, 0x00, 0x81, 0x00, 0x00, 0xFF, 0x00, 0x00,
        0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00,
        0x08, 0x00, 0x00, 0x08, 0x28, 0x00, 0x01, 0x08, 0x04, 0x10, 0xA0, 0x60, 0x00, 0x01, 0x08, 0x05,
        0x0C, 0x24, 0x68, 0x30, 0xA1, 0xC2, 0x81, 0x06, 0x0F, 0x26, 0x5C, 0x18, 0xD1, 0x61, 0xC5, 0x89,
        0x10, 0x1B, 0x62, 0x14, 0x78, 0x11, 0x21, 0x45, 0x8D, 0x1E, 0x07, 0x06, 0x04, 0x00, 0x3B])))
    sources[2] = gif
    for i, src in enumerate(sources):
        img = pikepdf.PdfImage(xo["/Im%d" % i]).as_pil_image()
        value = psnr(img, src)
        check(value > 35, "picture Im%d PSNR %.1f dB" % (i, value))

    for name, path in (("ours", ours), ("cairo", cairo)):
        run("pdftoppm", "-r", "96", "-png", "-l", "3", path, os.path.join(out, name))
    for i in range(1, 4):
        a, b = os.path.join(out, "ours-%d.png" % i), os.path.join(out, "cairo-%d.png" % i)
        r = run("compare", "-metric", "RMSE", a, b, os.path.join(out, "diff-%d.png" % i))
        value = float(re.search(r"\(([0-9.e-]+)\)", r.stderr).group(1))
        check(value < 0.2, "page %d beside the Cairo exporter: RMSE %.3f" % (i, value))
    print("sizes: ours %d bytes, cairo %d bytes" % (os.path.getsize(ours), os.path.getsize(cairo)))
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
