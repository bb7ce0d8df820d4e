#!/usr/bin/python3
"""Times the reference reader (python3-fonttools) on the job of bench_fonts'
BM_Open*OTF benchmarks: open an OpenType font with CFF outlines and turn every
glyph into a TrueType glyph (drawn through Cu2QuPen into TTGlyphPen). Prints
the best of several rounds in milliseconds.

    tools/check/cffbench.py [rounds]
"""
import sys
import time

from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

FONTS = [
    ("unifont.otf", "/usr/share/fonts/opentype/unifont/unifont.otf"),
    ("FreeSerif.otf", "/usr/share/fonts/opentype/freefont/FreeSerif.otf"),
]


def job(path):
    font = TTFont(path)
    glyphset = font.getGlyphSet()
    count = 0
    for name in font.getGlyphOrder():
        pen = TTGlyphPen(None)
        glyphset[name].draw(Cu2QuPen(pen, 1.0, reverse_direction=True))
        pen.glyph()
        count += 1
    return count


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    for label, path in FONTS:
        best = None
        for _ in range(rounds):
            t = time.perf_counter()
            n = job(path)
            ms = (time.perf_counter() - t) * 1000
            best = ms if best is None else min(best, ms)
        print("%s: %d glyphs, %.0f ms" % (label, n, best))


if __name__ == "__main__":
    main()
