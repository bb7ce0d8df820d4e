#!/usr/bin/python3
"""Slides of LibreOffice's Impress templates beside LibreOffice's own rendering.

Every template LibreOffice installs (share/template/common/presnt/*.otp) and a
deck written from real text are saved by LibreOffice as PPTX and PPT; LibreOffice
renders each saved file to PDF (pdftoppm makes the pictures) and officeprobe
converts it to HTML, each slide of which Chromium draws at the deck's size. Both
pictures are scaled to 64 x 36; a slide looks like LibreOffice's when the mean
difference of the channel values is at most 10 (of 255).

    tools/check/slides_look.py [build] [work folder]    (the folder keeps the
                                                        suite's conversions)
Prints one line per deck and format and the totals; --list names every slide
that looks different, --pptx or --ppt checks one format.
"""
import glob
import html
import os
import re
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from office_look import ODF_NAMESPACES  # noqa: E402

ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
BUILD = ARGS[0] if ARGS else "build"
WORK = ARGS[1] if len(ARGS) > 1 else "/tmp/slides_look"
LIST = "--list" in sys.argv
FORMATS = [f for f in ("pptx", "ppt") if "--" + f in sys.argv] or ["pptx", "ppt"]
TEMPLATES = "/usr/lib/libreoffice/share/template/common/presnt"
SIZE = (64, 36)
LIMIT = 10


def real_text_deck(path):
    """A flat ODF deck of titles and bullets taken from an installed text."""
    source = "/usr/share/common-licenses/GPL-3"
    words = open(source, encoding="utf-8").read().split() if os.path.exists(source) else ["text"] * 400
    pages = []
    for i in range(6):
        chunk = words[i * 60:(i + 1) * 60]
        title = html.escape(" ".join(chunk[:5]))
        items = "".join("<text:list-item><text:p>%s</text:p></text:list-item>" % html.escape(" ".join(chunk[k:k + 9]))
                        for k in range(5, 50, 9))
        pages.append(
            '<draw:page draw:name="p%d" draw:master-page-name="Default">'
            '<draw:frame presentation:class="title" svg:x="1cm" svg:y="0.8cm" svg:width="26cm" svg:height="2.6cm">'
            '<draw:text-box><text:p>%s</text:p></draw:text-box></draw:frame>'
            '<draw:frame presentation:class="outline" svg:x="1cm" svg:y="4cm" svg:width="26cm" svg:height="10cm">'
            '<draw:text-box><text:list>%s</text:list></draw:text-box></draw:frame></draw:page>' % (i, title, items))
    doc = ('<?xml version="1.0" encoding="UTF-8"?><office:document %s '
           'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
           'office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">'
           '<office:automatic-styles><style:page-layout style:name="pm"><style:page-layout-properties '
           'fo:page-width="28cm" fo:page-height="15.75cm" '
           'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"/></style:page-layout>'
           '</office:automatic-styles><office:master-styles><style:master-page style:name="Default" '
           'style:page-layout-name="pm"/></office:master-styles><office:body><office:presentation>%s'
           '</office:presentation></office:body></office:document>' % (ODF_NAMESPACES, "".join(pages)))
    with open(path, "w", encoding="utf-8") as f:
        f.write(doc)


def soffice(fmt, outdir, files):
    todo = [f for f in files if not os.path.exists(
        os.path.join(outdir, os.path.splitext(os.path.basename(f))[0] + "." + fmt))]
    if todo:
        subprocess.run(["soffice", "--headless", "--convert-to", fmt, "--outdir", outdir, *todo],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1800)


def small(png):
    return np.asarray(Image.open(png).convert("RGB").resize(SIZE, Image.BILINEAR), np.float64)


def theirs(pdf, folder):
    os.makedirs(folder, exist_ok=True)
    if not glob.glob(os.path.join(folder, "p-*.png")):
        subprocess.run(["pdftoppm", "-r", "24", "-png", pdf, os.path.join(folder, "p")], check=True)
    return [small(p) for p in sorted(glob.glob(os.path.join(folder, "p-*.png")))]


def ours(path, folder):
    os.makedirs(folder, exist_ok=True)
    out = subprocess.run([os.path.join(BUILD, "bin/officeprobe"), "--html", path], capture_output=True,
                         timeout=300)
    text = out.stdout.decode("utf-8", "replace")
    css = subprocess.run([os.path.join(BUILD, "bin/officeprobe"), "--css", path], capture_output=True,
                         timeout=300).stdout.decode("utf-8", "replace")
    starts = [m.start() for m in re.finditer(r'<div class="slide part"', text)]
    pictures = []
    for i, start in enumerate(starts):
        part = text[start:starts[i + 1] if i + 1 < len(starts) else len(text)]
        m = re.search(r"width: (\d+)px; height: (\d+)px", part)
        w, h = (int(m.group(1)), int(m.group(2))) if m else (1058, 595)
        page = os.path.join(folder, "s%03d.html" % i)
        png = os.path.join(folder, "s%03d.png" % i)
        # The stylesheet's on-screen margin only spaces the slides apart in a
        # viewer (printed slides have none): the picture is the slide alone.
        with open(page, "w", encoding="utf-8") as f:
            f.write('<!DOCTYPE html><html><head><meta charset="utf-8"><style>body{margin:0}%s'
                    '.slide.part{margin:0}</style></head><body>%s</body></html>' % (css, part))
        subprocess.run(["chromium-headless-shell", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                        "--screenshot=" + png, "--window-size=%d,%d" % (w, h), "file://" + os.path.abspath(page)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        pictures.append(small(png) if os.path.exists(png) else None)
    return pictures


def main():
    os.makedirs(WORK, exist_ok=True)
    src = os.path.join(WORK, "src")
    os.makedirs(src, exist_ok=True)
    for t in glob.glob(os.path.join(TEMPLATES, "*.otp")):
        dst = os.path.join(src, os.path.basename(t))
        if not os.path.exists(dst):
            subprocess.run(["cp", t, dst], check=True)
    deck = os.path.join(src, "real-text.fodp")
    if not os.path.exists(deck):
        real_text_deck(deck)
    sources = sorted(glob.glob(os.path.join(src, "*.otp"))) + [deck]
    totals = {}
    for fmt in FORMATS:
        saved = os.path.join(WORK, fmt)
        soffice(fmt, saved, sources)
        files = sorted(glob.glob(os.path.join(saved, "*." + fmt)))
        soffice("pdf", os.path.join(WORK, fmt + "-pdf"), files)
        good = count = 0
        for f in files:
            name = os.path.splitext(os.path.basename(f))[0]
            pdf = os.path.join(WORK, fmt + "-pdf", name + ".pdf")
            if not os.path.exists(pdf):
                continue
            a = theirs(pdf, os.path.join(WORK, fmt + "-lo", name))
            b = ours(f, os.path.join(WORK, fmt + "-ours", name))
            diffs = []
            for i, ref in enumerate(a):
                mine = b[i] if i < len(b) else None
                diffs.append(255.0 if mine is None else float(np.mean(np.abs(ref - mine))))
            ok = sum(d <= LIMIT for d in diffs)
            good += ok
            count += len(diffs)
            print("%-5s %-24s %2d of %2d slides alike%s" % (fmt, name, ok, len(diffs),
                                                           "" if len(b) == len(a) else
                                                           " (%d slides written, %d shown)" % (len(b), len(a))))
            if LIST:
                for i, d in enumerate(diffs):
                    if d > LIMIT:
                        print("      slide %d: mean difference %.1f" % (i + 1, d))
        totals[fmt] = (good, count)
    for fmt, (good, count) in totals.items():
        print("%s: %d of %d slides look like LibreOffice's (mean difference <= %d at %dx%d)" % (
            fmt.upper(), good, count, LIMIT, SIZE[0], SIZE[1]))


if __name__ == "__main__":
    main()
