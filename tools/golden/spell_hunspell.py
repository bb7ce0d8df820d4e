#!/usr/bin/python3
"""Writes tests/fixtures/render/spell_hunspell.txt: the words that
`hunspell -d en_US -l` (packages hunspell, hunspell-en-us) rejects in the GPL-3
text (/usr/share/common-licenses/GPL-3) and in the text nodes below <body> of
debian-reference-en's ch01 (html5lib; script and style left out), each text
node on a line of its own.

Lines: "gpl3" or "ch01", a tab, the word; sorted, each word once per source.

Run from the source root: /usr/bin/python3 tools/golden/spell_hunspell.py
"""
import os
import subprocess
import sys

import html5lib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from html5lib_text import body_text_nodes  # noqa: E402

OUT = "tests/fixtures/render/spell_hunspell.txt"
GPL3 = "/usr/share/common-licenses/GPL-3"
CH01 = "/usr/share/debian-reference/ch01.en.html"


def body_text(path):
    with open(path, "rb") as f:
        root = html5lib.parse(f, namespaceHTMLElements=False)
    nodes = body_text_nodes(root)
    return "\n".join(n.replace("\n", " ") for n in nodes)


def rejected(text):
    out = subprocess.run(["hunspell", "-d", "en_US", "-l"], input=text.encode("utf-8"),
                         capture_output=True, check=True).stdout.decode("utf-8")
    return sorted(set(w for w in out.split("\n") if w))


def main():
    with open(GPL3, encoding="utf-8") as f:
        gpl = f.read()
    lines = ["gpl3\t" + w for w in rejected(gpl)] + ["ch01\t" + w for w in rejected(body_text(CH01))]
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
