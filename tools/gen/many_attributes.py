#!/usr/bin/python3
"""Writes documents with one element that carries a great many attributes, in
the order that costs a sorted list most (each name sorts before all earlier
ones), and a repeated first name whose second value must not win.

    tools/gen/many_attributes.py            the fuzz seeds (1,000 to 5,000 attributes) of the
                                            xlsxsheet, saxparser, fictionbook, epub
                                            and svgelements targets
    tools/gen/many_attributes.py --full DIR [N]   the files for checks by hand
                                            (N attributes, 200,000 by default):
  attrs.xlsx   a shared string's <t> element
  attrs.fb2    a paragraph of a FictionBook body
  attrs.svg    a rect of an SVG picture
  attrs.html   a paragraph of an HTML page
  attrs.epub   an item of the package document's manifest
The tests build the same elements (tests/hostile/manyattributes_test.cpp).
"""
import io
import os
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def attributes(n):
    # Descending names: every insertion into a list sorted by name lands first.
    names = " ".join('a%07d="%d"' % (i, i) for i in range(n, 0, -1))
    return 'id="first" ' + names + ' id="second"'


def xlsx_parts(n):
    sheet = ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
             '<row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>')
    sst = '<sst><si><t %s>many</t></si></sst>' % attributes(n)
    return sheet, sst


def workbook(sheet, sst=None):
    """A one-sheet workbook holding the sheet part (and a shared-string part)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<Types><Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("xl/workbook.xml", '<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="rId1" Type="worksheet" '
                   'Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", sheet)
        if sst is not None:
            z.writestr("xl/sharedStrings.xml", sst)
    return out.getvalue()


def xlsx(n):
    return workbook(*xlsx_parts(n))


def fb2(n):
    return ('<?xml version="1.0" encoding="utf-8"?><FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0">'
            "<body><section><p %s>many</p></section></body></FictionBook>" % attributes(n)).encode()


def svg(n):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">'
            '<rect width="10" height="10" %s/></svg>' % attributes(n)).encode()


def html(n):
    return ("<!DOCTYPE html><html><body><p %s>many</p></body></html>" % attributes(n)).encode()


def epub(n):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("mimetype", "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        z.writestr("META-INF/container.xml", '<container><rootfiles><rootfile full-path="OEBPS/content.opf"/>'
                   "</rootfiles></container>")
        z.writestr("OEBPS/content.opf", '<package><manifest><item id="c1" href="ch1.xhtml" '
                   'media-type="application/xhtml+xml" %s/></manifest><spine><itemref idref="c1"/></spine>'
                   "</package>" % attributes(n))
        z.writestr("OEBPS/ch1.xhtml", "<html><body><p>many</p></body></html>")
    return out.getvalue()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--full":
        out, n = sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 200000
        for name, make in (("attrs.xlsx", xlsx), ("attrs.fb2", fb2), ("attrs.svg", svg), ("attrs.html", html),
                           ("attrs.epub", epub)):
            write(os.path.join(out, name), make(n))
        return
    # The xlsxsheet target takes a flag byte and the sheet, shared-string and
    # style parts separated by NUL bytes.
    sheet, sst = xlsx_parts(5000)
    write(os.path.join(CORPUS, "xlsxsheet", "many-attributes"), b"\0" + sheet.encode() + b"\0" + sst.encode() + b"\0")
    # The others take a flag byte (0: the whole document, the stream read at
    # once) and the document; the SVG target takes up to 20,000 bytes of markup.
    write(os.path.join(CORPUS, "saxparser", "many-attributes"), b"\0" + sst.encode())
    write(os.path.join(CORPUS, "fictionbook", "many-attributes"), b"\0" + fb2(5000))
    write(os.path.join(CORPUS, "epub", "many-attributes"), b"\0" + epub(5000))
    write(os.path.join(CORPUS, "svgelements", "many-attributes"), svg(1000))


if __name__ == "__main__":
    main()
