#!/usr/bin/python3
"""Writes the seeds of the font loader's fuzz target (fuzz/corpus/otffont):
a small TrueType font whose cmap has no subtable, and WOFF files of a small
font with damaged compressed tables. Needs python3-fonttools.

    tools/gen/otffont_seeds.py fuzz/corpus/otffont
"""
import io
import os
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def small_font():
    fb = FontBuilder(1000, isTTF=True)
    names = [".notdef", "A", "B"]
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x41: "A", 0x42: "B"})
    glyphs = {}
    for i, n in enumerate(names):
        pen = TTGlyphPen(None)
        pen.moveTo((50, 0))
        pen.lineTo((50 + 100 * i, 700))
        pen.lineTo((500, 0))
        pen.closePath()
        glyphs[n] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (600, 50) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Seed", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    return fb.font


def save(font, flavor=None):
    font.flavor = flavor
    out = io.BytesIO()
    font.save(out)
    return bytearray(out.getvalue())


def main():
    out = sys.argv[1]
    font = small_font()
    # A cmap with a version and a count of 0.
    font["cmap"].tables = []
    ttf = save(font)
    with open(os.path.join(out, "cmap-no-subtable.ttf"), "wb") as f:
        f.write(ttf)

    woff = save(small_font(), "woff")
    count = struct.unpack(">H", woff[12:14])[0]
    for i in range(count):
        tag, offset, comp, orig, _ = struct.unpack(">4sIIII", woff[44 + 20 * i:64 + 20 * i])
        if comp < orig:
            bad = bytearray(woff)
            bad[offset + comp // 2] ^= 0x55  # damaged deflate data
            with open(os.path.join(out, "woff-bad-zlib-%s.woff" % tag.decode().replace("/", "").strip()), "wb") as f:
                f.write(bad)
            bad = bytearray(woff)
            bad[offset + comp - 1] ^= 0x01  # wrong check value
            with open(os.path.join(out, "woff-bad-adler-%s.woff" % tag.decode().replace("/", "").strip()), "wb") as f:
                f.write(bad)
            break


if __name__ == "__main__":
    main()
