#!/usr/bin/python3
"""Writes tests/fixtures/fonts/type1reference.txt: what fontTools
(python3-fonttools, T1Font) reads from the Type 1 fonts of fonts-urw-base35,
for the font engine's Type 1 import tests.

    tools/golden/type1reference.py > tests/fixtures/fonts/type1reference.txt

Every .t1 font, then one .pfb with its segment headers stripped (the 6-byte
header before each segment and the end marker removed; the tests strip it the
same way). Per font:
    font <absolute path> <1 when the segment headers are to be stripped, else 0>
    glyphs <number of glyphs the encoding names: in code order, each name once,
        names the CharStrings lack left out>
    names <CRC-32 of those names, one per line ("\\n" after each)>
    codes <CRC-32 of their Unicode values in decimal (the glyph list's single
        characters; 0 for .notdef, unknown names and ligatures), one per line>
    advances <CRC-32 of their hsbw widths in decimal, one per line>
    outline <glyph> <contours>   for every tenth glyph (a different tenth per
        font): contours separated by " | ", each a list of on-curve points
        "x,y,k": the start and each line end (k = 0), and for a cubic segment
        its point at t = 0.5 and its end (k = 1); two decimals
CRC-32 is zlib's, written as 8 hexadecimal digits.
"""
import glob
import os
import tempfile
import zlib

from fontTools.agl import toUnicode
from fontTools.pens.recordingPen import DecomposingRecordingPen, RecordingPen
from fontTools.t1Lib import T1Font

FOLDER = "/usr/share/fonts/type1/urw-base35"
PFB = "/usr/share/fonts/X11/Type1/C059-Roman.pfb"


def crc(lines):
    return "%08x" % (zlib.crc32("".join(l + "\n" for l in lines).encode("latin-1")) & 0xFFFFFFFF)


def unicode_of(name):
    text = toUnicode(name)
    return ord(text) if len(text) == 1 and name != ".notdef" else 0


def strip_segments(data):
    out, pos = bytearray(), 0
    while pos + 2 <= len(data) and data[pos] == 0x80 and data[pos + 1] in (1, 2):
        n = int.from_bytes(data[pos + 2:pos + 6], "little")
        out += data[pos + 6:pos + 6 + n]
        pos += 6 + n
    return bytes(out)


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
                if cur[-1][0] == cur[0][0] and cur[-1][1] == 0:
                    cur.pop()  # the closing line back to the start
                out.append(cur)
            cur = None
    return " | ".join(" ".join("%.2f,%.2f,%d" % (p[0], p[1], k) for p, k in c) for c in out)


def report(path, stripped, shift, read_path):
    font = T1Font(read_path)
    font.parse()
    charstrings = font.font["CharStrings"]
    order = []
    for name in font.font["Encoding"]:
        if name in charstrings and name not in order:
            order.append(name)
    glyphset = font.getGlyphSet()
    print("font", path, 1 if stripped else 0)
    print("glyphs", len(order))
    print("names", crc(order))
    print("codes", crc(str(unicode_of(n)) for n in order))
    widths = []
    for n in order:
        glyphset[n].draw(RecordingPen())  # the width is known once drawn
        widths.append(str(round(glyphset[n].width)))
    print("advances", crc(widths))
    for i in range(shift % 10, len(order), 10):
        print("outline", i, contours(glyphset, order[i]))


def main():
    for k, path in enumerate(sorted(glob.glob(os.path.join(FOLDER, "*.t1")))):
        report(path, False, k, path)
    with open(PFB, "rb") as f:
        data = strip_segments(f.read())
    with tempfile.NamedTemporaryFile(suffix=".t1") as tmp:
        tmp.write(data)
        tmp.flush()
        report(PFB, True, 3, tmp.name)


if __name__ == "__main__":
    main()
