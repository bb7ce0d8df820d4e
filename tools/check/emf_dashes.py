#!/usr/bin/python3
"""Dashed curves in metafiles, against LibreOffice and rsvg-convert.

matplotlib draws a figure of dashed and dotted curves (2 px, 0.4 px and
half-transparent ones) as SVG and PDF. LibreOffice Draw makes EMFs of them
(soffice --convert-to emf, from the SVG and from the PDF), and of a flat ODG
with a dashed hairline and a dashed 0.5 mm Bezier curve. Each EMF is converted
by imageprobe emf and drawn by rsvg-convert, and drawn by LibreOffice
(--convert-to png); both are trimmed, brought to 400 x 400, blurred by 1 px
and compared: the share of pixels differing by more than 10 %. A curve filled
as an area, or drawn solid, differs by far more than the frames' placement.

Then the EMF our own converter writes from the matplotlib SVG (imageprobe
svgemf) and user-dashes.emf of tools/golden/emf_samples.py (user-style pens,
PS_USERSTYLE, on a Bezier and lines): the dashes must come back as
stroke-dasharray, and
the picture is compared with rsvg-convert of the source SVG. LibreOffice 7.4
draws user-style pens solid, so it is no reference for these two.

Usage: emf_dashes.py [BUILD_DIR] [--keep DIR]
Exits 1 when a figure is over its limit. Needs python3-matplotlib,
libreoffice-draw, librsvg2-bin and imagemagick.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden"))
import emf_samples  # noqa: E402

args = sys.argv[1:]
KEEP = None
if "--keep" in args:
    KEEP = args[args.index("--keep") + 1]
    del args[args.index("--keep"):args.index("--keep") + 2]
BUILD = os.path.abspath(args[0] if args else "build")
PROBE = os.path.join(BUILD, "bin", "imageprobe")
IM = "/usr/bin/"
LIMIT = 10.0  # percent of pixels

ODG = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.graphics">
 <office:styles><draw:stroke-dash draw:name="D" draw:style="rect" draw:dots1="1" draw:dots1-length="0.3cm"
  draw:distance="0.2cm"/></office:styles>
 <office:automatic-styles>
  <style:style style:name="g1" style:family="graphic"><style:graphic-properties draw:stroke="dash"
   draw:stroke-dash="D" svg:stroke-width="0cm" svg:stroke-color="#0000ff" draw:fill="none"/></style:style>
  <style:style style:name="g2" style:family="graphic"><style:graphic-properties draw:stroke="dash"
   draw:stroke-dash="D" svg:stroke-width="0.05cm" svg:stroke-color="#ff0000" draw:fill="none"/></style:style>
 </office:automatic-styles>
 <office:body><office:drawing><draw:page draw:name="p1">
  <draw:path draw:style-name="g1" svg:x="1cm" svg:y="1cm" svg:width="10cm" svg:height="5cm"
   svg:viewBox="0 0 10000 5000" svg:d="M0 2500 C2500 -2500 5000 7500 10000 2500"/>
  <draw:path draw:style-name="g2" svg:x="1cm" svg:y="7cm" svg:width="10cm" svg:height="5cm"
   svg:viewBox="0 0 10000 5000" svg:d="M0 2500 C2500 -2500 5000 7500 10000 2500"/>
 </draw:page></office:drawing></office:body>
</office:document>
"""


def figures(tmp):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np
    x = np.linspace(0, 2 * np.pi, 200)
    made = []
    for name, styles in (("thick", [("--", 2, 1), (":", 2, 1)]), ("thin", [("--", 0.4, 1), ("-.", 1, 1)]),
                         ("alpha", [("--", 2, 0.6), (":", 1, 0.5)])):
        fig, ax = plt.subplots(figsize=(4, 3))
        for (ls, lw, alpha), f in zip(styles, (np.sin, np.cos)):
            ax.plot(x, f(x), ls, linewidth=lw, alpha=alpha)
        for ext in ("svg", "pdf"):
            fig.savefig(os.path.join(tmp, "%s.%s" % (name, ext)))
        plt.close(fig)
        made.append(name)
    return made


def prepared(png, out):
    subprocess.run([IM + "convert", png, "-background", "white", "-alpha", "remove", "-trim", "+repage",
                    "-resize", "400x400!", "-blur", "0x1", out], check=True)


def differing(a, b, tmp):
    pa, pb = os.path.join(tmp, "a.png"), os.path.join(tmp, "b.png")
    prepared(a, pa)
    prepared(b, pb)
    r = subprocess.run([IM + "compare", "-metric", "AE", "-fuzz", "10%", pa, pb, "null:"], capture_output=True,
                       text=True)
    return 100.0 * float(r.stderr.split()[0]) / 160000


def ours(emf, tmp):
    svg, png = emf[:-4] + ".ours.svg", emf[:-4] + ".ours.png"
    subprocess.run([PROBE, "emf", emf, svg], check=True, capture_output=True)
    subprocess.run(["rsvg-convert", "-b", "white", svg, "-o", png], check=True)
    with open(svg) as f:
        dashed = len(re.findall(r"stroke-dasharray=", f.read()))
    return png, dashed


def soffice(src, fmt, outdir):
    os.makedirs(outdir, exist_ok=True)
    subprocess.run(["soffice", "--headless", "--convert-to", fmt, "--outdir", outdir, src], capture_output=True,
                   timeout=180, check=True)
    return os.path.join(outdir, os.path.splitext(os.path.basename(src))[0] + "." + fmt.split(":")[0])


def main():
    bad = 0
    tmp = tempfile.mkdtemp()
    try:
        emfs = []
        for name in figures(tmp):
            emfs.append(("%s.svg via LibreOffice" % name, soffice(os.path.join(tmp, name + ".svg"), "emf",
                                                                 os.path.join(tmp, "svg-" + name))))
            emfs.append(("%s.pdf via LibreOffice" % name,
                         soffice(os.path.join(tmp, name + ".pdf"), "emf:draw_emf_Export",
                                 os.path.join(tmp, "pdf-" + name))))
        with open(os.path.join(tmp, "hairline.fodg"), "w") as f:
            f.write(ODG)
        emfs.append(("hairline.fodg via LibreOffice", soffice(os.path.join(tmp, "hairline.fodg"), "emf", tmp)))
        print("LibreOffice's EMFs: ours beside LibreOffice's PNG, pixels differing (%)")
        for what, emf in emfs:
            png, dashed = ours(emf, tmp)
            theirs = soffice(emf, "png", os.path.join(tmp, "lo-" + os.path.basename(emf)))
            share = differing(png, theirs, tmp)
            flag = "" if share <= LIMIT else "  <- over"
            bad += flag != ""
            print("  %-32s %6.2f %%%s" % (what, share, flag))
        print("EMFs with user-style pens: dashed paths in our SVG, pixels differing from the source (%)")
        made = os.path.join(tmp, "ours-thick.emf")
        html = os.path.join(tmp, "thick.html")
        with open(os.path.join(tmp, "thick.svg")) as f, open(html, "w") as h:
            h.write('<html><body style="margin: 0">' + re.sub(r"<\?xml[^>]*>|<!DOCTYPE[^>]*>", "", f.read()) +
                    "</body></html>")
        subprocess.run([PROBE, "svgemf", html, "384", made], check=True, capture_output=True)
        source = os.path.join(tmp, "thick-source.png")
        subprocess.run(["rsvg-convert", "-b", "white", os.path.join(tmp, "thick.svg"), "-o", source], check=True)
        hand = os.path.join(tmp, "user-dashes.emf")
        with open(hand, "wb") as f:
            f.write(emf_samples.SAMPLES["user-dashes.emf"]())
        for what, emf, reference in (("thick.svg through svgemf", made, source), ("user-style pens", hand, None)):
            png, dashed = ours(emf, tmp)
            share = differing(png, reference, tmp) if reference else 0.0
            flag = "" if dashed >= (3 if emf == hand else 2) and share <= LIMIT else "  <- over"
            bad += flag != ""
            print("  %-32s %3d dashed, %6.2f %%%s" % (what, dashed, share, flag))
    finally:
        if KEEP:
            shutil.copytree(tmp, KEEP, dirs_exist_ok=True)
        shutil.rmtree(tmp, ignore_errors=True)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
