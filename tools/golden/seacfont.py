#!/usr/bin/python3
"""Writes tests/fixtures/fonts/seac.otf with fontTools.fontBuilder
(python3-fonttools): an OpenType font with CFF outlines whose "Aacute" is a
Type 2 endchar with seac operands (A at the origin, acute moved by (200, 220)).

    tools/golden/seacfont.py tests/fixtures/fonts/seac.otf
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString

ORDER = [".notdef", "A", "acute", "Aacute"]
PROGRAMS = {
    ".notdef": [500, "endchar"],
    "A": [600, 20, 0, "rmoveto", 280, 700, "rlineto", 280, -700, "rlineto", -120, 0, "rlineto",
          -40, 100, -80, 100, -120, 0, "rrcurveto", "endchar"],
    "acute": [300, 40, 500, "rmoveto", 60, 0, 100, 120, 30, 80, "rrcurveto", -60, 0, "rlineto", "endchar"],
    "Aacute": [600, 200, 220, 65, 194, "endchar"],
}


def main():
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(ORDER)
    fb.setupCharacterMap({0x41: "A", 0xB4: "acute", 0xC1: "Aacute"})
    charstrings = {name: T2CharString(program=list(p)) for name, p in PROGRAMS.items()}
    fb.setupCFF("SeacTest", {"FullName": "Seac Test"}, charstrings, {"nominalWidthX": 0, "defaultWidthX": 0})
    fb.setupHorizontalMetrics({n: (p[0], 0) for n, p in PROGRAMS.items()})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Seac Test", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.save(sys.argv[1])


if __name__ == "__main__":
    main()
