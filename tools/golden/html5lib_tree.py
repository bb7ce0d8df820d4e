#!/usr/bin/python3
"""Element tags and text of well-formed HTML pages as an independent HTML parser
(html5lib) builds them, for the tree builder's tests.

For every *.html page under DIR on which html5lib reports no parse error:
  - tags: the element names in document order, without namespace and
    lower-cased, joined by one space, leaving out
    html, head, body and tbody (which html5lib implies where the page omits them)
    and comments;
  - text: every text node in document order (script and style content left out),
    joined, with each run of blanks written as one space and the ends trimmed.
The table holds, per page, the path below DIR and the MD5 of the UTF-8 of both.

  html5lib_tree.py --golden OUT DIR   writes the table
  html5lib_tree.py --show FILE        prints the tags and text of one page

Golden table used by the tests:
  tools/golden/html5lib_tree.py --golden tests/fixtures/markup/html5lib-tree.tsv \\
      /usr/share/doc/python3.11/html
and the tags and text of the page whose end tags close on the next line:
  tools/golden/html5lib_tree.py --show tests/fixtures/markup/split-end-tags.html \\
      > tests/fixtures/markup/split-end-tags.expected
"""
import hashlib
import os
import re
import sys

import html5lib

IMPLIED = {"html", "head", "body", "tbody"}
RAW = {"script", "style"}


def parse(path):
    with open(path, "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
    tree = parser.parse(data)
    return tree, parser.errors


def tags_and_text(tree):
    tags, text = [], []

    def walk(el):
        tag = el.tag if isinstance(el.tag, str) else None
        if tag is not None:
            # Foreign elements (svg, math) come namespaced and in their own case.
            tag = re.sub(r"^\{[^}]*\}", "", tag).lower()
        if tag is not None and tag not in IMPLIED:
            tags.append(tag)
        if tag is not None and tag not in RAW and el.text:
            text.append(el.text)
        if tag not in RAW:
            for child in el:
                walk(child)
        if el.tail:
            text.append(el.tail)

    walk(tree)
    return " ".join(tags), re.sub(r"[ \t\n\r\f]+", " ", "".join(text)).strip(" ")


def md5(s):
    return hashlib.md5(s.encode("utf-8")).hexdigest()


def golden(out, root):
    files = sorted(os.path.relpath(os.path.join(d, n), root)
                   for d, _, ns in os.walk(root) for n in ns if n.endswith(".html"))
    rows = []
    for rel in files:
        tree, errors = parse(os.path.join(root, rel))
        if errors:
            continue
        tags, text = tags_and_text(tree)
        rows.append("%s\t%s\t%s" % (rel, md5(tags), md5(text)))
    with open(out, "w") as f:
        f.write("# Element tags and normalised text of the pages under /usr/share/doc/python3.11/html that\n")
        f.write("# html5lib parses without error: path, MD5 of the tag sequence, MD5 of the text.\n")
        f.write("# Made by tools/golden/html5lib_tree.py --golden; do not edit.\n")
        for r in rows:
            f.write(r + "\n")
    print("%d of %d pages" % (len(rows), len(files)))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--golden":
        golden(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "--show":
        tags, text = tags_and_text(parse(sys.argv[2])[0])
        print(tags)
        print(text)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
