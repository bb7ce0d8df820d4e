#!/usr/bin/python3
"""Points of DejaVu Sans glyphs dragged in Glyphwick's glyph editor, as fontTools
(python3-fonttools) reads the saved font.

Runs the window test MainForm.PointsOfRealGlyphsDraggedWithThePointer with
GLYPHWICK_DRAGS_OUT set to a scratch directory: the test drags one point each of
"a", "g" and "Q" with the pointer through the editor page, saves the font there
(dragged.ttf) with the pictures of each step (before, mid-drag, rebuilt). fontTools
then compares every glyph of the saved font with the original: contours, on-curve
flags, components and coordinates; only the dragged points may differ.

Writes tests/app/golden/point_drags.tsv: letter, point, its x and y in the saved
font, its x and y in the original. Exits 1 when anything but those points changed.
The coordinates depend on the editor page's scale (its layout), so a layout change
that moves the svg means running this again.

Run from the source root after building test_app:
  /usr/bin/python3 tools/golden/point_drags.py [--build build] [--keep DIR]
"""
import argparse
import os
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
OUT = "tests/app/golden/point_drags.tsv"
TEST = "MainForm.PointsOfRealGlyphsDraggedWithThePointer"
DRAGS = [("a", 11), ("g", 0), ("Q", 13)]  # as the test drags them


def shape(font, name):
    """Contour ends, on-curve flags, components and coordinates of a glyph."""
    glyf = font["glyf"]
    g = glyf[name]
    if g.isComposite():
        return ("composite", [(c.glyphName, c.x, c.y, getattr(c, "transform", None)) for c in g.components])
    if g.numberOfContours == 0:
        return ("empty",)
    coords, ends, flags = g.getCoordinates(glyf)
    return ("simple", list(ends), [f & 1 for f in flags], [tuple(p) for p in coords])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--keep", help="directory for the saved font and the pictures")
    args = ap.parse_args()
    out_dir = args.keep or tempfile.mkdtemp(prefix="point_drags_")
    os.makedirs(out_dir, exist_ok=True)
    env = dict(os.environ, GLYPHWICK_DRAGS_OUT=os.path.abspath(out_dir))
    subprocess.run([os.path.join(args.build, "bin/test_app"), "--gtest_filter=" + TEST], env=env, check=True)

    before, after = TTFont(FONT), TTFont(os.path.join(out_dir, "dragged.ttf"))
    order = before.getGlyphOrder()
    if after.getGlyphOrder() != order:
        sys.exit("glyph order changed")
    cmap = before.getBestCmap()
    dragged = {cmap[ord(letter)]: (letter, point) for letter, point in DRAGS}
    rows, faults = [], []
    for name in order:
        a, b = shape(before, name), shape(after, name)
        if name not in dragged:
            if a != b:
                faults.append(name)
            continue
        letter, point = dragged[name]
        moved = [i for i, (p, q) in enumerate(zip(a[3], b[3])) if p != q]
        if a[:3] != b[:3] or moved != [point]:
            faults.append("%s (points %s)" % (name, moved))
        rows.append("%s\t%d\t%d\t%d\t%d\t%d" % (letter, point, *b[3][point], *a[3][point]))
    with open(OUT, "w") as f:
        f.write("# letter\tpoint\tsaved x\tsaved y\toriginal x\toriginal y (fontTools, %d glyphs compared)\n" % len(order))
        f.write("".join(r + "\n" for r in sorted(rows, key=lambda r: [l for l, _ in DRAGS].index(r[0]))))
    print(open(OUT).read(), end="")
    if faults:
        print("changed besides the dragged points:", ", ".join(faults))
        return 1
    print("only the dragged points changed; pictures and font in", out_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
