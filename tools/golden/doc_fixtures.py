#!/usr/bin/python3
"""Writes the binary Word reader's fixtures under tests/fixtures/doc/:

- src/*.fodt: flat ODF sources, written here;
- *.doc: each source converted once by LibreOffice (soffice --convert-to doc);
- encrypted.doc: scripts.doc with the FIB's fEncrypted bit set (python3-olefile);
- drawings.doc: an inline PNG of 1 x 0.5 in (its bytes kept as src/picture.png),
  a floating picture, a text box and a rectangle;
- shapes.doc: a rectangle, an ellipse, a block arrow, a line and a group;
- anchors.doc: a square in front of the text anchored in the middle of a line;
- inline.doc: drawings.doc whose Data stream holds the inline picture itself after
  its PICF (a picture frame shape, a picture-store entry and the PNG), as Word writes it;
- word6.doc: a compound file whose WordDocument stream holds a Word 6 FIB
  (wIdent 0xA5DC) and 8-bit text between fcMin and fcMac;
- goldens per document: NAME.antiword.txt (antiword -w 0), NAME.cat.txt
  (soffice --cat), NAME.fib.txt (ccpText, the table stream's name), NAME.styles.txt
  (display names of the source's styles), NAME.fonts.txt (its font-face names).

    tools/golden/doc_fixtures.py
"""
import os
import re
import shutil
import base64
import struct
import subprocess
import sys
import tempfile

import olefile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "doc")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from msg_fixtures import write_tree  # noqa: E402

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
"""

FONTS = """<office:font-face-decls>
 <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'" style:font-family-generic="roman"/>
 <style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'" style:font-family-generic="swiss"/>
 <style:font-face style:name="DejaVu Sans Mono" svg:font-family="'DejaVu Sans Mono'" style:font-pitch="fixed"/>
</office:font-face-decls>
"""

STYLES = """<office:styles>
 <style:default-style style:family="paragraph"><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt"/></style:default-style>
 <style:style style:name="Standard" style:family="paragraph"/>
 <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="1">
  <style:text-properties style:font-name="Liberation Sans" fo:font-size="18pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="2">
  <style:text-properties style:font-name="Liberation Sans" fo:font-size="14pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Quote_20_Base" style:display-name="Quote Base" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties fo:margin-left="1in" fo:line-height="150%"/><style:text-properties fo:font-style="italic"/></style:style>
 <style:style style:name="Quote_20_Deep" style:display-name="Quote Deep" style:family="paragraph" style:parent-style-name="Quote_20_Base">
  <style:text-properties fo:color="#c00000"/></style:style>
 <style:style style:name="Code" style:family="paragraph" style:parent-style-name="Standard">
  <style:paragraph-properties><style:tab-stops><style:tab-stop style:position="1in"/><style:tab-stop style:position="3in" style:type="right"/></style:tab-stops></style:paragraph-properties>
  <style:text-properties style:font-name="DejaVu Sans Mono" fo:font-size="10pt"/></style:style>
</office:styles>
"""

AUTO = """<office:automatic-styles>
 <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
 <style:style style:name="U" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
 <style:style style:name="PB" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:break-before="page"/></style:style>
 <text:list-style style:name="L1">
  <text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"><style:list-level-properties text:space-before="0.25in" text:min-label-width="0.25in"/></text:list-level-style-number>
  <text:list-level-style-number text:level="2" style:num-suffix="." style:num-format="1" text:display-levels="2"><style:list-level-properties text:space-before="0.5in" text:min-label-width="0.4in"/></text:list-level-style-number>
 </text:list-style>
 <text:list-style style:name="L2">
  <text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:space-before="0.25in" text:min-label-width="0.25in"/></text:list-level-style-bullet>
 </text:list-style>
 %s
</office:automatic-styles>
"""


def document(body, extra_auto=""):
    return (HEAD + FONTS + STYLES + AUTO % extra_auto + "<office:body><office:text>\n" + body +
            "\n</office:text></office:body></office:document>\n")


def para(text, style="Standard"):
    return '<text:p text:style-name="%s">%s</text:p>' % (style, text)


def heading(text, level):
    return '<text:h text:style-name="Heading_20_%d" text:outline-level="%d">%s</text:h>' % (level, level, text)


SCRIPTS = "\n".join([
    heading("Scripts and styles", 1),
    para('Latin text with <text:span text:style-name="B">bold</text:span>, '
         '<text:span text:style-name="I">italic</text:span> and <text:span text:style-name="U">underlined</text:span> words.'),
    para("Русский текст: съешь же ещё этих мягких французских булок."),
    para("Ελληνικό κείμενο: ξεσκεπάζω την ψυχοφθόρα βδελυγμία."),
    heading("Lists", 2),
    '<text:list text:style-name="L1"><text:list-item><text:p>First item</text:p></text:list-item>'
    '<text:list-item><text:p>Second item</text:p><text:list><text:list-item><text:p>Nested one</text:p></text:list-item>'
    '<text:list-item><text:p>Nested two</text:p></text:list-item></text:list></text:list-item>'
    '<text:list-item><text:p>Third item</text:p></text:list-item></text:list>',
    '<text:list text:style-name="L2"><text:list-item><text:p>Bullet one</text:p></text:list-item>'
    '<text:list-item><text:p>Bullet two</text:p></text:list-item></text:list>',
    para("A quotation in the deep style.", "Quote_20_Deep"),
    para("code<text:tab/>column<text:tab/>right", "Code"),
    para("After a page break.", "PB"),
])

TABLE = "\n".join([
    heading("Table", 1),
    '<table:table table:name="T1"><table:table-column table:number-columns-repeated="3"/>'
    '<table:table-row><table:table-cell table:number-columns-spanned="2" office:value-type="string"><text:p>wide</text:p></table:table-cell>'
    '<table:covered-table-cell/><table:table-cell table:number-rows-spanned="2" office:value-type="string"><text:p>tall</text:p></table:table-cell></table:table-row>'
    '<table:table-row><table:table-cell office:value-type="string"><text:p>a</text:p></table:table-cell>'
    '<table:table-cell office:value-type="string"><text:p>b</text:p></table:table-cell><table:covered-table-cell/></table:table-row>'
    '</table:table>',
    para("After the table."),
])

BODY = "\n".join([
    heading("Body title", 1),
    para('A paragraph with a <text:a xlink:type="simple" xlink:href="https://example.com/first">first link</text:a> '
         'and <text:span text:style-name="B">strong</text:span> words, <text:span text:style-name="I">slanted</text:span> '
         'and <text:span text:style-name="U">lined</text:span> ones.'
         '<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>1</text:note-citation>'
         '<text:note-body><text:p>The footnote says this.</text:p></text:note-body></text:note>'),
    heading("Second level", 2),
    para('More <text:span text:style-name="B">heavy</text:span> text and a '
         '<text:a xlink:type="simple" xlink:href="https://example.org/second?x=1&amp;y=2">second link</text:a>.'),
    '<text:h text:style-name="Heading_20_3" text:outline-level="3">Third level</text:h>',
    para("After a page break.", "PB"),
    para('<text:span text:style-name="I">Final</text:span> words on the last page.', "PB"),
])

# A first page with its own header: the first paragraph starts the "First Page"
# master page, the rest use the default one.
PAGES = """<office:master-styles>
 <style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>Running header</text:p></style:header></style:master-page>
 <style:master-page style:name="First_20_Page" style:display-name="First Page" style:page-layout-name="pm1" style:next-style-name="Standard"><style:header><text:p>First page header</text:p></style:header></style:master-page>
</office:master-styles>
"""
PAGE_LAYOUT = ('<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" '
               'fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/>'
               '<style:header-style><style:header-footer-properties fo:min-height="0cm" fo:margin-bottom="0.5cm"/></style:header-style>'
               '</style:page-layout>'
               '<style:style style:name="FP" style:family="paragraph" style:parent-style-name="Standard" style:master-page-name="First_20_Page"/>')
HEADERS = "\n".join([para("First page text.", "FP"), para("Second page text.", "PB")])


def png(width, height, rgb):
    """A small opaque PNG of one colour."""
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


PICTURE = png(96, 48, (40, 120, 200))
FLOAT_PICTURE = png(64, 64, (200, 60, 40))
DRAW_AUTO = (
    '<style:style style:name="fr1" style:family="graphic"><style:graphic-properties style:wrap="none" '
    'style:vertical-pos="top" style:vertical-rel="baseline"/></style:style>'
    '<style:style style:name="fr2" style:family="graphic"><style:graphic-properties style:wrap="parallel" '
    'style:horizontal-pos="from-left" style:horizontal-rel="paragraph" style:vertical-pos="from-top" '
    'style:vertical-rel="paragraph"/></style:style>'
    '<style:style style:name="fr3" style:family="graphic"><style:graphic-properties fo:border="0.5pt solid #000000" '
    'style:wrap="parallel" style:vertical-pos="from-top" style:vertical-rel="paragraph"/></style:style>'
    '<style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid" '
    'draw:fill-color="#2e7d32" svg:stroke-color="#000000" style:wrap="parallel" style:vertical-pos="from-top" '
    'style:vertical-rel="paragraph"/></style:style>')


def image(name, style, anchor, width, height, data, x="0in", y="0in"):
    return ('<draw:frame draw:style-name="%s" draw:name="%s" text:anchor-type="%s" svg:x="%s" svg:y="%s" '
            'svg:width="%s" svg:height="%s"><draw:image><office:binary-data>%s</office:binary-data></draw:image>'
            '</draw:frame>' % (style, name, anchor, x, y, width, height, base64.b64encode(data).decode()))


DRAWINGS = "\n".join([
    heading("Drawings", 1),
    para("Inline " + image("Inline", "fr1", "as-char", "1in", "0.5in", PICTURE) + " picture."),
    para(image("Floating", "fr2", "paragraph", "0.67in", "0.67in", FLOAT_PICTURE, "0.2in") +
         "A paragraph beside a floating picture, long enough to wrap around it on the left side of the page."),
    para('<draw:frame draw:style-name="fr3" draw:name="Box" text:anchor-type="paragraph" svg:x="3in" svg:y="0in" '
         'svg:width="2in" svg:height="0.8in"><draw:text-box><text:p>Text inside the box.</text:p></draw:text-box>'
         '</draw:frame>The paragraph that holds the text box.'),
    para('<draw:rect draw:style-name="gr1" text:anchor-type="paragraph" svg:x="4in" svg:y="0in" svg:width="1.5in" '
         'svg:height="0.75in"/>A paragraph with a green rectangle.'),
    para("The end."),
])


SHAPE_AUTO = (
    '<style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid" '
    'draw:fill-color="%s" svg:stroke-color="#000000" style:wrap="parallel" style:vertical-pos="from-top" '
    'style:vertical-rel="paragraph"/></style:style>'
    '<style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:fill="solid" '
    'draw:fill-color="%s" svg:stroke-color="#000000" style:wrap="none" style:vertical-pos="from-top" '
    'style:vertical-rel="paragraph"/></style:style>'
    '<style:style style:name="gr3" style:family="graphic"><style:graphic-properties draw:fill="solid" '
    'draw:fill-color="%s" svg:stroke-color="#000000" style:wrap="parallel" style:vertical-pos="from-top" '
    'style:vertical-rel="paragraph"/></style:style>'
    '<style:style style:name="gr4" style:family="graphic"><style:graphic-properties draw:fill="solid" '
    'draw:fill-color="%s" svg:stroke-color="#000000" style:wrap="parallel" style:vertical-pos="from-top" '
    'style:vertical-rel="paragraph"/></style:style>'
    '<style:style style:name="gr5" style:family="graphic"><style:graphic-properties svg:stroke-color="%s" '
    'svg:stroke-width="0.03in" style:wrap="none" style:vertical-pos="from-top" style:vertical-rel="paragraph"/>'
    '</style:style>') % ("#2e7d32", "#1565c0", "#f9a825", "#8e24aa", "#c62828")

# A rectangle, an ellipse, a block arrow, a line and a group of a rectangle and an
# ellipse, each anchored to its own paragraph.
SHAPES = "\n".join([
    heading("Shapes", 1),
    para('<draw:rect draw:style-name="gr1" draw:name="Rectangle" text:anchor-type="paragraph" svg:x="0.1in" '
         'svg:y="0in" svg:width="1.5in" svg:height="0.75in"/>A paragraph with a green rectangle.'),
    para('<draw:ellipse draw:style-name="gr2" draw:name="Ellipse" text:anchor-type="paragraph" svg:x="3in" '
         'svg:y="0.1in" svg:width="1in" svg:height="0.5in"/>A paragraph with a blue ellipse.'),
    para('<draw:custom-shape draw:style-name="gr3" draw:name="Arrow" text:anchor-type="paragraph" svg:x="0.1in" '
         'svg:y="0in" svg:width="1.5in" svg:height="0.5in"><draw:enhanced-geometry svg:viewBox="0 0 21600 21600" '
         'draw:type="right-arrow" draw:modifiers="16200 5400" draw:enhanced-path="M 0 ?f0 L ?f1 ?f0 ?f1 0 21600 '
         '10800 ?f1 21600 ?f1 ?f2 0 ?f2 Z N"><draw:equation draw:name="f0" draw:formula="$1 "/>'
         '<draw:equation draw:name="f1" draw:formula="$0 "/><draw:equation draw:name="f2" '
         'draw:formula="21600-$1 "/></draw:enhanced-geometry></draw:custom-shape>A paragraph with a yellow arrow.'),
    para('<draw:line draw:style-name="gr5" draw:name="Line" text:anchor-type="paragraph" svg:x1="0.5in" '
         'svg:y1="0.1in" svg:x2="3in" svg:y2="0.1in"/>A paragraph with a red line.'),
    para('<draw:g draw:style-name="gr4" draw:name="Group" text:anchor-type="paragraph">'
         '<draw:rect draw:style-name="gr4" svg:x="0.2in" svg:y="0.1in" svg:width="1in" svg:height="0.5in"/>'
         '<draw:ellipse draw:style-name="gr4" svg:x="1.5in" svg:y="0.1in" svg:width="0.5in" svg:height="0.5in"/>'
         '</draw:g>A paragraph with a purple group.'),
    para("The end."),
])


ANCHOR_AUTO = (
    '<style:style style:name="gr6" style:family="graphic"><style:graphic-properties draw:fill="solid" '
    'draw:fill-color="#1565c0" svg:stroke-color="#000000" style:wrap="run-through" style:run-through="foreground" '
    'style:vertical-pos="top" style:vertical-rel="line" style:horizontal-pos="from-left" style:horizontal-rel="char"/>'
    '</style:style>')

# A square in front of the text, anchored to a character in the middle of a line.
ANCHORS = "\n".join([
    heading("Anchors", 1),
    para('The text before the anchored square <draw:rect draw:style-name="gr6" draw:name="Square" '
         'text:anchor-type="char" svg:x="0in" svg:y="0in" svg:width="0.3in" svg:height="0.3in"/>and the text '
         'after it, in the same line.'),
    para("The end."),
])


def paged(body):
    doc = document(body, PAGE_LAYOUT)
    return doc.replace("<office:body>", PAGES + "<office:body>")


# A bulleted list, then a table whose cells hold an item of that list and one of a
# numbered list, then a second table: the cells keep their items and the tables
# their rows.
def cell(text):
    return '<table:table-cell office:value-type="string">%s</table:table-cell>' % text


def bullets(*items, style="L2"):
    return ('<text:list text:style-name="%s">' % style +
            "".join("<text:list-item><text:p>%s</text:p></text:list-item>" % i for i in items) + "</text:list>")


LISTCELLS = "\n".join([
    para("Options of the tool:"),
    bullets("First option before the table", "Second option before the table"),
    '<table:table table:name="T1"><table:table-column table:number-columns-repeated="2"/>'
    '<table:table-row>' + cell(bullets("Item in the first cell")) + cell(bullets("Numbered in the second cell", style="L1")) +
    '</table:table-row><table:table-row>' + cell(para("Plain cell")) + cell(para("Another plain cell")) +
    '</table:table-row></table:table>',
    para("Between the tables."),
    '<table:table table:name="T2"><table:table-column table:number-columns-repeated="2"/>'
    '<table:table-row>' + cell(para("Alpha")) + cell(para("Beta")) + '</table:table-row>'
    '<table:table-row>' + cell(para("Gamma")) + cell(para("Delta")) + '</table:table-row></table:table>',
    para("After the tables."),
])

# A table in a table's cell, between paragraphs of that cell.
NESTED = "\n".join([
    para("Before the tables."),
    '<table:table table:name="T1"><table:table-column table:number-columns-repeated="2"/>'
    '<table:table-row><table:table-cell office:value-type="string">' + para("Outer one") +
    '<table:table table:name="T2"><table:table-column table:number-columns-repeated="2"/>'
    '<table:table-row>' + cell(para("Inner A")) + cell(para("Inner B")) + '</table:table-row>'
    '<table:table-row>' + cell(para("Inner C")) + cell(para("Inner D")) + '</table:table-row></table:table>' +
    para("After inner") + '</table:table-cell>' + cell(para("Outer two")) + '</table:table-row>'
    '<table:table-row>' + cell(para("Outer three")) + cell(para("Outer four")) + '</table:table-row></table:table>',
    para("After the tables."),
])

DOCS = {"scripts": document(SCRIPTS), "table": document(TABLE), "body": document(BODY), "headers": paged(HEADERS),
        "drawings": document(DRAWINGS, DRAW_AUTO), "shapes": document(SHAPES, SHAPE_AUTO),
        "anchors": document(ANCHORS, ANCHOR_AUTO), "listcells": document(LISTCELLS),
        "nested": document(NESTED)}


def long_document(pages):
    """About 40 lines a page: headings, body paragraphs and a small table now and then."""
    words = ("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi "
             "rho sigma tau upsilon phi chi psi omega").split()
    parts = []
    for p in range(pages):
        parts.append(heading("Chapter %d" % (p + 1), 1 if p % 10 == 0 else 2))
        for k in range(6):
            text = " ".join(words[(p * 7 + k * 3 + j) % len(words)] for j in range(60))
            parts.append(para('%s <text:span text:style-name="B">%d</text:span>.' % (text, p * 10 + k)))
        if p % 5 == 4:
            rows = "".join('<table:table-row>%s</table:table-row>' % "".join(
                '<table:table-cell office:value-type="string"><text:p>r%dc%d</text:p></table:table-cell>' % (r, c)
                for c in range(3)) for r in range(4))
            parts.append('<table:table table:name="T%d"><table:table-column table:number-columns-repeated="3"/>%s</table:table>'
                         % (p, rows))
    return document("\n".join(parts))


# A profile of our own: LibreOffice instances sharing one profile refuse to start.
PROFILE = "-env:UserInstallation=file://" + os.path.join(tempfile.gettempdir(), "doc-fixtures-lo-profile")


def convert(src, outdir, fmt="doc"):
    subprocess.run(["soffice", PROFILE, "--headless", "--convert-to", fmt, "--outdir", outdir, src],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def word6(path):
    """A Word 6 FIB: wIdent 0xA5DC, lid 1049 (code page 1251), fcMin and fcMac."""
    text = "Word six text\r".encode("cp1251") + "Привет\r".encode("cp1251")
    fib = bytearray(0x300)
    struct.pack_into("<HHHH", fib, 0, 0xA5DC, 0x65, 0, 1049)
    fc_min = len(fib)
    struct.pack_into("<II", fib, 24, fc_min, fc_min + len(text) - 1)
    stream = bytes(fib) + text + b"\0" * 256
    write_tree(path, [("WordDocument", stream)])


def inline_data(src, path):
    """src's streams with a Data stream of one PICF (1 x 0.5 in at 100 %) followed by a
    picture-store entry and its PNG record."""
    blip = b"\0" * 16 + b"\xff" + PICTURE
    blip_rec = struct.pack("<HHI", 0x6E00, 0xF01E, len(blip)) + blip
    fbse = struct.pack("<BB16sHIIIBBBB", 6, 6, b"\0" * 16, 0xFF, len(blip_rec), 1, 0xFFFFFFFF, 0, 0, 0, 0)
    body = struct.pack("<HHI", 0x0022, 0xF007, len(fbse) + len(blip_rec)) + fbse + blip_rec
    picf = bytearray(68)
    struct.pack_into("<IHH", picf, 0, 68 + len(body), 68, 100)
    struct.pack_into("<hhHH", picf, 28, 1440, 720, 1000, 1000)
    ole = olefile.OleFileIO(src)
    streams = [(name, ole.openstream(name).read()) for name in ("WordDocument", "1Table")]
    ole.close()
    # The picture's shape (a picture frame) comes first; its picture number 1 names the
    # entry that follows it, not the first picture of the table stream's store.
    fsp = struct.pack("<HHIII", 0x04B2, 0xF00A, 8, 2049, 0xA00)
    opt = struct.pack("<HHIHI", 0x0013, 0xF00B, 6, 0x4104, 1)
    shape = struct.pack("<HHI", 0x000F, 0xF004, len(fsp) + len(opt)) + fsp + opt
    write_tree(path, streams + [("Data", bytes(picf) + shape + body)])


def goldens(name, doc):
    with open(os.path.join(OUT, name + ".antiword.txt"), "wb") as f:
        # antiword refuses documents whose text stream is very short: the golden stays empty.
        f.write(subprocess.run(["antiword", "-w", "0", doc], capture_output=True).stdout)
    with open(os.path.join(OUT, name + ".cat.txt"), "wb") as f:
        f.write(subprocess.run(["soffice", PROFILE, "--headless", "--cat", doc], check=True, capture_output=True).stdout)
    ole = olefile.OleFileIO(doc)
    wd = ole.openstream("WordDocument").read()
    flags = struct.unpack_from("<H", wd, 10)[0]
    table = "1Table" if flags & 0x200 else "0Table"
    ccp_text = struct.unpack_from("<i", wd, 76)[0]
    streams = sorted("/".join(e) for e in ole.listdir())
    with open(os.path.join(OUT, name + ".fib.txt"), "w") as f:
        f.write("ccpText\t%d\ntable\t%s\nstreams\t%s\n" % (ccp_text, table, " ".join(streams)))
    ole.close()


def html_facts(name, doc, tmp):
    """What the checks compare with LibreOffice's HTML export: heading texts, link
    targets, bold, italic and underlined words, list items with their nesting depth
    and the table cells with their spans."""
    import html5lib
    convert(doc, tmp, "html")
    with open(os.path.join(tmp, name + ".html"), "rb") as f:
        tree = html5lib.parse(f.read(), namespaceHTMLElements=False)
    lines = []

    def text(e):
        return " ".join("".join(e.itertext()).split())

    def styled(e, tags):
        while e is not None:
            if e.tag in tags:
                return True
            e = parents.get(e)
        return False

    parents = {c: p for p in tree.iter() for c in p}
    for e in tree.iter():
        if e.tag in ("h1", "h2", "h3"):
            lines.append("%s\t%s" % (e.tag, text(e)))
        elif e.tag == "a" and e.get("href") and not e.get("href").startswith("#"):
            lines.append("href\t%s" % e.get("href"))
        elif e.tag == "li":
            depth, p = 0, parents.get(e)
            while p is not None:
                depth += p.tag in ("ol", "ul")
                p = parents.get(p)
            own = (e.text or "") + "".join("".join(c.itertext()) + (c.tail or "") for c in e if c.tag not in ("ol", "ul"))
            lines.append("li\t%d\t%s" % (depth, " ".join(own.split())))
        elif e.tag == "tr":
            cells = [c for c in e if c.tag == "td"]
            lines.append("tr\t" + " ".join("%s/%s/%s" % (text(c), c.get("colspan", "1"), c.get("rowspan", "1"))
                                            for c in cells))
    for kind, tags in (("bold", ("b", "strong")), ("italic", ("i", "em")), ("underline", ("u",))):
        words = set()
        for e in tree.iter():
            # Link texts are underlined by the export's link style; links are compared by target.
            if e.tag in tags and not styled(e, ("a",)):
                own = (e.text or "") + "".join(("" if c.tag == "a" else "".join(c.itertext())) + (c.tail or "") for c in e)
                words.update(w.strip(".,") for w in own.split())
        for w in sorted(words):
            lines.append("%s\t%s" % (kind, w))
    with open(os.path.join(OUT, name + ".html.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def source_lists(name, text):
    styles = sorted(set(re.findall(r'style:display-name="([^"]+)"', text)) | {"Code"})
    fonts = sorted(set(re.findall(r'<style:font-face style:name="([^"]+)"', text)))
    with open(os.path.join(OUT, name + ".styles.txt"), "w") as f:
        f.write("\n".join(styles) + "\n")
    with open(os.path.join(OUT, name + ".fonts.txt"), "w") as f:
        f.write("\n".join(fonts) + "\n")


def main(names):
    os.makedirs(os.path.join(OUT, "src"), exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="doc-fixtures-")
    try:
        for name, text in DOCS.items():
            if names and name not in names:
                continue
            src = os.path.join(OUT, "src", name + ".fodt")
            with open(src, "w", encoding="utf-8") as f:
                f.write(text)
            convert(src, OUT)
            goldens(name, os.path.join(OUT, name + ".doc"))
            source_lists(name, text)
            html_facts(name, os.path.join(OUT, name + ".doc"), tmp)
        if not names or "drawings" in names:
            with open(os.path.join(OUT, "src", "picture.png"), "wb") as f:
                f.write(PICTURE)
        if names:
            return
        shutil.copy(os.path.join(OUT, "scripts.doc"), os.path.join(OUT, "encrypted.doc"))
        ole = olefile.OleFileIO(os.path.join(OUT, "encrypted.doc"), write_mode=True)
        wd = bytearray(ole.openstream("WordDocument").read())
        wd[11] |= 0x01  # fEncrypted is bit 8 of the flags word at 10
        ole.write_stream("WordDocument", bytes(wd))
        ole.close()
        word6(os.path.join(OUT, "word6.doc"))
        inline_data(os.path.join(OUT, "drawings.doc"), os.path.join(OUT, "inline.doc"))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--long":
        # tools/golden/doc_fixtures.py --long PAGES: the long document for the speed check,
        # written to the current folder as long.fodt and converted to long.doc.
        with open("long.fodt", "w", encoding="utf-8") as f:
            f.write(long_document(int(sys.argv[2])))
        convert("long.fodt", ".")
    else:
        # Names of documents limit the run to them.
        main(sys.argv[1:])
