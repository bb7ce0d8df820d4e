#!/usr/bin/python3
"""Writes tests/fixtures/render/debref_trees.txt: for every page of
debian-reference-en, the element tags below <body> in document order as the
page's XML parse gives them (python3 xml.etree; the pages are XHTML) and as
html5lib gives them, each as a count and an MD5 of the tags joined by spaces
("tbody" left out of both, "a" left out of the html5lib sequence), and the
title html5lib reads.

Lines: page, "xml" or "html5lib", count, md5 hex, tab-separated; then page,
"title", the title text.

Run from the source root: /usr/bin/python3 tools/golden/debref_trees.py
"""
import glob
import hashlib
import os
import xml.etree.ElementTree as ET

import html5lib

OUT = "tests/fixtures/render/debref_trees.txt"
SRC = "/usr/share/debian-reference"


def local(tag):
    return tag.split("}", 1)[1] if "}" in tag else tag


def below_body(root, skip):
    body = None
    for e in root.iter():
        if local(e.tag) == "body":
            body = e
            break
    tags = []
    for e in body.iter():
        if e is body or not isinstance(e.tag, str):
            continue
        t = local(e.tag).lower()
        if t in skip:
            continue
        tags.append(t)
    return tags


def digest(tags):
    return str(len(tags)), hashlib.md5(" ".join(tags).encode()).hexdigest()


def main():
    rows = []
    for path in sorted(glob.glob(os.path.join(SRC, "*.en.html"))):
        page = os.path.basename(path)
        data = open(path, "rb").read()
        xml_tags = below_body(ET.fromstring(data), {"tbody"})
        doc = html5lib.parse(data, treebuilder="etree", namespaceHTMLElements=False)
        h5_tags = below_body(doc, {"tbody", "a"})
        rows.append("\t".join([page, "xml", *digest(xml_tags)]))
        rows.append("\t".join([page, "html5lib", *digest(h5_tags)]))
        title = doc.find(".//title")
        rows.append("\t".join([page, "title", "".join(title.itertext()) if title is not None else ""]))
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
