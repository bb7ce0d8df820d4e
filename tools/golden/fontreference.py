#!/usr/bin/python3
"""Writes tests/fixtures/fonts/reference.txt: what fontTools (python3-fonttools)
reads from a few installed fonts, as digests the font engine tests compare with.

    tools/golden/fontreference.py > tests/fixtures/fonts/reference.txt

Per font (path below /usr/share/fonts):
    font <path>
    glyphs <maxp numGlyphs>
    names <CRC-32 of the glyph names, one per line ("\\n" after each): the post
           table's version 2.0 names, the charset's for CFF outlines, else all empty>
    advances <CRC-32 of the hmtx advances in decimal, one per line>
    cmap <platform> <encoding> <format> <mapped codes> <CRC-32 of "<code> <glyph>\\n"
         lines in ascending code order>   (one line per subtable, in file order)
CRC-32 is zlib's, written as 8 hexadecimal digits.
"""
import zlib

from fontTools.ttLib import TTFont

FONTS = [
    "truetype/dejavu/DejaVuSans.ttf",
    "truetype/liberation2/LiberationSans-Regular.ttf",
    "truetype/freefont/FreeSans.ttf",
    "truetype/noto/NotoSans-Regular.ttf",
    "opentype/urw-base35/C059-Roman.otf",
]


def crc(lines):
    return "%08x" % (zlib.crc32("".join(l + "\n" for l in lines).encode("latin-1")) & 0xFFFFFFFF)


def main():
    for rel in FONTS:
        font = TTFont("/usr/share/fonts/" + rel)
        order = font.getGlyphOrder()
        index = {n: i for i, n in enumerate(order)}
        post = font["post"]
        if "CFF " in font:
            names = list(order)  # named by the CFF charset
        elif post.formatType == 2.0:
            mapping = getattr(post, "mapping", {})
            names = [mapping.get(g, g) for g in order]
        else:
            names = [""] * len(order)
        print("font", rel)
        print("glyphs", font["maxp"].numGlyphs)
        print("names", crc(names))
        print("advances", crc(str(font["hmtx"][g][0]) for g in order))
        for st in font["cmap"].tables:
            m = sorted((c, index[g]) for c, g in st.cmap.items() if index.get(g, 0)) if st.format != 14 else []
            print("cmap", st.platformID, st.platEncID, st.format, len(m), crc("%d %d" % p for p in m))


if __name__ == "__main__":
    main()
