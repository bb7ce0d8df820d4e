#!/usr/bin/python3
"""Workbooks for the spreadsheet reader's tests, and what LibreOffice shows of them.

Writes under tests/fixtures/sheets/:
  formats.xlsx      one column per number format, one row per value (openpyxl)
  formats.csv       LibreOffice's cell texts as shown (en-US), the golden table
  workbook.xlsx     three sheets: a hidden row, merges, column widths; 100 rows
  workbook-<n>.csv  LibreOffice's texts of each sheet
  workbook.json     openpyxl's merges and column widths of each sheet
  strings.xlsx      shared strings with "<", "&" and rich runs (zipfile + XML)
  strings.json      openpyxl's value of every cell of strings.xlsx
  workbook.ods      workbook.xlsx saved by LibreOffice as OpenDocument
  tables.sxc        a StarOffice 1.0 spreadsheet (zipfile + XML): repeats, spans, inch lengths
  styles.xlsx       styled cells (openpyxl)
  styles.json       openpyxl's style of each cell: style index, bold, italic, colours,
                    left border, horizontal alignment

Run from the repository root with Debian's python3 (python3-openpyxl) and
libreoffice installed:  /usr/bin/python3 tools/gen/sheets_fixtures.py
"""
import csv
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

import openpyxl
from openpyxl.styles import numbers

OUT = "tests/fixtures/sheets"

# Built-in ids, then workbook-defined codes.
FORMAT_IDS = [1, 2, 3, 4, 9, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 37, 39, 45, 47]
CUSTOM_CODES = ["0.000", "yyyy-mm-dd", "#,##0.0", "[h]:mm", "dd/mm/yyyy hh:mm:ss", "0.0%",
                "\"$\"#,##0.00", "mm:ss", "0.00;[Red]-0.00", "#,##0;(#,##0);\"zero\"", "ddd d mmm yyyy"]
VALUES = [0, 1, 1234.5678, -1234.5678, 0.25, 44562.75, 1.5, 36526.0416666667, 0.000123]

# Text as shown, every sheet, en-US (1033), comma separated, UTF-8.
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,true,false,false,-1"


def lo_csv(xlsx, dest_prefix):
    """LibreOffice's csv of every sheet of xlsx as dest_prefix-<n>.csv (n from 1)."""
    with tempfile.TemporaryDirectory() as tmp:
        profile = "file://" + os.path.join(tmp, "profile")
        src = os.path.join(tmp, "book.xlsx")
        shutil.copy(xlsx, src)
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                        "--convert-to", CSV_FILTER, "--outdir", tmp, src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        outs = sorted(glob.glob(os.path.join(tmp, "book-*.csv")))
        if not outs:
            outs = [os.path.join(tmp, "book.csv")]
        wb = openpyxl.load_workbook(xlsx)
        names = wb.sheetnames
        for path in outs:
            base = os.path.basename(path)[len("book-"):-len(".csv")] if "-" in os.path.basename(path) else names[0]
            n = names.index(base) + 1 if base in names else 1
            shutil.copy(path, "%s-%d.csv" % (dest_prefix, n))


def make_formats():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Formats"
    codes = [numbers.BUILTIN_FORMATS[i] for i in FORMAT_IDS] + CUSTOM_CODES
    for c, code in enumerate(codes, start=1):
        ws.cell(row=1, column=c, value="f%d" % c)
        for r, v in enumerate(VALUES, start=2):
            cell = ws.cell(row=r, column=c, value=v)
            cell.number_format = code
        ws.column_dimensions[openpyxl.utils.get_column_letter(c)].width = 24
    path = os.path.join(OUT, "formats.xlsx")
    wb.save(path)
    lo_csv(path, os.path.join(OUT, "formats"))
    os.replace(os.path.join(OUT, "formats-1.csv"), os.path.join(OUT, "formats.csv"))


def make_workbook():
    wb = openpyxl.Workbook()
    a = wb.active
    a.title = "First"
    for r in range(1, 7):
        for c in range(1, 5):
            a.cell(row=r, column=c, value="r%dc%d" % (r, c) if c != 2 else r * 10 + c)
    a.row_dimensions[3].hidden = True
    a.merge_cells("A5:B6")
    a.column_dimensions["A"].width = 12
    a.column_dimensions["C"].width = 20.5
    b = wb.create_sheet("Second & more")
    b["A1"] = "x<y"
    b["B2"] = 2.5
    b["C3"] = "tail"
    b.merge_cells("A1:C1")
    b.column_dimensions["B"].width = 5
    c = wb.create_sheet("Hundred")
    for r in range(1, 101):
        c.cell(row=r, column=1, value=r)
        c.cell(row=r, column=2, value="row %d" % r)
    path = os.path.join(OUT, "workbook.xlsx")
    wb.save(path)
    lo_csv(path, os.path.join(OUT, "workbook"))
    info = []
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        info.append({
            "name": ws.title,
            "merges": sorted(str(m) for m in ws.merged_cells.ranges),
            "widths": {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth},
            "hidden_rows": [k for k, v in ws.row_dimensions.items() if v.hidden],
        })
    with open(os.path.join(OUT, "workbook.json"), "w") as f:
        json.dump(info, f, indent=1, sort_keys=True)


STRINGS_SST = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="6" uniqueCount="6">
<si><t>a&lt;b</t></si>
<si><t>Fish &amp; chips</t></si>
<si><r><rPr><b/><sz val="11"/><rFont val="Arial"/></rPr><t>Bold</t></r><r><t xml:space="preserve"> and plain &lt;tag&gt;</t></r></si>
<si><t>lead </t><r><rPr><i/><color rgb="FFFF0000"/></rPr><t>red</t></r></si>
<si><t>&#x6F22;&#x5B57;</t><rPh sb="0" eb="2"><t>&#x304B;&#x3093;&#x3058;</t></rPh></si>
<si><r><rPr><rFont val="x&quot;&gt;&lt;b&gt;"/><sz val="9"/></rPr><t>odd font</t></r></si>
</sst>"""

STRINGS_SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>
<row r="2"><c r="A2" t="s"><v>3</v></c><c r="B2" t="s"><v>4</v></c><c r="C2" t="s"><v>5</v></c></row>
<row r="3"><c r="A3" t="s"><v>0</v></c><c r="B3" t="inlineStr"><is><t>in &amp; line</t></is></c></row>
</sheetData></worksheet>"""

PACKAGE = {
    "[Content_Types].xml": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
</Types>""",
    "_rels/.rels": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>""",
    "xl/workbook.xml": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Strings" sheetId="1" r:id="rId1"/></sheets></workbook>""",
    "xl/_rels/workbook.xml.rels": """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>""",
    "xl/worksheets/sheet1.xml": STRINGS_SHEET,
    "xl/sharedStrings.xml": STRINGS_SST,
}


def make_strings():
    path = os.path.join(OUT, "strings.xlsx")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in PACKAGE.items():
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), text)
    wb = openpyxl.load_workbook(path)
    ws = wb.active
    cells = {c.coordinate: c.value for row in ws.iter_rows() for c in row if c.value is not None}
    with open(os.path.join(OUT, "strings.json"), "w") as f:
        json.dump(cells, f, indent=1, sort_keys=True, ensure_ascii=False)


# LibreOffice 7.4 no longer writes the StarOffice 1.0 layout: the content part is
# written here, with the tables, repeats, spans and inch lengths it uses.
SXC_CONTENT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="http://openoffice.org/2000/office" xmlns:style="http://openoffice.org/2000/style"
 xmlns:text="http://openoffice.org/2000/text" xmlns:table="http://openoffice.org/2000/table" office:class="spreadsheet" office:version="1.0">
<office:automatic-styles>
<style:style style:name="co1" style:family="table-column"><style:properties style:column-width="0.8925inch"/></style:style>
<style:style style:name="co2" style:family="table-column"><style:properties style:column-width="2.5cm"/></style:style>
<style:style style:name="ro1" style:family="table-row"><style:properties style:row-height="0.25inch" style:use-optimal-row-height="false"/></style:style>
<style:style style:name="ro2" style:family="table-row"><style:properties style:row-height="0.5inch" style:use-optimal-row-height="true"/></style:style>
</office:automatic-styles>
<office:body>
<table:table table:name="One">
<table:table-column table:style-name="co1" table:number-columns-repeated="3"/>
<table:table-column table:style-name="co2"/>
<table:table-column/>
<table:table-row table:style-name="ro1"><table:table-cell table:number-columns-repeated="4"><text:p>x</text:p></table:table-cell></table:table-row>
<table:table-row table:style-name="ro2"><table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2"><text:p>m &amp; n</text:p></table:table-cell><table:covered-table-cell/><table:table-cell><text:p>c</text:p></table:table-cell></table:table-row>
<table:table-row><table:covered-table-cell table:number-columns-repeated="2"/><table:table-cell><text:p>d</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell/></table:table-row>
<table:table-row><table:table-cell table:number-columns-repeated="1000"/></table:table-row>
<table:table-row><table:table-cell/></table:table-row>
</table:table>
<table:table table:name="Two"><table:table-row><table:table-cell><text:p>second</text:p></table:table-cell></table:table-row></table:table>
</office:body>
</office:document-content>"""


def make_styles():
    from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Styles"
    looks = [
        dict(font=Font(bold=True)),
        dict(font=Font(italic=True, color="FF00AA00")),
        dict(font=Font(bold=True, italic=True, name="Arial", size=14)),
        dict(fill=PatternFill("solid", fgColor="FFFFFF00")),
        dict(border=Border(left=Side(style="thin"))),
        dict(border=Border(left=Side(style="medium", color="FFFF0000"))),
        dict(alignment=Alignment(horizontal="center")),
        dict(alignment=Alignment(horizontal="right", vertical="top", wrap_text=True)),
        dict(font=Font(underline="single", color="FF0000FF"), fill=PatternFill("solid", fgColor="FFDDEEFF")),
    ]
    for r, look in enumerate(looks, start=1):
        cell = ws.cell(row=r, column=1, value="look %d" % r)
        for k, v in look.items():
            setattr(cell, k, v)
    path = os.path.join(OUT, "styles.xlsx")
    wb.save(path)
    wb = openpyxl.load_workbook(path)
    cells = []
    for row in wb.active.iter_rows():
        c = row[0]
        cells.append({"ref": c.coordinate, "style": c._style.xfId if False else wb._cell_styles.index(c._style),
                      "bold": bool(c.font.b), "italic": bool(c.font.i),
                      "color": c.font.color.rgb if c.font.color is not None and c.font.color.type == "rgb" else None,
                      "fill": c.fill.fgColor.rgb if c.fill.fill_type == "solid" else None,
                      "left": c.border.left.style, "horizontal": c.alignment.horizontal})
    with open(os.path.join(OUT, "styles.json"), "w") as f:
        json.dump(cells, f, indent=1, sort_keys=True)


def make_ods_sxc():
    src = os.path.join(OUT, "workbook.xlsx")
    with tempfile.TemporaryDirectory() as tmp:
        profile = "file://" + os.path.join(tmp, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "ods",
                        "--outdir", tmp, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.copy(os.path.join(tmp, "workbook.ods"), os.path.join(OUT, "workbook.ods"))
    with zipfile.ZipFile(os.path.join(OUT, "tables.sxc"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype", (2020, 1, 1, 0, 0, 0)), "application/vnd.sun.xml.calc")
        z.writestr(zipfile.ZipInfo("content.xml", (2020, 1, 1, 0, 0, 0)), SXC_CONTENT)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    steps = {"formats": make_formats, "workbook": make_workbook, "strings": make_strings, "styles": make_styles,
             "odf": make_ods_sxc}
    # Each step may be run alone: "sheets_fixtures.py odf".
    for name in sys.argv[1:] or list(steps):
        steps[name]()
