#!/usr/bin/python3
"""Renders the sample reports of tests/fixtures/reports with `reportprobe render`
and parses every output with html5lib (python3-html5lib): each must keep its
document type, lose its "report-objects" element, and show the expected texts in
the elements named by id (one table of cases below: parameters with and without
templates, value expressions, objects through the xml adapter, silent errors,
script objects).

    tools/check/report_html5lib.py [path of reportprobe]   (from the source root)
"""
import subprocess
import sys

import html5lib
from html5lib import treebuilders

CASES = [
    ("params.html", ["title=Sales <2024>", "year=2024"],
     {"title": "Sales <2024>", "year": "'2024' / 2024 / next 2025", "label": "Report Sales <2024>",
      "unused": "[]"}),
    ("xmlobjects.html", ["who=Ann & Bob"],
     {"rows": "Ann & BobAnn & Bob", "first": "Ann & Bob", "after": "42", "none": "no data"}),
    ("scripts.html", [], {"made": "", "sum": "3", "list": "[1]"}),
]


def text_of(node):
    return "".join(n.data if n.nodeType == n.TEXT_NODE else text_of(n) for n in node.childNodes)


def main():
    probe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/reportprobe"
    parser = html5lib.HTMLParser(tree=treebuilders.getTreeBuilder("dom"), namespaceHTMLElements=False)
    bad = 0
    for name, params, expected in CASES:
        out = subprocess.run([probe, "render", "tests/fixtures/reports/" + name] + params, check=True,
                             stdout=subprocess.PIPE).stdout.decode("utf-8")
        doc = parser.parse(out)
        problems = []
        doctype = doc.firstChild if doc.firstChild.nodeType == doc.DOCUMENT_TYPE_NODE else None
        if not out.startswith("<!DOCTYPE html>\r\n") or doctype is None or doctype.name != "html":
            problems.append("document type lost")
        if doc.getElementsByTagName("report-objects"):
            problems.append("report-objects kept")
        for el in doc.getElementsByTagName("*"):
            i = el.getAttribute("id")
            if i in expected and text_of(el) != expected[i]:
                problems.append("#%s is %r, not %r" % (i, text_of(el), expected[i]))
        found = {el.getAttribute("id") for el in doc.getElementsByTagName("*")}
        problems += ["#%s missing" % i for i in expected if i not in found]
        print("%s: %s" % (name, "; ".join(problems) or "ok"))
        bad += bool(problems)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
