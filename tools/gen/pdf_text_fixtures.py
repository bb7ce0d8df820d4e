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
- sampled-shading.pdf: page 1 fills its clip with an axial shading whose
  function is sampled (red, green, blue at 8 bits); page 2 with a radial
  shading whose function stitches two sampled ones of 16 bits (white to
  black, black to blue) over a Domain of [0 2].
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


def sampled_shading():
    pdf = m.PDF()
    rgb = pdf.stream(bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]),
                     b" /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [3] /BitsPerSample 8")
    sixteen = lambda values: b"".join(v.to_bytes(2, "big") for v in values)
    white_black = pdf.stream(sixteen([65535, 65535, 65535, 0, 0, 0]),
                             b" /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 16")
    black_blue = pdf.stream(sixteen([0, 0, 0, 0, 0, 65535]),
                            b" /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 16")
    axial = pdf.add(b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 500 0] /Function %d 0 R "
                    b"/Extend [true true] >>" % rgb)
    radial = pdf.add(b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 400 0 300 400 200] /Domain [0 2] "
                     b"/Function << /FunctionType 3 /Domain [0 2] /Bounds [1] /Encode [0 1 0 1] "
                     b"/Functions [%d 0 R %d 0 R] >> >>" % (white_black, black_blue))
    pages = []
    for sh in (axial, radial):
        content = b"q 100 100 400 600 re W n /Sh1 sh Q"
        c = pdf.stream(content)
        pages.append(pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
                             b"/Resources << /Shading << /Sh1 %d 0 R >> >> /Contents %d 0 R >>"
                             % (len(pdf.objects) + 4 - len(pages) * 2, sh, c)))
    kids = b" ".join(b"%d 0 R" % n for n in pages)
    tree = pdf.add(b"<< /Type /Pages /Kids [%s] /Count 2 >>" % kids)
    assert all(b"/Parent %d 0 R" % tree in pdf.objects[p - 1] for p in pages)
    root = pdf.add(b"<< /Type /Catalog /Pages %d 0 R >>" % tree)
    return pdf.bytes(root)


def main():
    os.makedirs(m.OUT, exist_ok=True)
    for name, data in (("differences.pdf", differences()), ("ligature-map.pdf", ligature_map()),
                       ("sampled-shading.pdf", sampled_shading())):
        with open(os.path.join(m.OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
