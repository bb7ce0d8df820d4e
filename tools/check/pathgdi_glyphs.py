#!/usr/bin/python3
"""Every DejaVuSans glyph as path data (fontTools' SVGPathPen, 40 px em, y down)
through the GDI-role path (build/bin/pathgdi-region): its region is
read at every pixel centre of the glyph's cell and compared with rsvg-convert's
rendering of the same paths with shape-rendering="crispEdges" and the even-odd
rule. Pixels that differ are counted as along an edge when rsvg's own pixel has
a neighbour of the other value; the rest would be real faults. The path's
bounds are compared with fontTools' BoundsPen (tight) and ControlBoundsPen
(control points, which is what a path of Bezier points reports).

Usage: /usr/bin/python3 tools/check/pathgdi_glyphs.py [BUILD] [LIMIT]
"""
import io
import subprocess
import sys

from fontTools.pens.boundsPen import BoundsPen, ControlBoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont
from PIL import Image

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
EM, CELL, COLS = 40, 64, 64


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    font = TTFont(FONT)
    gs = font.getGlyphSet()
    scale = EM / font["head"].unitsPerEm
    names = [n for n in font.getGlyphOrder()]
    if limit:
        names = names[:limit]
    items = []
    for i, name in enumerate(names):
        col, row = i % COLS, i // COLS
        ox, oy = col * CELL + 12, row * CELL + 46
        m = (scale, 0, 0, -scale, ox, oy)
        sp = SVGPathPen(gs)
        gs[name].draw(TransformPen(sp, m))
        d = sp.getCommands()
        if not d:
            continue
        bp, cp = BoundsPen(gs), ControlBoundsPen(gs)
        gs[name].draw(TransformPen(bp, m))
        gs[name].draw(TransformPen(cp, m))
        items.append((name, col * CELL, row * CELL, d, bp.bounds, cp.bounds))
    rows = (len(names) + COLS - 1) // COLS
    w, h = COLS * CELL, rows * CELL
    svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" shape-rendering="crispEdges">' % (w, h)]
    for it in items:
        svg.append('<path fill-rule="evenodd" d="%s"/>' % it[3])
    svg.append("</svg>")
    png = subprocess.run(["rsvg-convert"], input="\n".join(svg).encode(), capture_output=True, check=True).stdout
    img = Image.open(io.BytesIO(png)).convert("RGBA")
    alpha = img.getchannel("A").load()
    inp = "".join("%d %d %d %d %s\n" % (x, y, x + CELL, y + CELL, d) for _, x, y, d, _, _ in items)
    out = subprocess.run([build + "/bin/pathgdi-region"], input=inp.encode(), capture_output=True,
                         check=True).stdout.decode().splitlines()
    inked = differ = inner = 0
    bounds_tight = bounds_control = 0
    worst = []
    for (name, x0, y0, d, tb, cb), line in zip(items, out):
        bits, *b = line.split(" ")
        b = [float(v) for v in b]
        for k, ch in enumerate(bits):
            x, y = x0 + k % CELL, y0 + k // CELL
            mine = ch == "1"
            theirs = alpha[x, y] >= 128
            inked += theirs
            if mine != theirs:
                differ += 1
                edge = any((alpha[x + dx, y + dy] >= 128) != theirs
                           for dx in (-1, 0, 1) for dy in (-1, 0, 1)
                           if 0 <= x + dx < w and 0 <= y + dy < h)
                if not edge:
                    inner += 1
                    worst.append(name)
        if tb and max(abs(b[0] - tb[0]), abs(b[1] - tb[1]), abs(b[2] - tb[2]), abs(b[3] - tb[3])) <= 1:
            bounds_tight += 1
        if cb and max(abs(b[0] - cb[0]), abs(b[1] - cb[1]), abs(b[2] - cb[2]), abs(b[3] - cb[3])) <= 1:
            bounds_control += 1
    print("glyphs %d, inked pixels %d, differing %d (%.3f%%), of those not along an edge %d %s" %
          (len(items), inked, differ, 100.0 * differ / max(inked, 1), inner, sorted(set(worst))[:10]))
    print("bounds within 1 px: of BoundsPen %d, of ControlBoundsPen %d (of %d)" %
          (bounds_tight, bounds_control, len(items)))
    return 1 if inner else 0


if __name__ == "__main__":
    sys.exit(main())
