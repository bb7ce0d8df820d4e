#!/usr/bin/python3
"""One styled workbook saved by LibreOffice as XLSX and as XLS, for the test that
both readers give each cell the same style rule.

Writes under tests/fixtures/sheets/:
  cellstyles.xlsx   openpyxl's workbook opened and saved again by LibreOffice (Calc MS Excel 2007 XML)
  cellstyles.xls    the same workbook saved by LibreOffice as "MS Excel 97"

Row by row the workbook holds fonts (bold, italic, underline, strike, sizes,
names, colours), fills (solid and shaded patterns with both colours), borders of
every line style and colour, horizontal and vertical alignment, wrapping,
indents, number formats and protection. Column A names what the row shows.

Run from the repository root with Debian's python3 (python3-openpyxl) and
libreoffice installed:  /usr/bin/python3 tools/gen/cellstyle_fixtures.py
"""
import os
import shutil
import subprocess
import tempfile

import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Protection, Side

OUT = "tests/fixtures/sheets"

FONTS = [
    Font(bold=True), Font(italic=True), Font(underline="single"), Font(underline="double"), Font(strike=True),
    Font(size=8), Font(size=14.5), Font(name="DejaVu Serif"), Font(name="Liberation Mono", size=9),
    Font(color="FFC00000"), Font(color="FF0070C0", bold=True, italic=True), Font(vertAlign="superscript"),
]
FILLS = [
    PatternFill("solid", fgColor="FFFFFF00"), PatternFill("solid", fgColor="FF92D050"),
    PatternFill("solid", fgColor="FF00B0F0", bgColor="FFFF0000"), PatternFill("gray125", fgColor="FF000000"),
    PatternFill("lightGray", fgColor="FF0000FF", bgColor="FFFFFFFF"), PatternFill("darkGrid", fgColor="FFFF0000"),
]
LINES = ["thin", "medium", "thick", "dashed", "dotted", "double", "hair", "mediumDashed", "dashDot",
         "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"]
ALIGNS = [
    Alignment(horizontal="left"), Alignment(horizontal="center"), Alignment(horizontal="right"),
    Alignment(horizontal="justify"), Alignment(horizontal="fill"), Alignment(horizontal="centerContinuous"),
    Alignment(vertical="top"), Alignment(vertical="center"), Alignment(wrap_text=True),
    Alignment(horizontal="left", indent=2), Alignment(horizontal="right", indent=1),
]
FORMATS = ["0.00", "#,##0", "0%", "yyyy-mm-dd", "h:mm:ss", '"$"#,##0.00', "@", "0.0E+00"]


def build(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Styles"
    row = 1

    def put(label, value=None, **style):
        nonlocal row
        ws.cell(row=row, column=1, value=label)
        c = ws.cell(row=row, column=2, value="Sample" if value is None else value)
        for k, v in style.items():
            setattr(c, k, v)
        row += 1

    for i, f in enumerate(FONTS):
        put("font %d" % i, font=f)
    for i, f in enumerate(FILLS):
        put("fill %d" % i, fill=f)
    for line in LINES:
        side = Side(style=line, color="FF000000")
        put("border " + line, border=Border(left=side, right=side, top=side, bottom=side))
    put("border sides", border=Border(left=Side("thin", color="FFFF0000"), bottom=Side("thick", color="FF0000FF")))
    for i, a in enumerate(ALIGNS):
        put("align %d" % i, alignment=a)
    for f in FORMATS:
        put("format " + f, 1234.5 if "y" not in f and "h" not in f else 44562.75, number_format=f)
    put("unlocked", protection=Protection(locked=False, hidden=True))
    put("all", font=Font(bold=True, color="FF7030A0", size=12), fill=PatternFill("solid", fgColor="FFFFC000"),
        border=Border(top=Side("medium", color="FF00B050")), alignment=Alignment(horizontal="center", vertical="top"))
    ws.column_dimensions["A"].width = 20
    ws.column_dimensions["B"].width = 16
    wb.save(path)


def soffice(args, tmp):
    profile = "file://" + os.path.join(tmp, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless"] + args,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "source.xlsx")
        build(src)
        outdir = os.path.join(tmp, "out")
        soffice(["--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", outdir, src], tmp)
        soffice(["--convert-to", "xls:MS Excel 97", "--outdir", outdir, src], tmp)
        shutil.copy(os.path.join(outdir, "source.xlsx"), os.path.join(OUT, "cellstyles.xlsx"))
        shutil.copy(os.path.join(outdir, "source.xls"), os.path.join(OUT, "cellstyles.xls"))


if __name__ == "__main__":
    main()
