#!/usr/bin/python3
"""The kern pairs whose left glyph is a font's "A", counted by fontTools, for
Glyphwick's kerning box (tests/app/glyphpages_test.cpp reads the table)."""
import os
from fontTools.ttLib import TTFont

FONTS = [
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
]
out = os.path.join(os.path.dirname(__file__), "../../tests/app/golden/kerning_A.tsv")
with open(out, "w") as f:
    f.write("# font\tglyph index of A\tpairs with A on the left (all kern subtables)\n")
    for path in FONTS:
        t = TTFont(path)
        n = sum(1 for k in t["kern"].kernTables for pair in k.kernTable if pair[0] == "A")
        f.write(f"{path}\t{t.getGlyphID('A')}\t{n}\n")
