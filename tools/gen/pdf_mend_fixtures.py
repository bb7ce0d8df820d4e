#!/usr/bin/env python3
"""Small PDFs for the PDF engine's robustness and text fixes, and the fuzz seeds
made from them.

  python3 tools/gen/pdf_mend_fixtures.py

writes tests/fixtures/pdf/mend/*.pdf and, for the fuzz targets,
fuzz/seeds/pdfcontent/mend-* (content streams) and
fuzz/seeds/pdffontload/mend-* (each file, whose objects the target reads) and
fuzz/seeds/pdffontprogram/mend-* (the font programs).

- bad-operators.pdf: page 1 holds operators with too few or wrongly typed
  operands between good text; page 2 shows text with an embedded Type 1 font.
- builtin-encoding.pdf: an embedded Type 1 font without Encoding and ToUnicode
  whose program puts the period at 58 and the bullet at 15 (as TeX's math fonts
  do), names in the uniXXXX and uXXXXX forms, and one name the glyph list does
  not know.
- word-gaps.pdf: words apart by TJ displacements of -333 and -250, kerning of
  -50 within words, and a move of the text position along the line.
- full-encoding.pdf: a Type 1 font whose Encoding names a glyph at every one of
  the 256 codes (grave at 0), so no code names .notdef.
- symbolic-truetype.pdf: an embedded symbolic TrueType font (a (3,0) cmap at
  F000 + code, post glyph names) without Encoding and ToUnicode; made with
  fontTools, so run this script with Debian's python3 (python3-fonttools).
- bomb.pdf: a page whose content stream inflates to far more than the file.
- tounicode.pdf: ToUnicode maps of ligatures and names longer than two units
  (ffi, ABCD, a range counting up in its last unit) and partial maps: an
  embedded Type 1 font whose codes the map leaves out decode by the program's
  glyph names, and a CIDFontType2 font (a fontTools TrueType program) whose
  CIDs the map leaves out decode by the program's character map.
- painting.pdf: one page per painting rule: a tiling pattern filling bars
  (B strokes them too) and stroking a line, axial and radial shading patterns
  with their own matrix, nested clips and an even-odd clip, zero-length
  segments with round and square caps, strokes under a non-uniform scale, and
  a transparency group with an opacity and a luminosity soft mask.
- descendant-fonts.pdf: Type0 fonts whose DescendantFonts is null, missing,
  empty, a number and [null], each shown between lines in Helvetica.
- xref-overflow.pdf: a cross-reference table with a subsection numbered from
  2^63 - 1 (and one from -5) before the real one.
"""
import os
import sys
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "tests", "fixtures", "pdf", "mend")
SEEDS = os.path.join(ROOT, "fuzz", "seeds")
# Font programs of the fixtures, for the program target's seeds: name ->
# (selector byte, program bytes).
PROGRAMS = {}


# ---- Type 1 programs ----------------------------------------------------------

def encrypt(plain, r, lead=4):
    out = bytearray()
    for p in bytes(lead) + plain:
        c = p ^ (r >> 8)
        r = ((c + r) * 52845 + 22719) & 0xFFFF
        out.append(c)
    return bytes(out)


def cs_number(v):
    if -107 <= v <= 107:
        return bytes([v + 139])
    if 108 <= v <= 1131:
        v -= 108
        return bytes([(v >> 8) + 247, v & 0xFF])
    if -1131 <= v <= -108:
        v = -v - 108
        return bytes([(v >> 8) + 251, v & 0xFF])
    return b"\xff" + (v & 0xFFFFFFFF).to_bytes(4, "big")


def charstring(width, box):
    """hsbw, one rectangle of box (x, y, w, h), closepath, endchar."""
    x, y, w, h = box
    ops = [cs_number(x), cs_number(width), b"\x0d",  # hsbw
           cs_number(0), cs_number(y), b"\x15",      # rmoveto
           cs_number(w), b"\x06",                    # hlineto
           cs_number(h), b"\x07",                    # vlineto
           cs_number(-w), b"\x06",                   # hlineto
           b"\x09", b"\x0e"]                         # closepath endchar
    return b"".join(ops)


def type1_program(name, encoding, glyphs):
    """encoding: {code: glyph name}; glyphs: [(name, width)] (.notdef first)."""
    enc = b"/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
    for code in sorted(encoding):
        enc += b"dup %d /%s put\n" % (code, encoding[code].encode())
    enc += b"readonly def\n"
    clear = (b"%!PS-AdobeFont-1.0: " + name.encode() + b" 001.000\n"
             b"11 dict begin\n"
             b"/FontInfo 2 dict dup begin /ItalicAngle 0 def /UnderlinePosition -100 def end readonly def\n"
             b"/FontName /" + name.encode() + b" def\n" + enc +
             b"/PaintType 0 def\n/FontType 1 def\n"
             b"/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
             b"/FontBBox {0 -200 1000 800} readonly def\n"
             b"currentdict end\ncurrentfile eexec\n")
    priv = (b"dup /Private 8 dict dup begin\n"
            b"/RD {string currentfile exch readstring pop} executeonly def\n"
            b"/ND {noaccess def} executeonly def\n"
            b"/NP {noaccess put} executeonly def\n"
            b"/BlueValues [-15 0] def\n/MinFeature {16 16} def\n/password 5839 def\n"
            b"2 index /CharStrings %d dict dup begin\n" % len(glyphs))
    for i, (gname, width) in enumerate(glyphs):
        cs = encrypt(charstring(width, (40, 0, max(40, width - 80), 300 + (i % 7) * 50)), 4330)
        priv += b"/%s %d RD " % (gname.encode(), len(cs)) + cs + b" ND\n"
    priv += (b"end\nend\nreadonly put\nnoaccess put\n"
             b"dup /FontName get exch definefont pop\nmark currentfile closefile\n")
    section = encrypt(priv, 55665).hex().encode()
    lines = b"\n".join(section[i:i + 64] for i in range(0, len(section), 64))
    trailer = b"\n" + (b"0" * 64 + b"\n") * 8 + b"cleartomark\n"
    return clear, lines + trailer


# ---- PDF files ----------------------------------------------------------------

class PDF:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def stream(self, data, extra=b"", compress=True):
        if compress:
            data = zlib.compress(data, 9)
            extra += b" /Filter /FlateDecode"
        return self.add(b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream")

    def bytes(self, root):
        out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for i, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for o in offsets:
            out += b"%010d 00000 n \n" % o
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
            len(self.objects) + 1, root, xref)
        return bytes(out)


def type1_font(pdf, name, encoding, glyphs, first, last, widths_by_code, font_encoding=None):
    """Font dictionary of an embedded Type 1 program; returns its number."""
    clear, rest = type1_program(name, encoding, glyphs)
    PROGRAMS[name] = (4, clear + rest)  # FontFile, Type 1
    prog = pdf.stream(clear + rest, b" /Length1 %d /Length2 %d /Length3 0" % (len(clear), len(rest)))
    desc = pdf.add(b"<< /Type /FontDescriptor /FontName /%s /Flags 4 /FontBBox [0 -200 1000 800] "
                   b"/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile %d 0 R >>"
                   % (name.encode(), prog))
    widths = b" ".join(b"%d" % widths_by_code.get(c, 0) for c in range(first, last + 1))
    enc = b" /Encoding " + font_encoding if font_encoding else b""
    return pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /%s /FirstChar %d /LastChar %d "
                   b"/Widths [%s] /FontDescriptor %d 0 R%s >>" % (name.encode(), first, last, widths, desc, enc))


def helvetica(pdf):
    return pdf.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")


def pages(pdf, contents, fonts):
    """One page per content stream, every page with the font resources."""
    res = b" ".join(b"/%s %d 0 R" % (k.encode(), v) for k, v in fonts.items())
    kids_at = len(pdf.objects) + 1 + len(contents) * 2
    page_nums = []
    for c in contents:
        content = pdf.stream(c)
        page_nums.append(pdf.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
                                 b"/Resources << /Font << %s >> >> /Contents %d 0 R >>"
                                 % (kids_at, res, content)))
    kids = b" ".join(b"%d 0 R" % n for n in page_nums)
    pages_num = pdf.add(b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(page_nums)))
    assert pages_num == kids_at
    return pdf.add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_num)


LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def letter_font(pdf, name, extra=None):
    """Type 1 font with the letters at their ASCII codes and the space."""
    encoding = {ord(ch): ch for ch in LETTERS}
    encoding[32] = "space"
    encoding.update(extra or {})
    names = sorted(set(encoding.values()))
    glyphs = [(".notdef", 500)] + [(n, 250 if n == "space" else 500) for n in names]
    widths = {code: (250 if n == "space" else 500) for code, n in encoding.items()}
    return type1_font(pdf, name, encoding, glyphs, 0, 255, widths)


def bad_operators():
    pdf = PDF()
    helv = helvetica(pdf)
    t1 = letter_font(pdf, "MendLetters")
    page1 = (b"q 1 rg 0.5 g 1 0 0 RG\n"
             b"BT /F1 Tf /F1 12 Tf 72 Td 72 700 Td (Before) Tj ET\n"
             b"1 2 3 cm [1 (x)] 0 d [2 3] d 1 0 0 (y) 0 0 cm (abc) Td 3 (w) w\n"
             b"/F1 /F1 Tf 12 Tf 0 0 1 sc /Pat 1 scn (dash) [] d 4 5 m l c 1 2 3 4 5 re\n"
             b"BT /F1 12 Tf 72 650 Td 1 Tc (Middle) 2 Tw 1 \" 3 ' (x) ( ) 2 (y) TJ (After) Tj ET\n"
             b"Q Q Q BT /F2 10 Tf 72 600 Td (Embedded) Tj ET\n")
    page2 = b"BT /F2 12 Tf 72 700 Td (Second page) Tj ET\n"
    root = pages(pdf, [page1, page2], {"F1": helv, "F2": t1})
    return pdf.bytes(root), [page1, page2]


def builtin_encoding():
    pdf = PDF()
    # Codes as TeX's math italic and symbol fonts have them.
    encoding = {58: "period", 15: "bullet", 59: "comma", 65: "A", 66: "B", 16: "uni2203", 17: "u1D400",
                18: "notaglyphname", 32: "space", 97: "a"}
    glyphs = [(".notdef", 500)] + [(n, 500) for n in sorted(set(encoding.values()))]
    widths = {code: 500 for code in encoding}
    font = type1_font(pdf, "MendMath", encoding, glyphs, 0, 127, widths)
    content = (b"BT /F1 12 Tf 72 700 Td (AB:a) Tj 0 -20 Td <0f> Tj ( B) Tj 0 -20 Td <101112> Tj ET\n")
    root = pages(pdf, [content], {"F1": font})
    return pdf.bytes(root), [content]


def word_gaps():
    pdf = PDF()
    font = letter_font(pdf, "MendWords")
    helv = helvetica(pdf)
    content = (b"BT /F1 10 Tf 72 700 Td [(Abstract)-333(Syntax)-334(Notation)] TJ\n"
               b"0 -20 Td [(Ke)-50(rning)-250(kept)] TJ\n"
               b"0 -20 Td (Moved) Tj 35 0 Td (along) Tj\n"
               b"/F2 10 Tf 0 -20 Td [(Helvetica)-250(gap)-60(tight)] TJ ET\n")
    root = pages(pdf, [content], {"F1": font, "F2": helv})
    return pdf.bytes(root), [content]


def full_encoding():
    pdf = PDF()
    names = ["grave"] + ["g%03d" % c for c in range(1, 256)]
    encoding = dict(enumerate(names))
    glyphs = [(".notdef", 500)] + [(n, 400 + c) for c, n in enumerate(names)]
    widths = {c: 400 + c for c in range(256)}
    font = type1_font(pdf, "MendFull", encoding, glyphs, 0, 255, widths)
    content = b"BT /F1 12 Tf 72 700 Td <00014142> Tj ET\n"
    root = pages(pdf, [content], {"F1": font})
    return pdf.bytes(root), [content]


def truetype_program(family, names, cmap, symbolic=False):
    """A TrueType program of square glyphs (fontTools), the same bytes on every
    run; symbolic: only a (3,0) subtable and the post table's glyph names."""
    import io
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    glyphs = {}
    for n in names:
        pen = TTGlyphPen(None)
        pen.moveTo((50, 0))
        pen.lineTo((50, 500))
        pen.lineTo((450, 500))
        pen.lineTo((450, 0))
        pen.closePath()
        glyphs[n] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (500, 50) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost(keepGlyphNames=symbolic)
    font = fb.font
    if symbolic:
        for t in font["cmap"].tables:
            t.platformID, t.platEncID = 3, 0
        font["cmap"].tables = font["cmap"].tables[:1]
    font["head"].created = font["head"].modified = 3600 * 24 * 365 * 100
    font.recalcTimestamp = False  # the same bytes on every run
    buf = io.BytesIO()
    font.save(buf)
    data = buf.getvalue()
    PROGRAMS[family] = (0, data)  # FontFile2, TrueType
    return data


def symbolic_truetype():
    names = [".notdef", "bullet", "uni2203", "A", "period", "glyph5"]
    # Codes 0x41-0x45 of the PDF font, at F041-F045 as symbolic fonts have them.
    data = truetype_program("MendSymbol", names, {0xF041 + i: n for i, n in enumerate(names[1:])}, symbolic=True)
    pdf = PDF()
    prog = pdf.stream(data, b" /Length1 %d" % len(data))
    desc = pdf.add(b"<< /Type /FontDescriptor /FontName /MendSymbol /Flags 4 /FontBBox [0 -200 1000 800] "
                   b"/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>" % prog)
    font_num = pdf.add(b"<< /Type /Font /Subtype /TrueType /BaseFont /MendSymbol /FirstChar 65 /LastChar 69 "
                       b"/Widths [500 500 500 500 500] /FontDescriptor %d 0 R >>" % desc)
    content = b"BT /F1 12 Tf 72 700 Td (ABCDE) Tj ET\n"
    root = pages(pdf, [content], {"F1": font_num})
    return pdf.bytes(root), [content]


def bomb():
    pdf = PDF()
    helv = helvetica(pdf)
    unit = b"BT /F1 12 Tf 72 700 Td (spam spam spam) Tj ET 0 0 m 10 10 l S\n"
    data = unit * (48 * 1024 * 1024 // len(unit))
    root = pages(pdf, [data], {"F1": helv})
    return pdf.bytes(root), [unit * 64]


def tounicode():
    pdf = PDF()
    t1 = letter_font(pdf, "MendLigatures", {1: "f_f_i", 2: "ABCD.name"})
    # The Type 1 font's map: two codes, a range, and X shown as Y; every other
    # code is left to the program.
    cmap1 = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
             b"1 begincodespacerange <00> <FF> endcodespacerange\n"
             b"3 beginbfchar <01> <006600660069> <02> <0041004200430044> <58> <0059> endbfchar\n"
             b"1 beginbfrange <70> <71> <00700068> endbfrange\n"
             b"endcmap CMapName currentdict /CMap defineresource pop end end\n")
    tu1 = pdf.stream(cmap1)
    pdf.objects[t1 - 1] = pdf.objects[t1 - 1][:-2] + b"/ToUnicode %d 0 R >>" % tu1

    data = truetype_program("MendCID", [".notdef", "A", "B", "C"], {0x41: "A", 0x42: "B", 0x43: "C"})
    prog = pdf.stream(data, b" /Length1 %d" % len(data))
    desc = pdf.add(b"<< /Type /FontDescriptor /FontName /MendCID /Flags 4 /FontBBox [0 -200 1000 800] "
                   b"/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>" % prog)
    cid = pdf.add(b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MendCID /CIDSystemInfo << /Registry (Adobe) "
                  b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 500 /CIDToGIDMap /Identity >>"
                  % desc)
    cmap2 = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
             b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
             b"1 beginbfchar <0002> <00660066> endbfchar\n"
             b"endcmap CMapName currentdict /CMap defineresource pop end end\n")
    tu2 = pdf.stream(cmap2)
    t0 = pdf.add(b"<< /Type /Font /Subtype /Type0 /BaseFont /MendCID /Encoding /Identity-H "
                 b"/DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>" % (cid, tu2))
    content = (b"BT /F1 12 Tf 72 700 Td (di\001culties) Tj 0 -20 Td (\002 X pq Hello) Tj\n"
               b"/F2 12 Tf 0 -20 Td <000100020003> Tj ET\n")
    root = pages(pdf, [content], {"F1": t1, "F2": t0})
    return pdf.bytes(root), [content]


def painting():
    pdf = PDF()
    hatch = pdf.stream(b"0 0 1 RG 1 w 0 0 m 10 10 l S 0 10 m 10 0 l S", b" /Type /Pattern /PatternType 1 /PaintType 1 "
                       b"/TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >>", compress=False)
    dots = pdf.stream(b"2 2 4 4 re f", b" /Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 8 8] "
                      b"/XStep 8 /YStep 8 /Matrix [1 0 0 1 3 3] /Resources << >>", compress=False)
    axial = pdf.add(b"<< /PatternType 2 /Matrix [1 0 0 1 50 0] /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
                    b"/Coords [0 0 0 200] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> "
                    b"/Extend [true true] >> >>")
    radial = pdf.add(b"<< /PatternType 2 /Matrix [2 0 0 1 0 0] /Shading << /ShadingType 3 /ColorSpace /DeviceRGB "
                     b"/Coords [150 300 0 150 300 60] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] "
                     b"/C1 [0 0.5 0] /N 1 >> /Extend [true true] >> >>")
    group = pdf.stream(b"1 0 0 rg 100 100 200 200 re f 0 0 1 rg 200 200 200 200 re f",
                       b" /Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                       b"/Group << /S /Transparency >> /Resources << >>", compress=False)
    mask = pdf.stream(b"0.5 g 0 0 612 792 re f 1 g 100 100 150 300 re f",
                      b" /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceGray >> "
                      b"/Resources << >>", compress=False)
    res = (b"/Resources << /Pattern << /H %d 0 R /D %d 0 R /A %d 0 R /R %d 0 R >> "
           b"/ColorSpace << /PD [/Pattern /DeviceRGB] >> /XObject << /G %d 0 R >> "
           b"/ExtGState << /Half << /ca 0.5 /CA 0.5 >> /Soft << /SMask << /Type /Mask /S /Luminosity /G %d 0 R >> >> "
           b"/NoSoft << /SMask /None >> >> >>" % (hatch, dots, axial, radial, group, mask))
    contents = [
        # Tiling patterns: hatched bars (B strokes them black), a dotted bar in
        # an uncoloured pattern's given colour, a hatched wide line.
        b"/Pattern cs /H scn 0 G 4 w 50 100 100 400 re B 200 100 100 250 re f "
        b"/PD cs 0 0.6 0 /D scn 350 100 100 300 re f /Pattern CS /H SCN 30 w 50 600 m 500 650 l S",
        # Shading patterns: axial along y (moved 50 right), radial stretched 2x.
        b"/Pattern cs /A scn 50 50 200 250 re f /R scn 20 350 560 200 re f",
        # Nested clips (the second intersects the first) and an even-odd star.
        b"q 50 400 300 300 re W n 200 300 300 300 re W n 1 0 0 rg 0 0 612 792 re f Q "
        b"q 300 50 m 400 350 l 150 150 l 450 150 l 200 350 l h W* n 0 0 1 rg 0 0 612 792 re f Q",
        # Zero-length segments: round caps draw dots, square and butt caps nothing.
        b"20 w 1 J 100 600 m 100 600 l S 2 J 200 600 m 200 600 l S 0 J 300 600 m 300 600 l S "
        b"1 J 1 j 0 0 1 RG 100 400 m 100 400 l 200 400 l 200 300 l S",
        # Strokes under x scaled 4, y scaled 1: 4-unit lines, vertical ones 16 px
        # wide, horizontal ones 4.
        b"q 4 0 0 1 0 0 cm 4 w 20 100 m 20 700 l S 30 400 m 120 400 l S 1 0 0 RG 0 w 50 100 m 50 700 l S Q",
        # A transparency group at half opacity, then one under a soft mask.
        b"q /Half gs /G Do Q q 1 0 0 1 0 -80 cm /Soft gs /G Do /NoSoft gs Q 0 1 0 rg 500 700 50 50 re f",
    ]
    root = pages(pdf, contents, {})
    data = pdf.bytes(root)
    # The pages' resources: patterns, spaces, the group and the states.
    data = data.replace(b"/Resources << /Font <<  >> >>", res)
    return fix_xref(data), contents


def fix_xref(data):
    """The cross-reference table of a file whose objects moved, written anew."""
    import re
    body = data[:data.rindex(b"xref\n")]
    offsets = [m.start() for m in re.finditer(rb"(?m)^\d+ 0 obj\n", body)]
    root = re.search(rb"/Root (\d+) 0 R", data).group(1)
    out = bytearray(body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(offsets) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root %s 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(offsets) + 1, root, xref)
    return bytes(out)


def descendant_fonts():
    pdf = PDF()
    helv = helvetica(pdf)
    fonts = {"F1": helv}
    content = b"BT /F1 12 Tf 72 700 Td (Before) Tj\n"
    for i, entry in enumerate([b" /DescendantFonts null", b"", b" /DescendantFonts []", b" /DescendantFonts 5",
                               b" /DescendantFonts [null]"], 2):
        fonts["F%d" % i] = pdf.add(b"<< /Type /Font /Subtype /Type0 /BaseFont /NoDescendant /Encoding /Identity-H%s >>"
                                   % entry)
        content += b"/F%d 12 Tf 0 -20 Td <00410042> Tj /F1 12 Tf ( Line%d) Tj\n" % (i, i)
    content += b"0 -20 Td (After) Tj ET\n"
    root = pages(pdf, [content], fonts)
    return pdf.bytes(root), [content]


def xref_overflow():
    data, contents = word_gaps()
    at = data.rindex(b"xref\n0 ")
    bad = b"xref\n9223372036854775807 2\n0000000009 00000 n \n0000000009 00000 n \n-5 1\n0000000009 00000 n \n"
    data = data[:at] + bad + data[at + 5:]
    # startxref still names the table, which did not move.
    return data, contents


def main():
    os.makedirs(OUT, exist_ok=True)
    for target in ("pdfcontent", "pdffontload", "pdfdocument"):
        os.makedirs(os.path.join(SEEDS, target), exist_ok=True)
    for name, make in (("bad-operators", bad_operators), ("builtin-encoding", builtin_encoding),
                       ("word-gaps", word_gaps), ("full-encoding", full_encoding), ("symbolic-truetype", symbolic_truetype), ("bomb", bomb),
                       ("tounicode", tounicode), ("painting", painting), ("descendant-fonts", descendant_fonts), ("xref-overflow", xref_overflow)):
        data, contents = make()
        with open(os.path.join(OUT, name + ".pdf"), "wb") as f:
            f.write(data)
        if name == "xref-overflow":
            # The structure reader's target only: the content is word-gaps'.
            with open(os.path.join(SEEDS, "pdfdocument", "mend-" + name), "wb") as f:
                f.write(data)
            continue
        for i, c in enumerate(contents, 1):
            with open(os.path.join(SEEDS, "pdfcontent", "mend-%s-%d" % (name, i)), "wb") as f:
                f.write(c)
        if name != "bomb":
            # The whole file: the font loader's target reads every object.
            with open(os.path.join(SEEDS, "pdffontload", "mend-" + name), "wb") as f:
                f.write(data)
        print(name, len(data), "bytes", file=sys.stderr)
    # The program target reads a selector byte, a length byte and that many
    # bytes of extra font entries (none here), then the program.
    os.makedirs(os.path.join(SEEDS, "pdffontprogram"), exist_ok=True)
    for name, (selector, program) in sorted(PROGRAMS.items()):
        with open(os.path.join(SEEDS, "pdffontprogram", "mend-" + name), "wb") as f:
            f.write(bytes([selector, 0]) + program)


if __name__ == "__main__":
    main()
