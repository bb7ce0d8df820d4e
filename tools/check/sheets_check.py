#!/usr/bin/python3
"""Checks officeprobe's sheet HTML against LibreOffice and openpyxl.

For the fixtures of tools/gen/sheets_fixtures.py: the td texts of every sheet
(parsed with python3-html5lib) row by row against LibreOffice's csv of the same
workbook (the hidden row left out), the shared-string cells against openpyxl's
values, the part count and the row limit. Prints each difference; exit status 1
when there is one.

    /usr/bin/python3 tools/check/sheets_check.py [officeprobe]   (default: build/bin/officeprobe)
"""
import csv
import json
import subprocess
import sys

import html5lib
import openpyxl

FIX = "tests/fixtures/sheets/"
PROBE = sys.argv[1] if len(sys.argv) > 1 else "build/bin/officeprobe"


def probe(*args):
    return subprocess.run([PROBE, *args], check=True, stdout=subprocess.PIPE).stdout.decode("utf-8")


def tables(html):
    doc = html5lib.parse(html, namespaceHTMLElements=False)
    return [[["".join(td.itertext()) for td in tr.findall("td")] for tr in t.iter("tr")] for t in doc.iter("table")]


def main():
    bad = 0
    ours = tables(probe("--html", FIX + "formats.xlsx"))[0]
    theirs = list(csv.reader(open(FIX + "formats.csv", encoding="utf-8")))
    for r, (a, b) in enumerate(zip(ours, theirs)):
        for c, (x, y) in enumerate(zip(a, b)):
            if x != y:
                print("formats %d,%d: %r, LibreOffice %r" % (r + 1, c + 1, x, y))
                bad += 1
    if probe("--parts", FIX + "workbook.xlsx").strip() != "3":
        print("workbook: not 3 parts")
        bad += 1
    wb = openpyxl.load_workbook(FIX + "workbook.xlsx")
    for i, ws in enumerate(wb.worksheets):
        hidden = {k for k, v in ws.row_dimensions.items() if v.hidden}
        ours = tables(probe("--part", str(i), FIX + "workbook.xlsx"))[0]
        theirs = [row for n, row in enumerate(csv.reader(open(FIX + "workbook-%d.csv" % (i + 1), encoding="utf-8")), 1)
                  if n not in hidden]
        ours = [row for n, row in enumerate(ours, 1) if n not in hidden]
        for r, b in enumerate(theirs):
            a = ours[r] if r < len(ours) else []
            # Merged cells: LibreOffice writes the covered cells empty; we write none.
            if [x for x in a if x] != [y for y in b if y]:
                print("%s row %d: %r, LibreOffice %r" % (ws.title, r + 1, a, b))
                bad += 1
    limited = tables(probe("--row-limit", "10", "--part", "2", FIX + "workbook.xlsx"))[0]
    if len(limited) != 12:
        print("row limit 10 gives %d rows, not 12" % len(limited))
        bad += 1
    values = json.load(open(FIX + "strings.json", encoding="utf-8"))
    ours = tables(probe("--html", FIX + "strings.xlsx"))[0]
    for ref, value in values.items():
        col = ord(ref[0]) - ord("A")
        row = int(ref[1:]) - 1
        if ours[row][col] != value:
            print("strings %s: %r, openpyxl %r" % (ref, ours[row][col], value))
            bad += 1
    print("differences: %d" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
