#!/usr/bin/python3
"""Writes platform/rtl/letters.inc, the code point ranges of the Unicode letter
categories (Lu, Ll, Lt, Lm, Lo) that IsLetterCodePoint answers, from python3's
unicodedata. Run from anywhere: tools/gen/letters.py
"""
import os
import sys
import unicodedata

LETTERS = {"Lu", "Ll", "Lt", "Lm", "Lo"}


def ranges():
    out = []
    for cp in range(0x110000):
        if unicodedata.category(chr(cp)) not in LETTERS:
            continue
        if out and out[-1][1] == cp - 1:
            out[-1][1] = cp
        else:
            out.append([cp, cp])
    return out


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    rs = ranges()
    path = os.path.join(root, "platform", "rtl", "letters.inc")
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("// Letter ranges {first, last} (Lu, Ll, Lt, Lm, Lo), Unicode %s.\n" % unicodedata.unidata_version)
        f.write("// Made by tools/gen/letters.py from python3's unicodedata; do not edit.\n")
        for first, last in rs:
            f.write("{0x%X, 0x%X},\n" % (first, last))
    print("%s: %d ranges" % (os.path.normpath(path), len(rs)), file=sys.stderr)


if __name__ == "__main__":
    main()
