#!/usr/bin/python3
"""Workbooks whose rows and cells leave out their optional references.

Some generators write <row> and <c> without "r": each then takes the row after
the previous one and the column after the previous cell. For every XLSX file
given (default: the workbooks of tests/fixtures/sheets, written by LibreOffice
and openpyxl) this writes a copy whose rows and cells have no "r", the gaps
filled with empty rows and cells, and checks that officeprobe's tables of the
copy equal those of the original (html5lib reads the td texts) and that
openpyxl reads the same values from both.

    /usr/bin/python3 tools/check/xlsx_no_refs.py [build] [file.xlsx ...]
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import zipfile

import html5lib
import openpyxl

ARGS = sys.argv[1:]
BUILD = ARGS.pop(0) if ARGS and not ARGS[0].endswith(".xlsx") else "build"
FILES = ARGS or sorted(glob.glob("tests/fixtures/sheets/*.xlsx"))


def column(ref):
    n = 0
    for ch in re.match(r"[A-Z]*", ref).group(0):
        n = n * 26 + ord(ch) - 64
    return n


def strip_refs(xml):
    """The sheet's rows and cells without "r", gaps filled."""
    out, last_row = [], 0

    def row(m):
        nonlocal last_row
        number = int(re.search(r'\sr="(\d+)"', m.group(0)).group(1))
        fill = "<row/>" * (number - last_row - 1)
        last_row = number
        return fill + re.sub(r'\sr="\d+"', "", m.group(0))

    def cells(body):
        last = 0

        def cell(m):
            nonlocal last
            col = column(re.search(r'\sr="([A-Z]+)\d+"', m.group(0)).group(1))
            fill = "<c/>" * (col - last - 1)
            last = col
            return fill + re.sub(r'\sr="[A-Z]+\d+"', "", m.group(0))
        return re.sub(r"<c\s[^>]*>", cell, body)

    def whole(m):
        return row(re.match(r"<row\b[^>]*>", m.group(0))) + cells(m.group(0)[m.group(0).index(">") + 1:]) \
            if not m.group(0).endswith("/>") else row(m)
    out = re.sub(r"<row\b[^>]*/>|<row\b[^>]*>.*?</row>", whole, xml, flags=re.S)
    return out


def copy_without_refs(src, dst):
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as zout:
        for info in zin.infolist():
            data = zin.read(info.filename)
            if re.match(r"xl/worksheets/sheet\d+\.xml$", info.filename):
                data = strip_refs(data.decode("utf-8")).encode("utf-8")
            zout.writestr(info, data)


def tables(path):
    html = subprocess.run([os.path.join(BUILD, "bin/officeprobe"), "--html", path], check=True,
                          capture_output=True).stdout.decode("utf-8")
    doc = html5lib.parse(html, namespaceHTMLElements=False)
    return [[["".join(td.itertext()) for td in tr.findall("td")] for tr in t.iter("tr")] for t in doc.iter("table")]


def values(path):
    wb = openpyxl.load_workbook(path)
    return [[[c.value for c in r] for r in ws.iter_rows()] for ws in wb.worksheets]


def main():
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        for src in FILES:
            dst = os.path.join(tmp, os.path.basename(src))
            copy_without_refs(src, dst)
            with zipfile.ZipFile(dst) as z:
                left = sum(len(re.findall(r'<(?:row|c)\s[^>]*\sr="', z.read(n).decode("utf-8")))
                           for n in z.namelist() if re.match(r"xl/worksheets/sheet\d+\.xml$", n))
            ours = tables(src) == tables(dst)
            theirs = values(src) == values(dst)
            cells = sum(len(r) for t in tables(src) for r in t)
            print("%-28s %5d cells: ours %s, openpyxl %s (references left: %d)" % (
                os.path.basename(src), cells, "same" if ours else "DIFFERENT", "same" if theirs else "DIFFERENT",
                left))
            bad += not ours or not theirs or left
    print("files differing: %d" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
