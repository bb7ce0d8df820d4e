#!/usr/bin/python3
"""Writes data/core/charrefs.txt, the table of named character references.

The names are those of the HTML standard that end in ";" (taken from python3's
html.entities.html5), stored without the ";", each with the first code point of
its expansion, ordered by lower-cased name with ties in ordinal order (capitals
first). Run from the repository root: tools/gen/charrefs.py
"""
import html.entities
import os
import sys

HEADER = """\
# Named character references of the HTML standard, one per line: the name without
# "&" and ";", a space, and the first code point of its expansion in hexadecimal.
# Ordered by lower-cased name, ties in ordinal order (capitals first).
# Made by tools/gen/charrefs.py from python3's html.entities.html5; do not edit.
"""


def main():
    refs = [(name[:-1], text) for name, text in html.entities.html5.items() if name.endswith(";")]
    refs.sort(key=lambda r: (r[0].lower(), r[0]))
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    out = os.path.join(root, "data", "core", "charrefs.txt")
    with open(out, "w", encoding="ascii", newline="\n") as f:
        f.write(HEADER)
        for name, text in refs:
            f.write("%s %X\n" % (name, ord(text[0])))
    print("%s: %d references" % (os.path.normpath(out), len(refs)), file=sys.stderr)


if __name__ == "__main__":
    main()
