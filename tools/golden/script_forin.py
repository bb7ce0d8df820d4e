#!/usr/bin/python3
"""The sequences that for-in loops over objects must deliver, as python3 loops over
the same items give them, for tests/script/forin_test.cpp.

    tools/golden/script_forin.py

Writes tests/script/golden/forin/:
  strings.txt  the items of the string list fixture, one per line, as a python3
               for loop over the list delivers them;
  objects.txt  the names of the objects of the list fixture, in loop order;
  nodes.html   a small page;
  nodes.txt    the body's children of nodes.html as an independent HTML parser
               (html5lib, DOM tree, adjacent texts joined) builds them, depth
               first: the depth, a blank and the node's name (the tag, "#text:"
               and the text, or "#comment")."""
import os

import html5lib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "script", "golden", "forin")

STRINGS = ["alpha", "", "beta gamma", "delta", "alpha", "ε-unicode", "last"]
OBJECTS = ["first", "second", "third"]
PAGE = ("<!DOCTYPE html><html><head><title>t</title></head><body><h1>Title</h1>"
        "<p>one <b>two</b> three</p><ul><li>a</li><li>b</li></ul><!-- note -->"
        "<div><span>x</span>tail</div><ol></ol></body></html>")


def walk(node, depth, out):
    for c in node.childNodes:
        out.append("%d %s" % (depth, "#text:" + c.data if c.nodeType == c.TEXT_NODE else c.nodeName))
        walk(c, depth + 1, out)


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "strings.txt"), "w", encoding="utf-8") as f:
        for s in STRINGS:
            f.write(s + "\n")
    with open(os.path.join(OUT, "objects.txt"), "w", encoding="utf-8") as f:
        for s in OBJECTS:
            f.write(s + "\n")
    with open(os.path.join(OUT, "nodes.html"), "w", encoding="utf-8") as f:
        f.write(PAGE)
    body = html5lib.parse(PAGE, treebuilder="dom").getElementsByTagName("body")[0]
    body.normalize()
    lines = []
    walk(body, 0, lines)
    with open(os.path.join(OUT, "nodes.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
