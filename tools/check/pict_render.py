#!/usr/bin/python3
"""Our PICT to SVG against ImageMagick, for the fixtures of tests/fixtures/pict.

    tools/check/pict_render.py [build folder]      (default: build)

For each pixel fixture that ImageMagick reads (pixels.tsv, "magick"): the PNG
embedded in our SVG must decode to exactly the pixels of `convert x.pict rgba:-`
(compare -metric AE 0), and the whole SVG rasterised by rsvg-convert at the
picture size must match ImageMagick's rendering (AE with a 2% fuzz, for
antialiasing). The SVG is written for HTML (lower-case viewbox, no namespaces);
the check adds what a standalone SVG file needs. Drawing fixtures are rendered
by rsvg-convert and by LibreOffice into /tmp/pict_render/ to be looked at side by
side. Needs imagemagick, librsvg2-bin and (for the drawings) libreoffice.
"""
import base64
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "pict")
CONVERT, COMPARE = "/usr/bin/convert", "/usr/bin/compare"
OUT = "/tmp/pict_render"


def standalone(svg):
    svg = svg.replace("<svg ", '<svg xmlns="http://www.w3.org/2000/svg" '
                      'xmlns:xlink="http://www.w3.org/1999/xlink" ', 1)
    return svg.replace(' viewbox="', ' viewBox="', 1)


def ae(a, b, fuzz=None):
    args = [COMPARE, "-metric", "AE"] + (["-fuzz", fuzz] if fuzz else []) + [a, b, "null:"]
    r = subprocess.run(args, capture_output=True, text=True)
    return r.stderr.strip()


def main():
    probe = os.path.join(ROOT, sys.argv[1] if len(sys.argv) > 1 else "build", "bin", "pictprobe")
    os.makedirs(OUT, exist_ok=True)
    bad = 0
    for line in open(os.path.join(FIXTURES, "pixels.tsv")):
        if line.startswith("#"):
            continue
        name, w, h, _, who = line.rstrip("\n").split("\t")
        if who != "magick":
            continue
        pict = os.path.join(FIXTURES, name + ".pict")
        svg = subprocess.run([probe, pict], check=True, capture_output=True, text=True).stdout
        m = re.search(r'base64,([^"]*)"', svg)
        png = os.path.join(OUT, name + ".embedded.png")
        with open(png, "wb") as f:
            f.write(base64.b64decode(m.group(1).replace("&#xA;", "").replace("\r", "")))
        ours = subprocess.run([CONVERT, png, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
        theirs = subprocess.run([CONVERT, pict, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
        magick_png = os.path.join(OUT, name + ".magick.png")
        subprocess.run([CONVERT, pict, magick_png], check=True)
        svg_file = os.path.join(OUT, name + ".svg")
        with open(svg_file, "w") as f:
            f.write(standalone(svg))
        rendered = os.path.join(OUT, name + ".rsvg.png")
        subprocess.run(["rsvg-convert", "-w", w, "-h", h, svg_file, "-o", rendered], check=True)
        pixels = ae(png, magick_png)
        render = ae(rendered, magick_png, "2%")
        ok = ours == theirs and pixels.split()[0] == "0"
        bad += not ok
        print("%-40s embedded PNG AE %s%s, rendered AE (fuzz 2%%) %s of %d" %
              (name, pixels, "" if ours == theirs else " (bytes differ)", render, int(w) * int(h)))
    if shutil.which("soffice"):
        for name in ("draw_lines", "draw_shapes", "draw_misc"):
            pict = os.path.join(FIXTURES, name + ".pict")
            svg = subprocess.run([probe, pict], check=True, capture_output=True, text=True).stdout
            svg_file = os.path.join(OUT, name + ".svg")
            with open(svg_file, "w") as f:
                f.write(standalone(svg))
            subprocess.run(["rsvg-convert", "-z", "2", "-b", "white", svg_file, "-o",
                            os.path.join(OUT, name + ".rsvg.png")], check=True)
            subprocess.run(["soffice", "--headless", "--convert-to", "png", "--outdir", OUT, pict],
                           check=True, capture_output=True)
            os.replace(os.path.join(OUT, name + ".png"), os.path.join(OUT, name + ".libreoffice.png"))
        print("drawings: %s/draw_*.rsvg.png beside draw_*.libreoffice.png" % OUT)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
