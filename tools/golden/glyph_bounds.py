#!/usr/bin/python3
"""Writes tests/fixtures/backends/dejavu_bounds.tsv: every 10th glyph of DejaVuSans
(fonts-dejavu-core) as SVG path data in font units (fontTools' SVGPathPen) with its
exact bounds from fontTools' BoundsPen: name, xMin, yMin, xMax, yMax, d.
"""
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
OUT = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/backends/dejavu_bounds.tsv"

font = TTFont(FONT)
gs = font.getGlyphSet()
with open(OUT, "w", encoding="utf-8") as f:
    for name in font.getGlyphOrder()[1::10]:
        sp, bp = SVGPathPen(gs), BoundsPen(gs)
        gs[name].draw(sp)
        gs[name].draw(bp)
        if not bp.bounds:
            continue
        f.write("%s\t%r\t%r\t%r\t%r\t%s\n" % ((name,) + tuple(float(v) for v in bp.bounds) + (sp.getCommands(),)))
