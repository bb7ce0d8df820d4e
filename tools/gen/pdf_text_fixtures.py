#!/usr/bin/env python3
"""Small PDFs for the PDF engine's text and painting mends, made with the
helpers of pdf_mend_fixtures.py.

  python3 tools/gen/pdf_text_fixtures.py

writes tests/fixtures/pdf/mend/:
- differences.pdf: an embedded Type 1 font whose program encodes A, B, C, b
  and the space, with an Encoding dictionary of Differences only ([66 /C]):
  the codes the Differences leave alone decode by the program's encoding.
- ligature-map.pdf: a symbolic TrueType program (a (3,0) cmap at codes 1 to
  4: f_i, f, i, n) whose ToUnicode map sends code 1 to "fi": the character map
  the page's font gets sends f to the glyph f, never to the ligature.
"""
import os

import pdf_mend_fixtures as m


def differences():
    pdf = m.PDF()
    encoding = {65: "A", 66: "B", 67: "C", 98: "b", 32: "space"}
    glyphs = [(".notdef", 500), ("A", 600), ("B", 600), ("C", 600), ("b", 500), ("space", 250)]
    widths = {65: 600, 66: 600, 67: 600, 98: 500, 32: 250}
    font = m.type1_font(pdf, "MendDifferences", encoding, glyphs, 32, 98, widths,
                        font_encoding=b"<< /Type /Encoding /Differences [66 /C] >>")
    root = m.pages(pdf, [b"BT /F1 24 Tf 72 700 Td (AB b) Tj ET"], {"F1": font})
    return pdf.bytes(root)


def ligature_map():
    names = [".notdef", "f_i", "f", "i", "n"]
    data = m.truetype_program("MendLigatureMap", names, {1 + i: n for i, n in enumerate(names[1:])}, symbolic=True)
    pdf = m.PDF()
    prog = pdf.stream(data, b" /Length1 %d" % len(data))
    desc = pdf.add(b"<< /Type /FontDescriptor /FontName /MendLigatureMap /Flags 4 /FontBBox [0 -200 1000 800] "
                   b"/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>" % prog)
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"1 begincodespacerange <00> <FF> endcodespacerange\n"
            b"4 beginbfchar <01> <00660069> <02> <0066> <03> <0069> <04> <006E> endbfchar\n"
            b"endcmap CMapName currentdict /CMap defineresource pop end end\n")
    tu = pdf.stream(cmap)
    font = pdf.add(b"<< /Type /Font /Subtype /TrueType /BaseFont /MendLigatureMap /FirstChar 1 /LastChar 4 "
                   b"/Widths [500 500 500 500] /FontDescriptor %d 0 R /ToUnicode %d 0 R >>" % (desc, tu))
    root = m.pages(pdf, [b"BT /F1 24 Tf 72 700 Td (\001\004\002\003\004) Tj ET"], {"F1": font})
    return pdf.bytes(root)


def main():
    os.makedirs(m.OUT, exist_ok=True)
    for name, data in (("differences.pdf", differences()), ("ligature-map.pdf", ligature_map())):
        with open(os.path.join(m.OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
