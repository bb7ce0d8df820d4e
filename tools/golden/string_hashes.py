#!/usr/bin/env python3
"""Writes tests/core/string_hashes.inc: the two string hashes of sample texts,
computed here independently over UTF-16 code units (modulo 2^32).

Run from the source root: python3 tools/golden/string_hashes.py
"""

SAMPLES = ["", "a", "A", "div", "DIV", "font-family", "aliceblue", "nbsp",
           "Times New Roman", "\u00e9t\u00e9", "\u4e2d\u6587",
           "\U0001F600 emoji", "x" * 100, "0123456789abcdefghijklmnopqrstuvwxyz"]

M = 0xFFFFFFFF


def units(s):
    b = s.encode("utf-16-le")
    return [b[i] | (b[i + 1] << 8) for i in range(0, len(b), 2)]


def default_str_hash(s):
    h = 0
    for c in units(s):
        h = (h * 0x3E0F83E1 + c + 0x59D65D2F) & M
    return (h * 0x90C03487) & M


def rs_hash(s):
    h, a = 0, 63689
    for c in units(s):
        h = (h * a + c) & M
        a = (a * 378551) & M
    return h


def cpp(s):
    def esc(ch):
        if 32 <= ord(ch) < 127 and ch not in '"\\':
            return ch
        return "\\u%04x" % ord(ch) if ord(ch) < 0x10000 else "\\U%08x" % ord(ch)
    return 'u"' + "".join(esc(ch) for ch in s) + '"'


def main():
    lines = ["// Made by tools/golden/string_hashes.py; do not edit.",
             "// { text, DefaultStrHash, RSHash }"]
    for s in SAMPLES:
        lines.append("{%s, 0x%08Xu, 0x%08Xu}," % (cpp(s), default_str_hash(s), rs_hash(s)))
    with open("tests/core/string_hashes.inc", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
