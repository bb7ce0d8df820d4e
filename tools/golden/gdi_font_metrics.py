#!/usr/bin/python3
"""Writes tests/fixtures/backends/gdi_metrics.tsv: what a GDI-role font reports
for DejaVu and Liberation faces at 11, 13, 16 and 24 px, from fontTools.

Ascent and descent are the OS/2 Windows values (the typographic ones when the
face sets USE_TYPO_METRICS) scaled to the pixel size and rounded half away from
zero; the external leading is the hhea line spacing beyond them; the widths are
hmtx advances rounded per glyph (what hb-shape gives for these Latin letters):
MinCharWidth is the rounded "i", SpaceWidth the rounded space, "Hello" the sum.

Run: /usr/bin/python3 tools/golden/gdi_font_metrics.py
"""
import math
import os
import sys

from fontTools.ttLib import TTFont

FACES = [
    ("DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
    ("DejaVu Serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
    ("DejaVu Sans Mono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
    ("Liberation Sans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"),
    ("Liberation Serif", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"),
]
SIZES = [11, 13, 16, 24]


def round_away(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = os.path.join(root, "tests/fixtures/backends/gdi_metrics.tsv")
    lines = ["# family\tpx\tascent\tdescent\theight\texternal_leading\tmin_char\tspace\thello"]
    for family, path in FACES:
        if not os.path.exists(path):
            sys.exit("missing " + path)
        f = TTFont(path)
        upem = f["head"].unitsPerEm
        os2, hhea = f["OS/2"], f["hhea"]
        if os2.fsSelection & 0x80:
            asc, desc = os2.sTypoAscender, -os2.sTypoDescender
            gap = os2.sTypoLineGap
        else:
            asc, desc = os2.usWinAscent, os2.usWinDescent
            gap = max(0, hhea.ascent - hhea.descent + hhea.lineGap - (asc + desc))
        cmap = f.getBestCmap()
        hmtx = f["hmtx"]

        def adv(ch, px):
            return round_away(hmtx[cmap[ord(ch)]][0] * px / upem)

        for px in SIZES:
            k = px / upem
            a, d = round_away(asc * k), round_away(desc * k)
            lines.append("\t".join(str(v) for v in [
                family, px, a, d, a + d, round_away(gap * k), adv("i", px), adv(" ", px),
                sum(adv(c, px) for c in "Hello")]))
    with open(out, "w") as fh:
        fh.write("\n".join(lines) + "\n")
    print(out)


if __name__ == "__main__":
    main()
