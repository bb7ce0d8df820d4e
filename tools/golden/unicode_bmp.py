#!/usr/bin/python3
"""Writes tests/fixtures/rtl/unicode_bmp.txt, which TextCase.BmpAgainstUnicodedata
reads: for every block of 256 code points of the BMP, python3's unicodedata
answers for letters (categories Lu, Ll, Lt, Lm, Lo) and for simple case mapping.

Rows (tab-separated): BLOCK LETTERS LOWER UPPER
  BLOCK    the block's first code point in hex
  LETTERS  64 hex digits, bit i of the block (most significant first) set for a letter
  LOWER    FNV-1a (32 bit) of the lower-case code points of the block: str.lower's
           first code point (U+0130 gives U+0069)
  UPPER    the same for str.upper, a code point whose upper case is more than one
           code point (U+00DF) mapping to itself
Surrogates map to themselves and are no letters.

Run from the source root: /usr/bin/python3 tools/golden/unicode_bmp.py
"""
import unicodedata

OUT = "tests/fixtures/rtl/unicode_bmp.txt"
LETTERS = {"Lu", "Ll", "Lt", "Lm", "Lo"}


def fnv(values):
    h = 2166136261
    for v in values:
        h = ((h ^ v) * 16777619) & 0xFFFFFFFF
    return h


def main():
    rows = ["# Unicode %s" % unicodedata.unidata_version]
    for block in range(0, 0x10000, 256):
        bits, lower, upper = 0, [], []
        for cp in range(block, block + 256):
            c = chr(cp)
            surrogate = 0xD800 <= cp <= 0xDFFF
            letter = not surrogate and unicodedata.category(c) in LETTERS
            bits = bits << 1 | letter
            lo = c if surrogate else c.lower()
            up = c if surrogate else c.upper()
            lower.append(ord(lo[0]))
            upper.append(ord(up) if len(up) == 1 else cp)
        rows.append("%04X\t%064X\t%08X\t%08X" % (block, bits, fnv(lower), fnv(upper)))
    with open(OUT, "w") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
