#!/usr/bin/python3
"""Writes platform/rtl/lowercase.inc, the lower-case mapping of AnsiLowerCase.

Every code point whose lower-case form (python3's str.lower, from its
unicodedata) is one other code point is entered; U+0130, whose full form is two
code points, maps to the first of them (its simple mapping). The table is a list
of runs {first, last, delta, step}: every step-th code point from first to last
maps to itself plus delta. Run from the repository root: tools/gen/lowercase.py
"""
import os
import sys
import unicodedata


def mapping():
    m = {}
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        low = chr(cp).lower()
        if low != chr(cp):
            m[cp] = ord(low[0])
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
    m = mapping()
    rs = runs(m)
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    path = os.path.join(root, "platform", "rtl", "lowercase.inc")
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("// Lower-case runs {first, last, delta, step}, Unicode %s.\n" % unicodedata.unidata_version)
        f.write("// Made by tools/gen/lowercase.py from python3's unicodedata; do not edit.\n")
        for first, last, delta, step in rs:
            f.write("{0x%X, 0x%X, %d, %d},\n" % (first, last, delta, step))
    print("%s: %d code points in %d runs" % (os.path.normpath(path), len(m), len(rs)), file=sys.stderr)


if __name__ == "__main__":
    main()
