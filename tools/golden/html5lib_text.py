#!/usr/bin/python3
"""Text of HTML pages as an independent HTML parser (html5lib) reads them.

The text is every text node of the parsed tree in document order, joined, leaving
out the content of script and style elements (which the engine's pull parser
delivers as raw element content, not as text).

  html5lib_text.py FILE...            prints the joined text of each file
  html5lib_text.py --compare BIN DIR  compares with "BIN FILE" (the engine's text
                                      dump) for every *.html under DIR and reports
  html5lib_text.py --golden OUT DIR    writes the golden table OUT for every 20th
                                      page under DIR (see golden())

The reference drops blanks before the document's head and the line feed right
after a <pre> start tag: both are tree construction, which the pull parser leaves
to the tree builder. Comparisons therefore strip leading blanks, and the golden
table leaves out pages with a line feed after <pre>.

Golden table used by the tests:
  tools/golden/html5lib_text.py --golden tests/fixtures/markup/html5lib-text.tsv \
      /usr/share/doc/python3.11/html
"""
import hashlib
import os
import re
import subprocess
import sys

import html5lib

SKIP = {"script", "style"}


def page_text(path):
    with open(path, "rb") as f:
        data = f.read()
    tree = html5lib.parse(data, treebuilder="etree", namespaceHTMLElements=False)
    out = []

    def walk(el):
        tag = el.tag if isinstance(el.tag, str) else ""
        if tag not in SKIP and isinstance(el.tag, str) and el.text:
            out.append(el.text)
        if tag not in SKIP:
            for child in el:
                walk(child)
        if el.tail:
            out.append(el.tail)

    walk(tree)
    return "".join(out)


def squeeze(s):
    return "".join(s.split())


def compare(binary, root):
    files = sorted(os.path.join(d, n) for d, _, ns in os.walk(root) for n in ns if n.endswith(".html"))
    exact = leading = same_words = 0
    diffs = []
    for path in files:
        ours = subprocess.run([binary, path], capture_output=True)
        if ours.returncode != 0:
            diffs.append((path, "engine failed: " + ours.stderr.decode(errors="replace")))
            continue
        mine = ours.stdout.decode("utf-8")
        ref = page_text(path)
        if mine == ref:
            exact += 1
        elif mine.lstrip(BLANKS) == ref.lstrip(BLANKS):
            leading += 1
        elif squeeze(mine) == squeeze(ref):
            same_words += 1
        else:
            diffs.append((path, first_difference(squeeze(mine), squeeze(ref))))
    print("%d pages: %d equal, %d equal apart from blanks before the head, %d equal apart from other blanks,"
          " %d differ" % (len(files), exact, leading, same_words, len(diffs)))
    for path, why in diffs:
        print("DIFF", path, why)


def first_difference(a, b):
    n = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    return "at %d: engine %r, reference %r" % (n, a[max(0, n - 30):n + 30], b[max(0, n - 30):n + 30])


BLANKS = " \t\n\r\f"
PRE_LF = re.compile(rb"<pre[^>]*>\r?\n", re.I)


def golden(out, root):
    """One line per chosen page: its path under root, the MD5 of the UTF-8 of its
    text with leading blanks stripped, and that text's length in UTF-16 units."""
    files = sorted(os.path.relpath(os.path.join(d, n), root)
                   for d, _, ns in os.walk(root) for n in ns if n.endswith(".html"))
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("# Text of HTML pages under %s as html5lib reads them (script and style content\n" % root)
        f.write("# left out, leading blanks stripped): path, MD5 of the UTF-8 text, length in UTF-16 units.\n")
        f.write("# Made by tools/golden/html5lib_text.py --golden; do not edit.\n")
        for rel in files[::20]:
            path = os.path.join(root, rel)
            with open(path, "rb") as page:
                if PRE_LF.search(page.read()):
                    continue
            text = page_text(path).lstrip(BLANKS)
            units = len(text.encode("utf-16-le")) // 2
            f.write("%s\t%s\t%d\n" % (rel, hashlib.md5(text.encode("utf-8")).hexdigest(), units))


def main():
    args = sys.argv[1:]
    if args and args[0] == "--compare":
        compare(args[1], args[2])
    elif args and args[0] == "--golden":
        golden(args[1], args[2])
    else:
        for path in args:
            sys.stdout.write(page_text(path))


if __name__ == "__main__":
    main()
