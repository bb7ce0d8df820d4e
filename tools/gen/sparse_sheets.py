#!/usr/bin/python3
"""Writes small workbooks whose cells lie far apart: a sheet that stored its rows
and cells densely grew with the distance, not with what the file holds.

    tools/gen/sparse_sheets.py            the fuzz seeds (fuzz/corpus/xlsbinary,
                                          fuzz/corpus/xlsxsheet, fuzz/corpus/sxc)
    tools/gen/sparse_sheets.py --full DIR the files for checks by hand:
  far-rows.xls   bare BIFF8 records: 64 ROW records that claim every column to
                 65535 and one number in the last row and column (about 1.4 KB)
  gap.xls        one number in A1 and one in IV10501: the 10,499 rows between
                 hold nothing (about 100 bytes)
  merged-far.xls one merged range of 510 rows by 9,318 columns far out: its
                 cells cannot fit the memory budget, which says so at once
  span.ods       one cell spanning 1,000,000 rows and 16,000 columns: the same
  far.xlsx       one text cell in A1 and one in XFD1048576 (about 700 bytes)
  far-column.xlsx  20,000 rows, each with one number in column XFD (about 40 KB)
The tests build the same files (tests/hostile/sparsesheets_test.cpp).
"""
import io
import os
import struct
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from many_attributes import workbook as xlsx, write  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def rec(rid, data=b""):
    return struct.pack("<HH", rid, len(data)) + data


BOF = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0, 0, 0, 0))
EOF = rec(0x000A)


def number(row, col, value):
    return rec(0x0203, struct.pack("<HHHd", row, col, 0, value))


def row_record(row, last_col):
    return rec(0x0208, struct.pack("<HHHHHHHH", row, 0, last_col, 0, 0, 0, 0, 0))


def far_rows_xls():
    return BOF + b"".join(row_record(r, 0xFFFF) for r in range(64)) + number(65535, 255, 1) + EOF


def gap_xls():
    # Cells are read in the block after the rows' records.
    return BOF + row_record(0, 1) + row_record(10500, 256) + number(0, 0, 1) + number(10500, 255, 2) + EOF


def merged_far_xls():
    merged = rec(0x00E5, struct.pack("<HHHHH", 1, 11, 520, 18432, 27749))
    return BOF + row_record(11, 1) + number(11, 0, 1) + merged + EOF


SPAN_CONTENT = (b'<office:document-content><office:body><office:spreadsheet><table:table><table:table-row>'
                b'<table:table-cell table:number-rows-spanned="1000000" table:number-columns-spanned="16000">'
                b'<text:p>x</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet>'
                b'</office:body></office:document-content>')


def span_ods():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet", compress_type=zipfile.ZIP_STORED)
        z.writestr("content.xml", SPAN_CONTENT)
    return out.getvalue()


def xlsx_sheet(rows):
    return ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
            + rows + "</sheetData></worksheet>").encode()


FAR_ROWS = ('<row r="1"><c r="A1" t="inlineStr"><is><t>near</t></is></c></row>'
            '<row r="1048576"><c r="XFD1048576" t="inlineStr"><is><t>far</t></is></c></row>')


def far_column_rows(n):
    return "".join('<row r="%d"><c r="XFD%d"><v>%d</v></c></row>' % (r, r, r) for r in range(1, n + 1))




def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--full":
        out = sys.argv[2]
        write(os.path.join(out, "far-rows.xls"), far_rows_xls())
        write(os.path.join(out, "gap.xls"), gap_xls())
        write(os.path.join(out, "merged-far.xls"), merged_far_xls())
        write(os.path.join(out, "span.ods"), span_ods())
        write(os.path.join(out, "far.xlsx"), xlsx(xlsx_sheet(FAR_ROWS)))
        write(os.path.join(out, "far-column.xlsx"), xlsx(xlsx_sheet(far_column_rows(20000))))
        return
    # Seeds: the xlsbinary target takes a flag byte and a record stream, the
    # xlsxsheet target a flag byte and the sheet, shared-string and style parts
    # separated by NUL bytes.
    write(os.path.join(CORPUS, "xlsbinary", "far-rows"), b"\0" + far_rows_xls())
    write(os.path.join(CORPUS, "xlsbinary", "gap"), b"\0" + gap_xls())
    write(os.path.join(CORPUS, "xlsbinary", "merged-far"), b"\0" + merged_far_xls())
    write(os.path.join(CORPUS, "sxc", "span-past-budget"), b"\0" + SPAN_CONTENT)
    write(os.path.join(CORPUS, "xlsxsheet", "far-corner"), b"\0" + xlsx_sheet(FAR_ROWS) + b"\0\0")
    write(os.path.join(CORPUS, "xlsxsheet", "far-column"), b"\0" + xlsx_sheet(far_column_rows(200)) + b"\0\0")


if __name__ == "__main__":
    main()
