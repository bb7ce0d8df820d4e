#!/usr/bin/python3
"""Writes tests/fixtures/fonts/cffreference.txt: what fontTools
(python3-fonttools) reads from the installed OpenType fonts with CFF outlines,
for the font engine's tests, which load them as TrueType outlines.

    tools/golden/cffreference.py > tests/fixtures/fonts/cffreference.txt

Per font:
    font <absolute path> <1 for a CID-keyed program, else 0>
    glyphs <len(CharStrings)>
    names <CRC-32 of the glyph order, one name per line ("\\n" after each)>
    advances <CRC-32 of the hmtx advances in decimal, one per line>
    cmap <mapped codes> <CRC-32 of "<code> <glyph>\\n" lines of getBestCmap, by code>
        <the codes as ranges "first-last">
    outline <glyph> <contours>   for a sample of glyphs: contours separated by
        " | ", each a list of on-curve points "x,y,k" as the drawing gives them
        (components decomposed): the start and each line end (k = 0), and for a
        cubic segment its point at t = 0.5 and its end (k = 1); x and y with
        two decimals
CRC-32 is zlib's, written as 8 hexadecimal digits.
"""
import zlib

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont

FONTS = [
    "/usr/share/fonts/opentype/freefont/FreeSans.otf",
    "/usr/share/fonts/opentype/freefont/FreeSerif.otf",
    "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
    "/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf",
    "/usr/share/fonts/opentype/unifont/unifont.otf",
]


def crc(lines):
    return "%08x" % (zlib.crc32("".join(l + "\n" for l in lines).encode("latin-1")) & 0xFFFFFFFF)


def contours(glyphset, name):
    pen = DecomposingRecordingPen(glyphset)
    glyphset[name].draw(pen)
    out, cur, last = [], None, None
    for op, args in pen.value:
        if op == "moveTo":
            cur, last = [(args[0], 0)], args[0]
        elif op == "lineTo":
            if args[0] != last:
                cur.append((args[0], 0))
            last = args[0]
        elif op == "curveTo":
            c1, c2, p3 = args
            mid = tuple((last[k] + 3 * c1[k] + 3 * c2[k] + p3[k]) / 8 for k in (0, 1))
            cur += [(mid, 1), (p3, 1)]
            last = p3
        elif op in ("closePath", "endPath"):
            if cur and len(cur) > 1:
                out.append(cur)
            cur = None
    return " | ".join(" ".join("%.2f,%.2f,%d" % (p[0], p[1], k) for p, k in c) for c in out)


def main():
    for path in FONTS:
        font = TTFont(path)
        cff = font["CFF "].cff
        top = cff[cff.fontNames[0]]
        order = font.getGlyphOrder()
        index = {n: i for i, n in enumerate(order)}
        n = len(top.CharStrings)
        print("font", path, 1 if hasattr(top, "ROS") else 0)
        print("glyphs", n)
        print("names", crc(order))
        print("advances", crc(str(font["hmtx"][g][0]) for g in order))
        best = sorted((c, index[g]) for c, g in font.getBestCmap().items())
        ranges = []
        for c, _ in best:
            if ranges and ranges[-1][1] == c - 1:
                ranges[-1][1] = c
            else:
                ranges.append([c, c])
        print("cmap", len(best), crc("%d %d" % p for p in best), " ".join("%d-%d" % tuple(r) for r in ranges))
        step = max(1, n // 80)
        glyphset = font.getGlyphSet()
        for i in sorted(set(range(min(n, 40))) | set(range(0, n, step))):
            print("outline", i, contours(glyphset, order[i]))


if __name__ == "__main__":
    main()
