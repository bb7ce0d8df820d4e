#!/usr/bin/python3
"""Aliased shapes of the GDI-role canvas against python3-pil's ImageDraw, an
independent aliased rasteriser.

Each case is drawn by canvas-render --canvas gdi-nogp (GDI only, no GDI+) on a
white 120 x 120 surface and by PIL on a white image of the same size, black on
white; the pixels are compared as ink or no ink.
  - Axis-aligned lines, rectangles and fills must be equal pixel for pixel,
    GDI's exclusive right and bottom ends mapped to PIL's inclusive ones: a
    FillRectangle of X, Y, W, H covers columns X .. X + W - 1, which is PIL's
    rectangle [X, Y, X + W - 1, Y + H - 1]; a flat-capped line from X1 to X2
    covers X1 .. X2 + 1 (the canvas snaps its end half a pixel on to take the
    last pixel, as in its case of a line from 10.3 to 20.7 covering 10 .. 21),
    PIL's line from X1 to X2 + 1.
  - Ellipses, arcs and polygons: every differing pixel lies within one pixel of
    the other rasteriser's ink (an arc's two ends may each run one pixel on),
    and no more than EDGE_SHARE of the edge pixels
    (those of PIL's shape next to a pixel outside it) differ. Outlines are centred
    on the box's edges (PIL's box [X, Y, X + W, Y + H]), fills inside it
    ([X, Y, X + W - 1, Y + H - 1]): the two round
    points on curves and slanted edges each their own way, and GDI leaves out
    the right and bottom edges of fills that PIL includes.

Usage: canvas_gdi_pil.py BUILD_DIR [OUT_DIR]
Exits 1 when a check fails.
"""
import math
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw, ImageFilter

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TOOL = os.path.abspath(os.path.join(BUILD, "bin/canvas-render"))
SIZE = 120
EDGE_SHARE = 0.75

def param(angle, a, b):
    """PIL's angle on an ellipse of radii a, b (the parameter of its point) for the
    canvas's angle (the direction of the point from the centre)."""
    t = math.radians(angle)
    return math.degrees(math.atan2(a * math.sin(t), b * math.cos(t))) % 360


# (name, canvas-render lines, PIL drawing, exact)
CASES = [
    ("hline", "line #FF000000 cap=flat 10 20 90 20", lambda d: d.line([(10, 20), (91, 20)], fill=0), True),
    ("vline", "line #FF000000 cap=flat 30 5 30 100", lambda d: d.line([(30, 5), (30, 101)], fill=0), True),
    ("fill", "rect #FF000000 10 15 60 40", lambda d: d.rectangle([10, 15, 69, 54], fill=0), True),
    ("fill-odd", "rect #FF000000 7 9 1 93", lambda d: d.rectangle([7, 9, 7, 101], fill=0), True),
    ("border", "border #FF000000 10 15 60 40", lambda d: d.rectangle([10, 15, 69, 54], outline=0), True),
    ("border-3", "border #FF000000 width=3 10 15 60 40",
     lambda d: d.rectangle([10, 15, 69, 54], outline=0, width=3), True),
    ("ellipse", "ellipse #FF000000 10 20 80 50", lambda d: d.ellipse([10, 20, 89, 69], fill=0), False),
    ("circle", "ellipse #FF000000 20 20 70 70", lambda d: d.ellipse([20, 20, 89, 89], fill=0), False),
    ("oval", "oval #FF000000 10 20 80 50", lambda d: d.ellipse([10, 20, 90, 70], outline=0), False),
    ("arc", "arc #FF000000 10 10 90 90 0 120", lambda d: d.arc([10, 10, 100, 100], 0, 120, fill=0), False),
    ("arc-back", "arc #FF000000 10 10 90 60 200 90", lambda d: d.arc([10, 10, 100, 70], param(200, 45, 30), param(290, 45, 30), fill=0), False),
    ("triangle", "path #FF000000 nonzero M 10 100 L 60 10 L 110 100 Z",
     lambda d: d.polygon([(10, 100), (60, 10), (110, 100)], fill=0), False),
    ("quad", "path #FF000000 nonzero M 15 20 L 100 35 L 80 105 L 25 90 Z",
     lambda d: d.polygon([(15, 20), (100, 35), (80, 105), (25, 90)], fill=0), False),
]


def ink(img):
    """A 1-bit image: 255 where a pixel is darker than mid grey."""
    return img.convert("L").point(lambda v: 255 if v < 128 else 0)


def count(img):
    return sum(1 for v in img.getdata() if v)


def main():
    out = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="gdipil-")
    os.makedirs(out, exist_ok=True)
    fail = 0
    for name, scene, draw, exact in CASES:
        sc = os.path.join(out, name + ".txt")
        with open(sc, "w") as f:
            f.write("canvasclear #FFFFFFFF\nsmoothing off\n" + scene + "\n")
        png = os.path.join(out, name + "-gdi.png")
        subprocess.run([TOOL, sc, png, "--canvas", "gdi-nogp", "--size", "%dx%d" % (SIZE, SIZE)], check=True)
        gdi = ink(Image.open(png).convert("RGBA").convert("RGB"))
        ref_img = Image.new("L", (SIZE, SIZE), 255)
        draw(ImageDraw.Draw(ref_img))
        ref_img.save(os.path.join(out, name + "-pil.png"))
        ref = ink(ref_img)
        diff = ImageChops.difference(gdi, ref)
        n = count(diff)
        # The edge: pixels of the PIL shape next to one outside it, and the first
        # pixels outside it.
        edge = ImageChops.difference(ref.filter(ImageFilter.MaxFilter(3)), ref.filter(ImageFilter.MinFilter(3)))
        edges = count(edge) // 2 or 1
        share = n / edges
        # Differing pixels further than one pixel from the other side's ink.
        far = count(ImageChops.subtract(gdi, ref.filter(ImageFilter.MaxFilter(3)))) + \
            count(ImageChops.subtract(ref, gdi.filter(ImageFilter.MaxFilter(3))))
        off_edge = far
        # An open arc may run one pixel on at each end (where the pen's cap reaches).
        ends = 2 if name.startswith("arc") else 0
        ok = n == 0 if exact else (far <= ends and share <= EDGE_SHARE)
        print("%-9s %5d pixels differ (%4.1f%% of %d edge pixels, %d further than a pixel)%s" %
              (name, n, 100 * share, edges, off_edge, "" if ok else "  FAILED"))
        if not ok:
            diff.save(os.path.join(out, name + "-diff.png"))
            fail = 1
    print("FAILED" if fail else "all checks passed")
    return fail


if __name__ == "__main__":
    sys.exit(main())
