#!/usr/bin/env python3
"""Small PDFs for the PDF engine's text and painting mends, made with the
helpers of pdf_mend_fixtures.py.

  python3 tools/gen/pdf_text_fixtures.py

writes tests/fixtures/pdf/mend/:
- differences.pdf: an embedded Type 1 font whose program encodes A, B, C, b
  and the space, with an Encoding dictionary of Differences only ([66 /C]):
  the codes the Differences leave alone decode by the program's encoding.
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


def main():
    os.makedirs(m.OUT, exist_ok=True)
    for name, data in (("differences.pdf", differences()),):
        with open(os.path.join(m.OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
