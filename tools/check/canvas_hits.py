#!/usr/bin/python3
"""PointInPath of DejaVuSans glyphs (fonts-dejavu-core, path data from fontTools'
SVGPathPen) against rsvg-convert's coverage: at every pixel centre of a 64 x 64
rendering that rsvg covers fully (alpha 255) or not at all (alpha 0), so more than
about half a pixel (over 20 font units) from the outline, canvas-render's `hits`
must answer inside or outside the same way. Both fill rules.

Usage: canvas_hits.py CANVAS_RENDER [GLYPH_STEP]   (exits 1 on any disagreement)
"""
import os
import subprocess
import sys
import tempfile

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTFont

TOOL = sys.argv[1]
STEP = int(sys.argv[2]) if len(sys.argv) > 2 else 25
SIZE = 64


def alpha_rows(png):
    raw = subprocess.run(["convert", png, "-alpha", "extract", "-depth", "8", "gray:-"], capture_output=True,
                         check=True).stdout
    return [raw[y * SIZE:(y + 1) * SIZE] for y in range(SIZE)]


def main():
    font = TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
    gs = font.getGlyphSet()
    s = 48.0 / font["head"].unitsPerEm
    tmp = tempfile.mkdtemp(prefix="canvas_hits_")
    checked = disagree = 0
    for name in font.getGlyphOrder()[1::STEP]:
        pen = SVGPathPen(gs)
        gs[name].draw(pen)
        d = pen.getCommands()
        if not d:
            continue
        for rule in ("nonzero", "evenodd"):
            scen = os.path.join(tmp, "s.txt")
            with open(scen, "w") as f:
                f.write(f"transform {s} 0 0 {-s} 8 50\nhits {rule} {d}\n")
            hits = subprocess.run([TOOL, scen, os.path.join(tmp, "h.png"), "--size", f"{SIZE}x{SIZE}"],
                                  capture_output=True, text=True, check=True).stdout.split()
            svg = os.path.join(tmp, "r.svg")
            with open(svg, "w") as f:
                f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}">'
                        f'<path transform="matrix({s} 0 0 {-s} 8 50)" fill-rule="{rule}" d="{d}"/></svg>')
            subprocess.run(["rsvg-convert", svg, "-o", os.path.join(tmp, "r.png")], check=True)
            for y, row in enumerate(alpha_rows(os.path.join(tmp, "r.png"))):
                for x, a in enumerate(row):
                    if a in (0, 255):
                        checked += 1
                        if (hits[y][x] == "1") != (a == 255):
                            disagree += 1
                            print(f"{name} {rule} ({x}, {y}): hits {hits[y][x]}, coverage {a}")
    print(f"{checked} pixel centres checked, {disagree} disagree")
    sys.exit(1 if disagree else 0)


if __name__ == "__main__":
    main()
