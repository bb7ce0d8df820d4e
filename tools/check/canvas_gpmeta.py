#!/usr/bin/python3
"""Paged output of the GDI+-role print canvas against poppler, ImageMagick and emf2svg.

Three A4 portrait pages and a landscape one (DejaVu text with the footer
"Page n of $$|$#", paths, a gradient, a PNG) are recorded by canvas-render
--canvas gpmeta, which writes the PDF, each page's AsImage PNG and its
AsMetaFileBytes. Checked:
  - pdfinfo: 4 pages, 595 x 842 points and 842 x 595 for the last;
  - pdftotext -layout: "of 4" followed by four blanks on every page;
  - pdffonts: every font embedded; qpdf --check passes;
  - pdftoppm -r 96 of each page against the page's AsImage PNG
    (compare -metric AE -fuzz 10%), under ALLOWED_SHARE of the page's pixels;
  - each page's metafile through emf2svg-conv and rsvg-convert: the ink box
    within 2 px of the AsImage one, and the footer text present in the SVG.

Usage: canvas_gpmeta.py BUILD_DIR [OUT_DIR]
Exits 1 when a check fails.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TOOL = os.path.abspath(os.path.join(BUILD, "bin/canvas-render"))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROSE = os.path.join(ROOT, "tests/fixtures/backends/gdi/rose.png")
# Anti-aliased edges and glyphs rasterised by poppler rather than Cairo.
ALLOWED_SHARE = 0.01


def page(n, landscape=False):
    w = 1100 if landscape else 760
    return "\n".join([
        "rect #FFFFFFFF 0 0 %d 1100" % w,
        "text 40 30 600 40 family=DejaVu_Sans size=24 color=#FF000000 Glyph table %d" % n,
        "rect gradient(90,40,90,440,190,0:#FF2040C0,1:#FFE0C020) 40 90 400 100",
        "path #FF208020 nonzero M 500 90 C 560 60 640 120 600 190 L 480 190 Z",
        "outline #FF000000 width=3 join=round M 40 230 L 440 230 L 240 330 Z",
        "image 480 230 140 92 %s" % ROSE,
        "text 40 360 600 30 family=DejaVu_Serif size=16 color=#FF303030 "
        "The quick brown fox jumps over the lazy dog.",
        "text 40 %d 400 30 family=DejaVu_Sans size=14 color=#FF000000 Page %d of $$|$#"
        % (700 if landscape else 1040, n),
    ])


def ink_box(png):
    out = subprocess.check_output(["convert", png, "-background", "white", "-flatten", "-fuzz", "10%",
                                   "-trim", "-format", "%w %h %X %Y", "info:"], text=True)
    w, h, x, y = out.split()
    return int(x), int(y), int(x) + int(w), int(y) + int(h)


def main():
    out_dir = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="gpmeta-")
    os.makedirs(out_dir, exist_ok=True)
    scene = os.path.join(out_dir, "pages.txt")
    with open(scene, "w") as f:
        f.write("\nnewpage\n".join([page(1), page(2), page(3)]) + "\nnewpage landscape\n" + page(4, True) + "\n")
    prefix = os.path.join(out_dir, "pages")
    subprocess.run([TOOL, "--canvas", "gpmeta", scene, prefix], check=True)
    pdf = prefix + ".pdf"
    bad = 0

    info = subprocess.check_output(["pdfinfo", "-f", "1", "-l", "4", pdf], text=True)
    sizes = re.findall(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)", info)
    want = [("595", "842")] * 3 + [("842", "595")]
    got = [(str(round(float(a))), str(round(float(b)))) for a, b in sizes]
    print("pdfinfo sizes:", got)
    bad += got != want or not re.search(r"^Pages:\s+4$", info, re.M)

    for n in range(1, 5):
        text = subprocess.check_output(["pdftotext", "-layout", "-f", str(n), "-l", str(n), pdf, "-"], text=True)
        ok = ("Page %d of 4    " % n) in text or re.search(r"Page %d of 4\s*$" % n, text, re.M)
        print("page %d footer: %s" % (n, "of 4" if ok else "MISSING"))
        bad += not ok

    fonts = subprocess.check_output(["pdffonts", pdf], text=True).splitlines()[2:]
    emb = all(line.split()[-5] == "yes" for line in fonts)
    print("pdffonts: %d fonts, all embedded: %s" % (len(fonts), emb))
    bad += not fonts or not emb
    qpdf = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
    print("qpdf --check:", "ok" if qpdf.returncode == 0 else qpdf.stdout + qpdf.stderr)
    bad += qpdf.returncode != 0

    subprocess.run(["pdftoppm", "-r", "96", "-png", pdf, os.path.join(out_dir, "poppler")], check=True)
    for n in range(1, 5):
        mine = "%s-%d.png" % (prefix, n)
        theirs = os.path.join(out_dir, "poppler-%d.png" % n)
        flat = os.path.join(out_dir, "flat-%d.png" % n)
        subprocess.run(["convert", mine, "-background", "white", "-flatten", flat], check=True)
        r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", flat, theirs, os.devnull],
                           capture_output=True, text=True)
        differ = float(r.stderr.split()[0])
        dims = subprocess.check_output(["identify", "-format", "%w %h", flat], text=True).split()
        share = differ / (int(dims[0]) * int(dims[1]))
        print("page %d: %d pixels differ from poppler's (%.3f%%)" % (n, differ, 100 * share))
        bad += share > ALLOWED_SHARE

    if shutil.which("emf2svg-conv"):
        for n in range(1, 5):
            emf = "%s-%d.emf" % (prefix, n)
            svg = os.path.join(out_dir, "emf-%d.svg" % n)
            png = os.path.join(out_dir, "emf-%d.png" % n)
            subprocess.run(["emf2svg-conv", "-i", emf, "-o", svg], check=True)
            subprocess.run(["rsvg-convert", "-b", "white", "-o", png, svg], check=True)
            a, b = ink_box("%s-%d.png" % (prefix, n)), ink_box(png)
            near = all(abs(x - y) <= 2 for x, y in zip(a, b))
            has_text = "Page %d of 4" % n in open(svg, encoding="utf-8", errors="replace").read()
            print("page %d emf2svg: ink %s vs %s, footer text %s" % (n, b, a, "present" if has_text else "MISSING"))
            bad += not near or not has_text
    else:
        print("emf2svg-conv not installed: metafile check left out")
    print("output in", out_dir)
    sys.exit(1 if bad else 0)


main()
