#!/usr/bin/python3
"""Times the reference reader (python3-fonttools) on the job of bench_fonts'
BM_GlyphTableSVG* benchmarks: every glyph of a large font drawn into SVG path
data (fontTools' SVGPathPen over its glyph set, components decomposed). The
font is opened and its glyphs decompiled before the clock starts, as the
benchmark loads its font outside the timed loop. Prints the best of several
rounds in milliseconds.

    tools/check/glyphbench.py [rounds]
"""
import sys
import time

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTFont

FONTS = [
    ("NotoSansSignWriting-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSansSignWriting-Regular.ttf"),
    ("DroidSansFallbackFull.ttf", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"),
]


def job(glyphset, order):
    chars = 0
    for name in order:
        pen = SVGPathPen(glyphset)
        glyphset[name].draw(pen)
        chars += len(pen.getCommands())
    return chars


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    for label, path in FONTS:
        font = TTFont(path)
        order = font.getGlyphOrder()
        glyphset = font.getGlyphSet()
        job(glyphset, order)  # decompiles every glyph
        best = None
        for _ in range(rounds):
            t = time.perf_counter()
            job(glyphset, order)
            t = time.perf_counter() - t
            best = t if best is None or t < best else best
        print("%-34s %6d glyphs %8.1f ms" % (label, len(order), best * 1000))


if __name__ == "__main__":
    main()
