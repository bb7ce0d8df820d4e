#!/usr/bin/python3
"""Binary Excel workbooks for the XLS reader's tests, from the xlsx fixtures.

Writes under tests/fixtures/sheets/ (run tools/gen/sheets_fixtures.py first):
  workbook.xls                   workbook.xlsx saved by LibreOffice as "MS Excel 97"
                                 (LibreOffice 7.4 no longer writes "MS Excel 95": the
                                 tests build their BIFF5 streams themselves)
  workbook-xls-<n>.csv           LibreOffice's texts of each sheet of workbook.xls
  workbook-encrypted.xls         workbook.xls with its first CODEPAGE record id
                                 patched to FILEPASS
  styles.xls, formats.xls        styles.xlsx and formats.xlsx as "MS Excel 97"
  formats-xls.csv                LibreOffice's texts of formats.xls
  xls.json                       xlrd's sheet names of workbook.xls and, for each
                                 cell of styles.xls, its XF index, bold, italic,
                                 font colour, fill colour, left border and alignment

Run from the repository root with Debian's python3 (python3-xlrd) and
libreoffice installed:  /usr/bin/python3 tools/gen/xls_fixtures.py
"""
import glob
import json
import os
import shutil
import subprocess
import tempfile

import xlrd

OUT = "tests/fixtures/sheets"
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,true,false,false,-1"


def soffice(args, tmp):
    profile = "file://" + os.path.join(tmp, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless"] + args,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def to_xls(src, dest, filter_name):
    with tempfile.TemporaryDirectory() as tmp:
        soffice(["--convert-to", 'xls:' + filter_name, "--outdir", tmp, src], tmp)
        out = os.path.join(tmp, os.path.splitext(os.path.basename(src))[0] + ".xls")
        shutil.copy(out, dest)


def xls_csv(xls, dest_prefix):
    """csv-as-shown of every sheet as dest_prefix-<n>.csv, n from 1 in sheet order."""
    names = xlrd.open_workbook(xls).sheet_names()
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "book.xls")
        shutil.copy(xls, src)
        soffice(["--convert-to", CSV_FILTER, "--outdir", tmp, src], tmp)
        outs = sorted(glob.glob(os.path.join(tmp, "book-*.csv"))) or [os.path.join(tmp, "book.csv")]
        for path in outs:
            base = os.path.basename(path)
            base = base[len("book-"):-len(".csv")] if base.startswith("book-") else names[0]
            n = names.index(base) + 1 if base in names else 1
            shutil.copy(path, "%s-%d.csv" % (dest_prefix, n))


def patch_filepass(src, dest):
    data = bytearray(open(src, "rb").read())
    # BOF (09 08) is followed within a few records by CODEPAGE (42 00 02 00).
    at = data.find(b"\x42\x00\x02\x00", data.find(b"\x09\x08\x10\x00"))
    assert at > 0
    data[at:at + 2] = b"\x2f\x00"
    open(dest, "wb").write(bytes(data))


def rgb_text(book, index):
    rgb = book.colour_map.get(index)
    return None if rgb is None else "#%02x%02x%02x" % rgb


def style_info(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    cells = []
    for r in range(sheet.nrows):
        xfi = sheet.cell_xf_index(r, 0)
        xf = book.xf_list[xfi]
        font = book.font_list[xf.font_index]
        fill = xf.background.pattern_colour_index if xf.background.fill_pattern else None
        cells.append({"row": r, "xf": xfi, "bold": font.weight >= 700, "italic": bool(font.italic),
                      "color": rgb_text(book, font.colour_index),
                      "fill": rgb_text(book, fill) if fill is not None else None,
                      "left": xf.border.left_line_style, "horizontal": xf.alignment.hor_align})
    return cells


if __name__ == "__main__":
    for name in ("workbook", "styles", "formats"):
        to_xls(os.path.join(OUT, name + ".xlsx"), os.path.join(OUT, name + ".xls"), "MS Excel 97")
    xls_csv(os.path.join(OUT, "workbook.xls"), os.path.join(OUT, "workbook-xls"))
    xls_csv(os.path.join(OUT, "formats.xls"), os.path.join(OUT, "formats-xls"))
    os.replace(os.path.join(OUT, "formats-xls-1.csv"), os.path.join(OUT, "formats-xls.csv"))
    patch_filepass(os.path.join(OUT, "workbook.xls"), os.path.join(OUT, "workbook-encrypted.xls"))
    info = {"workbook": xlrd.open_workbook(os.path.join(OUT, "workbook.xls")).sheet_names(),
            "styles": style_info(os.path.join(OUT, "styles.xls"))}
    with open(os.path.join(OUT, "xls.json"), "w") as f:
        json.dump(info, f, indent=1, sort_keys=True)
