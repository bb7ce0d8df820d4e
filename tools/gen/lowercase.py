#!/usr/bin/python3
"""Writes platform/rtl/lowercase.inc and uppercase.inc, the case mappings of
AnsiLowerCase and AnsiUpperCase.

Every code point whose lower-case form (python3's str.lower, from its
unicodedata) is one other code point is entered; U+0130, whose full form is two
code points, maps to the first of them (its simple mapping). Upper case takes
only one-to-one forms (U+00DF, whose upper case is "SS", stays). The table is a list
of runs {first, last, delta, step}: every step-th code point from first to last
maps to itself plus delta. Run from the repository root: tools/gen/lowercase.py
"""
import os
import sys
import unicodedata


def mapping(upper=False):
    m = {}
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        to = chr(cp).upper() if upper else chr(cp).lower()
        if to != chr(cp) and (not upper or len(to) == 1):
            m[cp] = ord(to[0])
    return m


def runs(m):
    out = []
    for cp in sorted(m):
        d = m[cp] - cp
        if out:
            first, last, delta, step = out[-1]
            if delta == d and (cp - last == step or (first == last and cp - last in (1, 2))):
                out[-1] = (first, cp, delta, cp - last)
                continue
        out.append((cp, cp, d, 1))
    return out


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    for name, upper in (("Lower", False), ("Upper", True)):
        m = mapping(upper)
        rs = runs(m)
        path = os.path.join(root, "platform", "rtl", name.lower() + "case.inc")
        with open(path, "w", encoding="ascii", newline="\n") as f:
            f.write("// %s-case runs {first, last, delta, step}, Unicode %s.\n" % (name, unicodedata.unidata_version))
            f.write("// Made by tools/gen/lowercase.py from python3's unicodedata; do not edit.\n")
            for first, last, delta, step in rs:
                f.write("{0x%X, 0x%X, %d, %d},\n" % (first, last, delta, step))
        print("%s: %d code points in %d runs" % (os.path.normpath(path), len(m), len(rs)), file=sys.stderr)


if __name__ == "__main__":
    main()
