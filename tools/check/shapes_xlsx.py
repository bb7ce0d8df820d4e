#!/usr/bin/python3
"""Checks the spreadsheet drawing reader against LibreOffice and openpyxl: writes a
flat ODF spreadsheet with a PNG picture anchored at B2 and a text box anchored at
D5, has soffice --headless convert it to XLSX, reads the XLSX's drawing with
shapeprobe --xlsx and checks that
  - the picture sits in the overlay of the cell openpyxl names as its anchor
    (ws._images[0].anchor._from) and its data URL holds the bytes of
    xl/media/image1.png, typed image/png;
  - the text box's block sits at its anchor's offsets (EMU / 9525) within 1 px, in
    the overlay of its anchor cell, with its text.
Needs libreoffice-calc, python3-openpyxl and imagemagick.

    tools/check/shapes_xlsx.py [PROBE]
"""
import base64
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

import openpyxl

probe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/shapeprobe"
XDR = "{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}"

FODS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Sheet1">
<table:table-column table:number-columns-repeated="6"/>
<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell/><table:table-cell>
 <draw:frame draw:name="Picture 1" svg:x="0.2cm" svg:y="0.1cm" svg:width="2cm" svg:height="1cm"
  table:end-cell-address="Sheet1.C3" table:end-x="0.5cm" table:end-y="0.3cm">
  <draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>
</table:table-cell></table:table-row>
<table:table-row table:number-rows-repeated="2"><table:table-cell/></table:table-row>
<table:table-row><table:table-cell table:number-columns-repeated="3"/><table:table-cell>
 <draw:custom-shape draw:name="Text 1" svg:x="0.3cm" svg:y="0.2cm" svg:width="3cm" svg:height="1.5cm"
  table:end-cell-address="Sheet1.F7" table:end-x="0.5cm" table:end-y="0.2cm">
  <text:p>Box text</text:p>
  <draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="rectangle"
   draw:enhanced-path="M 0 0 L 21600 0 21600 21600 0 21600 0 0 Z N"/></draw:custom-shape>
</table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
"""


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "pic.png")
        subprocess.run(["convert", "-size", "40x20", "gradient:red-blue", png], check=True)
        with open(png, "rb") as f:
            data = base64.b64encode(f.read()).decode()
        fods = os.path.join(tmp, "x.fods")
        with open(fods, "w") as f:
            f.write(FODS % data)
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + tmp + "/profile",
                        "--convert-to", "xlsx", "--outdir", tmp, fods], check=True, capture_output=True)
        xlsx = os.path.join(tmp, "x.xlsx")
        with zipfile.ZipFile(xlsx) as z:
            media = z.read("xl/media/image1.png")
            drawing = ET.fromstring(z.read("xl/drawings/drawing1.xml"))
        out = subprocess.run([probe, "--xlsx", xlsx], check=True, capture_output=True, text=True).stdout
        # "row col cols rows" lines, each followed by its overlay (data URLs hold line breaks).
        cells, key = {}, None
        for line in out.split("\n"):
            if re.fullmatch(r"\d+ \d+ \d+ \d+", line):
                row, col, cols, rows = map(int, line.split())
                key = (row, col)
                cells[key] = (cols, rows, "")
            elif key:
                cells[key] = (cells[key][0], cells[key][1], cells[key][2] + line)

        anchor = openpyxl.load_workbook(xlsx).active._images[0].anchor._from
        overlay = cells.get((anchor.row, anchor.col), (0, 0, ""))[2]
        m = re.search(r'src="data:([^;]+);base64,([^"]*)"', overlay)
        if not m:
            failures.append("no picture in the overlay of row %d col %d: %r" % (anchor.row, anchor.col, cells))
        else:
            if m.group(1) != "image/png":
                failures.append("picture typed %s" % m.group(1))
            if base64.b64decode(m.group(2)) != media:
                failures.append("picture bytes differ from xl/media/image1.png")
        print("picture: anchor row %d col %d (openpyxl), overlay %s" % (anchor.row, anchor.col,
                                                                        "found" if m else "missing"))

        for a in drawing.iter(XDR + "twoCellAnchor"):
            if a.find(XDR + "sp") is None:
                continue
            frm = a.find(XDR + "from")
            col, row = int(frm.find(XDR + "col").text), int(frm.find(XDR + "row").text)
            dx, dy = int(frm.find(XDR + "colOff").text) / 9525, int(frm.find(XDR + "rowOff").text) / 9525
            html = cells.get((row, col), (0, 0, ""))[2]
            block = re.search(r'<div class="shape" style="[^"]*?left:(-?[0-9.]+)px;top:(-?[0-9.]+)px;', html)
            if not block:
                failures.append("no shape block in row %d col %d" % (row, col))
                continue
            left, top = float(block.group(1)), float(block.group(2))
            print("text box: anchor row %d col %d offsets %.2f %.2f, block at %.2f %.2f" % (row, col, dx, dy, left, top))
            if abs(left - dx) > 1 or abs(top - dy) > 1:
                failures.append("text box block at %.2f %.2f, anchor offsets %.2f %.2f" % (left, top, dx, dy))
            if "Box text" not in html:
                failures.append("text box text missing")
    for f in failures:
        print("FAIL: " + f)
    sys.exit(1 if failures else 0)


main()
