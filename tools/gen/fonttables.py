#!/usr/bin/python3
"""Writes the font engine's built-in resource files under data/fonts/.

Run from the repository root with Debian's python (needs python3-fonttools,
unicode-data, fonts-urw-base35 and xfonts-encodings):

    /usr/bin/python3 tools/gen/fonttables.py

Sources (data/fonts/README.md repeats them):
  adobeglyph.txt      the Adobe Glyph List 2.0 as shipped inside python3-fonttools
                      (fontTools.agl), comment lines dropped, list order kept
  dingbats.txt        the ZapfDingbats font encoding (code to glyph name, from the
                      metrics of fonts-urw-base35's D050000L) with each glyph's
                      value from the ITC Zapf Dingbats glyph list inside fontTools.agl,
                      checked against Adobe's table in xfonts-encodings
  pdfdocencoding.txt  PDFDocEncoding as published in the PDF standard (table below)
  isoencoding.txt     229 Latin characters with their Adobe Glyph List names
  wingdings.txt       the published Unicode mapping of the Wingdings font's
                      characters 32..254 (table below; there is no Debian source)
  unicodepoints.bin   Unicode Scripts.txt (package unicode-data), BMP only
  unicodejoin.bin     Unicode ArabicShaping.txt (package unicode-data), BMP only

The text files are 8-bit text with CR LF line ends; the last line has no line
end, except in wingdings.txt.
"""

import gzip
import os
import re
import struct
import sys
import unicodedata

from fontTools import agl

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "data", "fonts")
UCD = "/usr/share/unicode"
DINGBATS_AFM = "/usr/share/fonts/type1/urw-base35/D050000L.afm"
DINGBATS_ENC = "/usr/share/fonts/X11/encodings/adobe-dingbats.enc.gz"

# The script table of the font engine, by row (row 0 "Common" is never stored).
# Keep in step with ScriptTable in src/fonts/fonttables.cpp.
SCRIPT_ROWS = [
    "Common", "Latin", "Cyrillic", "Greek", "Armenian", "Hebrew", "Arabic", "Syriac",
    "Thaana", "Devanagari", "Bengali", "Gurmukhi", "Gujarati", "Oriya", "Tamil", "Telugu",
    "Kannada", "Malayalam", "Sinhala", "Thai", "Lao", "Tibetan", "Myanmar", "Georgian",
    "Hangul", "Ethiopic", "Cherokee", "Canadian_Aboriginal", "Ogham", "Runic", "Khmer",
    "Mongolian", "Hiragana", "Katakana", "Bopomofo", "Han", "Yi", "Tagalog", "Hanunoo",
    "Buhid", "Tagbanwa", "Limbu", "Tai_Le", "Braille", "Buginese", "Coptic", "New_Tai_Lue",
    "Glagolitic", "Tifinagh", "Syloti_Nagri", "Balinese", "Phags_Pa", "Nko", "Sundanese",
    "Lepcha", "Ol_Chiki", "Vai", "Saurashtra", "Kayah_Li", "Rejang", "Cham", "Tai_Tham",
    "Tai_Viet", "Samaritan", "Lisu", "Bamum", "Javanese", "Meetei_Mayek", "Batak", "Mandaic",
]
assert len(SCRIPT_ROWS) == 70

# PDFDocEncoding where it differs from ISO Latin-1 (PDF standard, character set
# table of PDFDocEncoding). Codes 00..17 other than tab, line feed and carriage
# return, and the codes 7F, 9F and AD are undefined.
PDFDOC_DIFFERENCES = {
    0x18: 0x02D8,  # breve
    0x19: 0x02C7,  # caron
    0x1A: 0x02C6,  # circumflex
    0x1B: 0x02D9,  # dotaccent
    0x1C: 0x02DD,  # hungarumlaut
    0x1D: 0x02DB,  # ogonek
    0x1E: 0x02DA,  # ring
    0x1F: 0x02DC,  # tilde
    0x80: 0x2022,  # bullet
    0x81: 0x2020,  # dagger
    0x82: 0x2021,  # daggerdbl
    0x83: 0x2026,  # ellipsis
    0x84: 0x2014,  # emdash
    0x85: 0x2013,  # endash
    0x86: 0x0192,  # florin
    0x87: 0x2044,  # fraction
    0x88: 0x2039,  # guilsinglleft
    0x89: 0x203A,  # guilsinglright
    0x8A: 0x2212,  # minus
    0x8B: 0x2030,  # perthousand
    0x8C: 0x201E,  # quotedblbase
    0x8D: 0x201C,  # quotedblleft
    0x8E: 0x201D,  # quotedblright
    0x8F: 0x2018,  # quoteleft
    0x90: 0x2019,  # quoteright
    0x91: 0x201A,  # quotesinglbase
    0x92: 0x2122,  # trademark
    0x93: 0xFB01,  # fi
    0x94: 0xFB02,  # fl
    0x95: 0x0141,  # Lslash
    0x96: 0x0152,  # OE
    0x97: 0x0160,  # Scaron
    0x98: 0x0178,  # Ydieresis
    0x99: 0x017D,  # Zcaron
    0x9A: 0x0131,  # dotlessi
    0x9B: 0x0142,  # lslash
    0x9C: 0x0153,  # oe
    0x9D: 0x0161,  # scaron
    0x9E: 0x017E,  # zcaron
    0xA0: 0x20AC,  # Euro
}
PDFDOC_UNDEFINED = set(range(0x00, 0x18)) - {0x09, 0x0A, 0x0D} | {0x7F, 0x9F, 0xAD}

# The Latin characters of the ISO encoding map, in their fixed order.
ISO_TAIL = [
    0x0131, 0x0141, 0x0142, 0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x017D, 0x017E,
    0x0192, 0x02C6, 0x02C7, 0x02D8, 0x02D9, 0x02DA, 0x02DB, 0x02DC, 0x02DD, 0x2013,
    0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021, 0x2022,
    0x2026, 0x2030, 0x2039, 0x203A, 0x2044, 0x20AC, 0x2122, 0x2212, 0xFB01, 0xFB02,
]
ISO_CODES = list(range(0x20, 0x7F)) + [c for c in range(0xA1, 0x100) if c != 0xAD] + ISO_TAIL
ISO_NAME_OVERRIDES = {0x00B5: "uni00B5"}

# The Wingdings font's characters with their published Unicode values (the
# mapping that came with the Unicode 7.0 additions for this font). Code 7F and
# code FF (a logo) have no Unicode character and are left out.
WINGDINGS = {
    0x20: 0x0020, 0x21: 0x1F589, 0x22: 0x2702, 0x23: 0x2701, 0x24: 0x1F453, 0x25: 0x1F56D,
    0x26: 0x1F56E, 0x27: 0x1F56F, 0x28: 0x1F57F, 0x29: 0x2706, 0x2A: 0x1F582, 0x2B: 0x1F583,
    0x2C: 0x1F4EA, 0x2D: 0x1F4EB, 0x2E: 0x1F4EC, 0x2F: 0x1F4ED, 0x30: 0x1F4C1, 0x31: 0x1F4C2,
    0x32: 0x1F4C4, 0x33: 0x1F5CF, 0x34: 0x1F5D0, 0x35: 0x1F5C4, 0x36: 0x231B, 0x37: 0x1F5AE,
    0x38: 0x1F5B0, 0x39: 0x1F5B2, 0x3A: 0x1F5B3, 0x3B: 0x1F5B4, 0x3C: 0x1F5AB, 0x3D: 0x1F5AC,
    0x3E: 0x2707, 0x3F: 0x270D, 0x40: 0x1F58E, 0x41: 0x270C, 0x42: 0x1F44C, 0x43: 0x1F44D,
    0x44: 0x1F44E, 0x45: 0x261C, 0x46: 0x261E, 0x47: 0x261D, 0x48: 0x261F, 0x49: 0x1F590,
    0x4A: 0x263A, 0x4B: 0x1F610, 0x4C: 0x2639, 0x4D: 0x1F4A3, 0x4E: 0x2620, 0x4F: 0x1F3F3,
    0x50: 0x1F3F1, 0x51: 0x2708, 0x52: 0x263C, 0x53: 0x1F4A7, 0x54: 0x2744, 0x55: 0x1F546,
    0x56: 0x271E, 0x57: 0x1F548, 0x58: 0x2720, 0x59: 0x2721, 0x5A: 0x262A, 0x5B: 0x262F,
    0x5C: 0x0950, 0x5D: 0x2638, 0x5E: 0x2648, 0x5F: 0x2649, 0x60: 0x264A, 0x61: 0x264B,
    0x62: 0x264C, 0x63: 0x264D, 0x64: 0x264E, 0x65: 0x264F, 0x66: 0x2650, 0x67: 0x2651,
    0x68: 0x2652, 0x69: 0x2653, 0x6A: 0x1F670, 0x6B: 0x1F675, 0x6C: 0x25CF, 0x6D: 0x1F53E,
    0x6E: 0x25A0, 0x6F: 0x25A1, 0x70: 0x1F790, 0x71: 0x2751, 0x72: 0x2752, 0x73: 0x2B27,
    0x74: 0x29EB, 0x75: 0x25C6, 0x76: 0x2756, 0x77: 0x2B25, 0x78: 0x2327, 0x79: 0x2BB9,
    0x7A: 0x2318, 0x7B: 0x1F3F5, 0x7C: 0x1F3F6, 0x7D: 0x1F676, 0x7E: 0x1F677,
    0x80: 0x24EA, 0x81: 0x2460, 0x82: 0x2461, 0x83: 0x2462, 0x84: 0x2463, 0x85: 0x2464,
    0x86: 0x2465, 0x87: 0x2466, 0x88: 0x2467, 0x89: 0x2468, 0x8A: 0x2469, 0x8B: 0x24FF,
    0x8C: 0x2776, 0x8D: 0x2777, 0x8E: 0x2778, 0x8F: 0x2779, 0x90: 0x277A, 0x91: 0x277B,
    0x92: 0x277C, 0x93: 0x277D, 0x94: 0x277E, 0x95: 0x277F, 0x96: 0x1F662, 0x97: 0x1F660,
    0x98: 0x1F661, 0x99: 0x1F663, 0x9A: 0x1F65E, 0x9B: 0x1F65C, 0x9C: 0x1F65D, 0x9D: 0x1F65F,
    0x9E: 0x00B7, 0x9F: 0x2022, 0xA0: 0x25AA, 0xA1: 0x26AA, 0xA2: 0x1F786, 0xA3: 0x1F788,
    0xA4: 0x25C9, 0xA5: 0x25CE, 0xA6: 0x1F53F, 0xA7: 0x25AA, 0xA8: 0x25FB, 0xA9: 0x1F7C2,
    0xAA: 0x2726, 0xAB: 0x2605, 0xAC: 0x2736, 0xAD: 0x2734, 0xAE: 0x2739, 0xAF: 0x2735,
    0xB0: 0x2BD0, 0xB1: 0x2316, 0xB2: 0x27E1, 0xB3: 0x2311, 0xB4: 0x2BD1, 0xB5: 0x272A,
    0xB6: 0x2730, 0xB7: 0x1F550, 0xB8: 0x1F551, 0xB9: 0x1F552, 0xBA: 0x1F553, 0xBB: 0x1F554,
    0xBC: 0x1F555, 0xBD: 0x1F556, 0xBE: 0x1F557, 0xBF: 0x1F558, 0xC0: 0x1F559, 0xC1: 0x1F55A,
    0xC2: 0x1F55B, 0xC3: 0x2BB0, 0xC4: 0x2BB1, 0xC5: 0x2BB2, 0xC6: 0x2BB3, 0xC7: 0x2BB4,
    0xC8: 0x2BB5, 0xC9: 0x2BB6, 0xCA: 0x2BB7, 0xCB: 0x1F66A, 0xCC: 0x1F66B, 0xCD: 0x1F655,
    0xCE: 0x1F654, 0xCF: 0x1F657, 0xD0: 0x1F656, 0xD1: 0x1F650, 0xD2: 0x1F651, 0xD3: 0x1F652,
    0xD4: 0x1F653, 0xD5: 0x232B, 0xD6: 0x2326, 0xD7: 0x2B98, 0xD8: 0x2B9A, 0xD9: 0x2B99,
    0xDA: 0x2B9B, 0xDB: 0x2B88, 0xDC: 0x2B8A, 0xDD: 0x2B89, 0xDE: 0x2B8B, 0xDF: 0x1F868,
    0xE0: 0x1F86A, 0xE1: 0x1F869, 0xE2: 0x1F86B, 0xE3: 0x1F86C, 0xE4: 0x1F86D, 0xE5: 0x1F86F,
    0xE6: 0x1F86E, 0xE7: 0x1F878, 0xE8: 0x1F87A, 0xE9: 0x1F879, 0xEA: 0x1F87B, 0xEB: 0x1F87C,
    0xEC: 0x1F87D, 0xED: 0x1F87F, 0xEE: 0x1F87E, 0xEF: 0x21E6, 0xF0: 0x21E8, 0xF1: 0x21E7,
    0xF2: 0x21E9, 0xF3: 0x2B04, 0xF4: 0x21F3, 0xF5: 0x2B01, 0xF6: 0x2B00, 0xF7: 0x2B03,
    0xF8: 0x2B02, 0xF9: 0x1F8AC, 0xFA: 0x1F8AD, 0xFB: 0x1F5F6, 0xFC: 0x2714, 0xFD: 0x1F5F7,
    0xFE: 0x1F5F9,
}


def write_text(name, lines, final_crlf=False):
    data = "\r\n".join(lines) + ("\r\n" if final_crlf else "")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data.encode("ascii"))


def write_bin(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def ucd_lines(name):
    with open(os.path.join(UCD, name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def parse_range(text):
    a, _, b = text.partition("..")
    return int(a, 16), int(b or a, 16)


def adobe_glyph_list():
    lines = [l for l in agl._aglText.splitlines() if l and not l.startswith("#")]
    for l in lines:
        assert re.fullmatch(r"[A-Za-z0-9]+;[0-9A-F]{4}( [0-9A-F]{4})*", l), l
    return lines


def dingbats():
    # Code to glyph name: the font's built-in encoding, from the metrics of the
    # Debian font that follows the ZapfDingbats layout.
    names = {}
    with open(DINGBATS_AFM, encoding="latin-1") as f:
        for line in f:
            m = re.match(r"C (\d+) ;.*; N (\w+) ;", line)
            if m and int(m.group(1)) >= 0:
                names[int(m.group(1))] = m.group(2)
    # Glyph name to Unicode: the ITC Zapf Dingbats glyph list inside fontTools.
    codes = {}
    for code, name in names.items():
        codes[code] = 0x20 if name == "space" else ord(agl.toUnicode(name, isZapfDingbats=True))
    assert len(codes) == 202 and min(codes) == 0x20 and max(codes) == 0xFE
    # Cross-check with Adobe's older code-to-Unicode table (xfonts-encodings),
    # which gives private-use values to the ornaments 80..8D.
    with gzip.open(DINGBATS_ENC, "rt", encoding="ascii") as f:
        text = f.read()
    m = re.search(r"STARTMAPPING unicode\n(.*?)ENDMAPPING", text, re.S)
    for line in m.group(1).split("\n"):
        parts = line.split("#")[0].split()
        if len(parts) == 2 and parts[0].startswith("0x"):
            code, uv = int(parts[0], 16), int(parts[1], 16)
            assert codes[code] == uv or 0x80 <= code <= 0x8D, (hex(code), hex(uv))
    return ["%02X\t%04X" % (c, codes[c]) for c in sorted(codes)]


def pdfdoc():
    lines = []
    for code in range(256):
        uv = 0 if code in PDFDOC_UNDEFINED else PDFDOC_DIFFERENCES.get(code, code)
        lines.append("%03d\t%04X" % (code, uv))
    return lines


def iso_encoding():
    lines = []
    for uv in ISO_CODES:
        name = ISO_NAME_OVERRIDES.get(uv) or agl.UV2AGL.get(uv)
        if name is None:
            # Not in the list for new fonts: the one full-list name of that value.
            found = [n for n, v in agl.LEGACY_AGL2UV.items() if v == [uv]]
            assert len(found) == 1, (hex(uv), found)
            name = found[0]
        lines.append("%04X %s" % (uv, name))
    return lines


def wingdings():
    for code, uv in WINGDINGS.items():
        assert 32 <= code <= 254
        unicodedata.name(chr(uv))  # a typo would land on an unassigned value
    return ["%d\t%d" % (c, WINGDINGS[c]) for c in sorted(WINGDINGS)]


def script_ranges():
    """(first, last, row) for the BMP ranges of Scripts.txt whose script has a row."""
    rows = {name: i for i, name in enumerate(SCRIPT_ROWS)}
    out = []
    for fields in ucd_lines("Scripts.txt"):
        first, last = parse_range(fields[0])
        row = rows.get(fields[1], 0)
        if first > 0xFFFF or row == 0:
            continue
        out.append((first, min(last, 0xFFFF), row))
    return sorted(out)


def unicode_points():
    merged = []
    for first, last, row in script_ranges():
        if merged and merged[-1][2] == row and merged[-1][1] + 1 == first:
            merged[-1][1] = last
        else:
            merged.append([first, last, row])
    return b"".join(struct.pack("<HHB", a, b, row - 1) for a, b, row in merged), len(merged)


def joining_types():
    out = []
    for fields in ucd_lines("ArabicShaping.txt"):
        cp = int(fields[0], 16)
        if cp <= 0xFFFF:
            assert fields[2] in ("D", "R", "L", "C", "T", "U"), fields
            out.append((cp, fields[2]))
    return out


def unicode_join():
    recs = joining_types()
    return b"".join(struct.pack("<HB", cp, ord(t)) for cp, t in recs), len(recs)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_text("adobeglyph.txt", adobe_glyph_list())
    write_text("dingbats.txt", dingbats())
    write_text("pdfdocencoding.txt", pdfdoc())
    write_text("isoencoding.txt", iso_encoding())
    write_text("wingdings.txt", wingdings(), final_crlf=True)
    data, n_scripts = unicode_points()
    write_bin("unicodepoints.bin", data)
    data, n_join = unicode_join()
    write_bin("unicodejoin.bin", data)
    print("script ranges: %d, joining types: %d" % (n_scripts, n_join), file=sys.stderr)


if __name__ == "__main__":
    main()
