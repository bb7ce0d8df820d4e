#!/usr/bin/python3
"""Writes tests/fixtures/css/styleset_attrs.txt: style attributes as the style set
writes them (escaped for an attribute) and the style value python3-html5lib reads
back from a tag carrying each one.

One case per line, three JSON texts separated by tabs: the set's entries as
[[name, value], ...], the attribute text (leading blank included), and the value
of the style attribute html5lib parses from "<p" + attribute + ">".

Run from the source root: /usr/bin/python3 tools/golden/styleset_attrs.py
"""
import json

import html5lib

OUT = "tests/fixtures/css/styleset_attrs.txt"

CASES = [
    [["font-family", '"Times New Roman", \'Arial\'']],
    [["background-image", 'url("a&b.png")'], ["color", "red"]],
    [["content", "'<b>&amp;</b>'"]],
    [["quotes", "'\"' \"'\""]],
    [["font-family", 'A" onclick="alert(1)']],
    [["content", '"a\tb>c"'], ["margin", "0"]],
    [["font-family", "x\u00a0y"], ["font-size", "12pt"]],
    [["content", "'\u20ac&#x41;'"]],
]

ESC = {"&": "&amp;", '"': "&quot;", "<": "&lt;", ">": "&gt;", "\n": "&#xA;", "\u00a0": "&nbsp;"}


def as_string(entries):
    return "".join("%s:%s;" % (n, v) for n, v in sorted(entries) if v.strip())


def escape(s):
    return "".join(ESC.get(c, "&#%d;" % ord(c) if c <= "\t" else c) for c in s)


def main():
    with open(OUT, "w", encoding="utf-8") as f:
        for entries in CASES:
            attr = ' style="%s"' % escape(as_string(entries))
            doc = html5lib.parse("<p%s>" % attr, namespaceHTMLElements=False)
            p = doc.find(".//p")
            assert list(p.attrib) == ["style"], p.attrib
            f.write("\t".join(json.dumps(x) for x in (entries, attr, p.attrib["style"])) + "\n")


if __name__ == "__main__":
    main()
