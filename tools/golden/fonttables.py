#!/usr/bin/python3
"""Writes the reference tables that the font-table tests compare against, so the
tests never need python at run time. Run from the repository root:

    /usr/bin/python3 tools/golden/fonttables.py

Everything is taken straight from the reference sources, independently of the
resource files under data/fonts/ (which tools/gen/fonttables.py writes):
  agl.txt        name;XXXX for every Adobe Glyph List name, the first value that
                 fontTools.agl gives it (its full list, which agrees with AGL2UV)
  cffstrings.txt the 391 CFF standard strings of fontTools.cffLib, one per line
  macglyphs.txt  the 258 standard Macintosh glyph names of fontTools.ttLib
  scripts.txt    XXXX..YYYY;row for every BMP range of Unicode Scripts.txt whose
                 script has a row in the font engine's script table
  joining.txt    XXXX;T for every BMP code point of Unicode ArabicShaping.txt
"""

import os

from fontTools import agl
from fontTools.cffLib import cffStandardStrings
from fontTools.ttLib.standardGlyphOrder import standardGlyphOrder

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "tests", "fixtures", "fonttables")
UCD = "/usr/share/unicode"

# Row of each script name in the font engine's script table (row 0 is Common).
SCRIPT_ROWS = (
    "Common Latin Cyrillic Greek Armenian Hebrew Arabic Syriac Thaana Devanagari Bengali "
    "Gurmukhi Gujarati Oriya Tamil Telugu Kannada Malayalam Sinhala Thai Lao Tibetan "
    "Myanmar Georgian Hangul Ethiopic Cherokee Canadian_Aboriginal Ogham Runic Khmer "
    "Mongolian Hiragana Katakana Bopomofo Han Yi Tagalog Hanunoo Buhid Tagbanwa Limbu "
    "Tai_Le Braille Buginese Coptic New_Tai_Lue Glagolitic Tifinagh Syloti_Nagri Balinese "
    "Phags_Pa Nko Sundanese Lepcha Ol_Chiki Vai Saurashtra Kayah_Li Rejang Cham Tai_Tham "
    "Tai_Viet Samaritan Lisu Bamum Javanese Meetei_Mayek Batak Mandaic").split()
assert len(SCRIPT_ROWS) == 70


def write(name, lines):
    with open(os.path.join(OUT, name), "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def ucd(name):
    with open(os.path.join(UCD, name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [x.strip() for x in line.split(";")]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, uv in agl.AGL2UV.items():
        assert agl.LEGACY_AGL2UV[name][0] == uv, name
    write("agl.txt", ["%s;%04X" % (n, v[0]) for n, v in agl.LEGACY_AGL2UV.items()])
    assert len(cffStandardStrings) == 391 and len(standardGlyphOrder) == 258
    write("cffstrings.txt", cffStandardStrings)
    write("macglyphs.txt", standardGlyphOrder)

    rows = {n: i for i, n in enumerate(SCRIPT_ROWS)}
    lines = []
    for rng, script in ucd("Scripts.txt"):
        a, _, b = rng.partition("..")
        first, last = int(a, 16), int(b or a, 16)
        if first <= 0xFFFF and rows.get(script, 0):
            lines.append("%04X..%04X;%d" % (first, min(last, 0xFFFF), rows[script]))
    write("scripts.txt", lines)
    write("joining.txt", ["%04X;%s" % (int(f[0], 16), f[2]) for f in ucd("ArabicShaping.txt")
                          if int(f[0], 16) <= 0xFFFF])


if __name__ == "__main__":
    main()
