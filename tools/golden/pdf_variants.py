#!/usr/bin/python3
"""Writes the PDF fixtures that no Debian tool makes on its own, into
tests/fixtures/pdf (run by tools/golden/pdf_fixtures.sh after the tool-made ones):

  filters.pdf      three pages whose contents are LZW, ASCII85 + Flate, and Flate with
                   PNG (Up) and TIFF predictors; an outline whose targets are a named
                   destination in a Names tree with Kids, a GoTo action and an array;
                   a UTF-16 title
  incremental.pdf  groff-flat.pdf with an incremental update: a new title and outline
  damaged-*.pdf    truncated, wrong startxref, trailer only
"""
import os
import re
import zlib
import base64

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests/fixtures/pdf")


def lzw_encode(data):
    """LZW with early change, as PDF readers expect."""
    table = {bytes([i]): i for i in range(256)}
    nxt, width = 258, 9
    bits = []

    def put(code):
        bits.append((code, width))

    put(256)
    w = b""
    for c in data:
        wc = w + bytes([c])
        if wc in table:
            w = wc
            continue
        put(table[w])
        table[wc] = nxt
        nxt += 1
        # The reader adds its entries one code later and widens early: it reads
        # wider codes once its next free code reaches 511, 1023 or 2047.
        if nxt - 1 >= (1 << width) - 1 and width < 12:
            width += 1
        if nxt >= 4094:
            put(256)
            table = {bytes([i]): i for i in range(256)}
            nxt, width = 258, 9
        w = bytes([c])
    if w:
        put(table[w])
    put(257)
    acc, n, out = 0, 0, bytearray()
    for code, wd in bits:
        acc = (acc << wd) | code
        n += wd
        while n >= 8:
            out.append((acc >> (n - 8)) & 255)
            n -= 8
    if n:
        out.append((acc << (8 - n)) & 255)
    return bytes(out)


def png_up(data, columns):
    rows = [data[i:i + columns] for i in range(0, len(data), columns)]
    out, prev = bytearray(), bytes(columns)
    for r in rows:
        r = r.ljust(columns, b"\0")
        out.append(2)
        out += bytes((a - b) % 256 for a, b in zip(r, prev))
        prev = r
    return bytes(out)


def tiff_pred(data, columns):
    out = bytearray()
    for i in range(0, len(data) - len(data) % columns, columns):
        r = data[i:i + columns]
        out.append(r[0])
        out += bytes((r[j] - r[j - 1]) % 256 for j in range(1, len(r)))
    return bytes(out)


def write_pdf(path, objects, trailer):
    """objects: {num: bytes body}; writes a classic table."""
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offs = {}
    for n in sorted(objects):
        offs[n] = len(out)
        out += b"%d 0 obj\n" % n + objects[n] + b"\nendobj\n"
    x = len(out)
    size = max(objects) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for n in range(1, size):
        out += (b"%010d 00000 n \n" % offs[n]) if n in offs else b"0000000000 65535 f \n"
    out += b"trailer\n" + trailer + b"\nstartxref\n%d\n%%%%EOF\n" % x
    open(path, "wb").write(out)


def stream(dict_text, data):
    return b"<<" + dict_text + b"/Length %d>>stream\n" % len(data) + data + b"\nendstream"


def page_text(label):
    return b"BT /F1 18 Tf 72 720 Td (" + label + b") Tj ET\n" + b"".join(
        b"BT /F1 10 Tf 72 %d Td (Line %d of the %s page.) Tj ET\n" % (700 - 14 * i, i, label) for i in range(20))


def filters_pdf():
    c1 = page_text(b"LZW")
    c2 = page_text(b"ASCII85")
    c3 = page_text(b"Predictor")
    objs = {
        1: b"<</Type/Catalog/Pages 2 0 R/Outlines 20 0 R/Names<</Dests 30 0 R>>>>",
        2: b"<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3/MediaBox[0 0 612 792]"
           b"/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>>>",
        3: b"<</Type/Page/Parent 2 0 R/Contents 6 0 R>>",
        4: b"<</Type/Page/Parent 2 0 R/Contents 7 0 R>>",
        5: b"<</Type/Page/Parent 2 0 R/Contents[8 0 R 9 0 R]>>",
        6: stream(b"/Filter/LZWDecode", lzw_encode(c1)),
        7: stream(b"/Filter[/ASCII85Decode/FlateDecode]", base64.a85encode(zlib.compress(c2)) + b"~>"),
        8: stream(b"/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 8>>",
                  zlib.compress(png_up(c3 + b" " * (-len(c3) % 8), 8))),
        9: stream(b"/Filter/FlateDecode/DecodeParms<</Predictor 2/Colors 1/Columns 4>>",
                  zlib.compress(tiff_pred(b"% rows of the TIFF predictor\n", 4))),
        20: b"<</Type/Outlines/First 21 0 R/Last 22 0 R/Count 3>>",
        21: b"<</Title(Chapter one)/Parent 20 0 R/Next 22 0 R/Dest(sec1)>>",
        22: b"<</Title<FEFF004300680061007000740065007200200074007700F6>/Parent 20 0 R/Prev 21 0 R"
            b"/First 23 0 R/Last 23 0 R/A<</S/GoTo/D(sec2)>>>>",
        23: b"<</Title(Section 2.1)/Parent 22 0 R/Dest[5 0 R/Fit]>>",
        30: b"<</Kids[31 0 R]>>",
        31: b"<</Limits[(sec1)(sec2)]/Names[(sec1)[3 0 R/XYZ 0 792 0](sec2)[4 0 R/Fit]]>>",
        40: b"<</Title<FEFF00460069006C0074006500720073002000260020006E0061006D0065007300200111>"
            b"/Producer(pdf_variants.py)>>",
    }
    write_pdf(os.path.join(OUT, "filters.pdf"), objs, b"<</Size 41/Root 1 0 R/Info 40 0 R>>")


def incremental_pdf():
    base = open(os.path.join(OUT, "groff-flat.pdf"), "rb").read()
    prev = int(re.findall(rb"startxref\s+(\d+)", base)[-1])
    size = int(re.findall(rb"/Size (\d+)", base)[-1])
    root = re.findall(rb"/Root (\d+) 0 R", base)[-1].decode()
    cat = re.search(rb"\n%s 0 obj\s*(<<.*?>>)\s*endobj" % root.encode(), base, re.S).group(1)
    pages = re.findall(rb"\n(\d+) 0 obj\s*<<[^>]*?/Type\s*/Page[^s]", base)
    # Page objects in page-tree order, as the reference tool lists them.
    import json
    import subprocess
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=pages", os.path.join(OUT, "groff-flat.pdf")],
                                  capture_output=True, check=True).stdout)
    order = [p["object"].split()[0].encode() for p in j["pages"]]
    n = size
    out = bytearray(base)
    offs = {}

    def add(num, body):
        offs[num] = len(out)
        out.extend(b"%d 0 obj\n" % num + body + b"\nendobj\n")

    info, outl, a, b = n, n + 1, n + 2, n + 3
    add(int(root), cat[:-2] + b"/Outlines %d 0 R>>" % outl)
    add(info, b"<</Title(Updated title)/Producer(pdf_variants.py)>>")
    add(outl, b"<</Type/Outlines/First %d 0 R/Last %d 0 R/Count 2>>" % (a, b))
    add(a, b"<</Title(To the last page)/Parent %d 0 R/Next %d 0 R/Dest[%s 0 R/Fit]>>" % (outl, b, order[-1]))
    add(b, b"<</Title(To the first page)/Parent %d 0 R/Prev %d 0 R/Dest[%s 0 R/XYZ null null null]>>" % (
        outl, a, order[0]))
    x = len(out)
    out += b"xref\n"
    for num in sorted(offs):
        out += b"%d 1\n%010d 00000 n \n" % (num, offs[num])
    out += b"trailer\n<</Size %d/Root %s 0 R/Info %d 0 R/Prev %d>>\nstartxref\n%d\n%%%%EOF\n" % (
        b + 1, root.encode(), info, prev, x)
    open(os.path.join(OUT, "incremental.pdf"), "wb").write(out)


def damaged():
    good = open(os.path.join(OUT, "groff-flat.pdf"), "rb").read()
    open(os.path.join(OUT, "damaged-truncated.pdf"), "wb").write(good[:len(good) * 3 // 5])
    x = good.rindex(b"startxref")
    wrong = good[:x] + re.sub(rb"startxref\s+\d+", b"startxref\n123", good[x:])
    open(os.path.join(OUT, "damaged-startxref.pdf"), "wb").write(wrong)
    t = good.rindex(b"trailer")
    open(os.path.join(OUT, "damaged-trailer.pdf"), "wb").write(b"%PDF-1.4\n" + good[t:].replace(b"startxref", b"startxrex"))


if __name__ == "__main__":
    filters_pdf()
    incremental_pdf()
    damaged()
