#!/usr/bin/python3
"""Writes src/core/bidimirror.inc, the characters of the Bidi_Mirrored property
with the character each mirrors to, for rule L4 of the bidirectional algorithm.

Sources (package unicode-data): extracted/DerivedBinaryProperties.txt for the
property, BidiMirroring.txt for the pairs (its commented "best fit" lines are not
pairs). BMP code points only, sorted; a mirrored character without a pair maps to
itself (its mirrored form can only come from the font). Run from the repository
root: tools/gen/bidimirror.py
"""
import re
import sys

UNICODE = "/usr/share/unicode/"
OUT = "src/core/bidimirror.inc"


def ranges(path, prop):
    out = []
    for line in open(path, encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        cps, name = [f.strip() for f in line.split(";")[:2]]
        if name != prop:
            continue
        first, _, last = cps.partition("..")
        out.extend(range(int(first, 16), int(last or first, 16) + 1))
    return out


def main():
    mirrored = [cp for cp in ranges(UNICODE + "extracted/DerivedBinaryProperties.txt", "Bidi_Mirrored") if cp < 0x10000]
    pairs = {}
    for line in open(UNICODE + "BidiMirroring.txt", encoding="utf-8"):
        line = line.split("#")[0].strip()
        if line:
            a, b = [int(f.strip(), 16) for f in line.split(";")[:2]]
            pairs[a] = b
    version = re.search(r"BidiMirroring-(\d+\.\d+\.\d+)", open(UNICODE + "BidiMirroring.txt").read())
    missing = [cp for cp in pairs if cp < 0x10000 and cp not in mirrored]
    if missing:
        sys.stderr.write("pairs without the property: %s\n" % missing)
        return 1
    with open(OUT, "w") as f:
        f.write("// Bidi_Mirrored characters {character, its mirror}, Unicode %s.\n" % (version[1] if version else "?"))
        f.write("// Made by tools/gen/bidimirror.py from package unicode-data; do not edit.\n")
        for cp in sorted(set(mirrored)):
            f.write("{0x%X, 0x%X},\n" % (cp, pairs.get(cp, cp)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
