#!/usr/bin/python3
"""Writes the DOCX reader's fixtures under tests/fixtures/docx/ and their golden
values (golden.tsv: file, key, value; "\\n" stands for a line break).

- plain.fodt, sections.fodt (flat ODF sources, kept) become plain.docx and
  sections.docx through `soffice --headless --convert-to docx`.
- marks.docx is written part by part: tracked insertions and deletions, smart tags,
  proofing marks, field instructions, a table, text with "<" and "&", a comment.
- font.docx embeds a subset of DejaVu Sans obfuscated with a font key, as the
  package format prescribes, beside a font that does not read.

Golden values come from python3-docx (core properties, paragraphs, sections) and
xmlstarlet (core.xml), and from fontTools for the embedded font.

    tools/golden/docx_fixtures.py [styled]     (styled: only the python3-docx fixture)
"""
import io
import os
import shutil
import sys
import subprocess
import tempfile
import uuid
import zipfile

import docx
from fontTools import subset
from fontTools.ttLib import TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "docx")

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

FODT_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
"""

PLAIN_FODT = FODT_HEAD + """ <office:meta>
  <dc:title>Notes on "quotes" &amp; tags</dc:title>
  <meta:initial-creator>Ada Lovelace</meta:initial-creator>
  <dc:creator>Ada Lovelace</dc:creator>
  <meta:keyword>engines</meta:keyword>
  <meta:keyword>notes</meta:keyword>
 </office:meta>
 <office:body><office:text>
  <text:p>The analytical engine weaves algebraic patterns.</text:p>
  <text:p>Comparisons such as a&lt;b and b&gt;c stay as written, and so does &amp;amp;.</text:p>
  <text:p>A third paragraph with   several spaces and Ünïcödé letters: Ωμέγα.</text:p>
  <text:p/>
  <text:p>The last paragraph ends here.</text:p>
 </office:text></office:body>
</office:document>
"""

SECTIONS_FODT = FODT_HEAD + """ <office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph" style:master-page-name="Wide"/>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
   fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/></style:page-layout>
  <style:page-layout style:name="pm2"><style:page-layout-properties fo:page-width="29.7cm" fo:page-height="21cm"
   style:print-orientation="landscape" fo:margin-top="1cm" fo:margin-bottom="1cm" fo:margin-left="1cm"
   fo:margin-right="1cm"/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1"/>
  <style:master-page style:name="Wide" style:page-layout-name="pm2"/>
 </office:master-styles>
 <office:body><office:text>
  <text:p>First section, first paragraph.</text:p>
  <text:p>First section, second paragraph.</text:p>
  <text:p text:style-name="P1">Second section on a landscape page.</text:p>
  <text:p>Second section, more text.</text:p>
 </office:text></office:body>
</office:document>
"""

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Default Extension="odttf" ContentType="application/vnd.openxmlformats-officedocument.obfuscatedFont"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>"""

PACKAGE_RELS = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="{REL}/officeDocument" Target="word/document.xml"/>
</Relationships>"""

MARKS_PACKAGE_RELS = PACKAGE_RELS.replace("</Relationships>", """<Relationship Id="rId2" \
Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" \
Target="docProps/core.xml"/></Relationships>""")
MARKS_CONTENT_TYPES = CONTENT_TYPES.replace("</Types>", """<Override PartName="/docProps/core.xml" \
ContentType="application/vnd.openxmlformats-package.core-properties+xml"/></Types>""")

MARKS_DOCUMENT = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document {W} {R}><w:body>
<w:p><w:r><w:t>Kept </w:t></w:r><w:ins w:id="1" w:author="A"><w:r><w:t>inserted</w:t></w:r></w:ins><w:del w:id="2" w:author="A"><w:r><w:delText>deleted</w:delText></w:r></w:del><w:r><w:t xml:space="preserve"> words.</w:t></w:r></w:p>
<w:p><w:proofErr w:type="spellStart"/><w:r><w:t>Mispelt</w:t></w:r><w:proofErr w:type="spellEnd"/><w:r><w:t xml:space="preserve"> and </w:t></w:r><w:smartTag w:uri="urn:x" w:element="place"><w:r><w:t>Paris</w:t></w:r></w:smartTag><w:r><w:t xml:space="preserve"> </w:t></w:r><w:commentRangeStart w:id="0"/><w:r><w:t>a&lt;b &amp;amp; c</w:t></w:r><w:commentRangeEnd w:id="0"/></w:p>
<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>
<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell one</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>cell two</w:t></w:r></w:p></w:tc></w:tr></w:tbl>
<w:p/>
<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr>
</w:body></w:document>"""

MARKS_COMMENTS = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:comments {W}><w:comment w:id="0" w:author="B"><w:p><w:r><w:t>A remark.</w:t></w:r></w:p></w:comment></w:comments>"""

MARKS_CORE = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"
 xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<dc:title>Marks &amp; tags</dc:title><dc:creator>B. Writer</dc:creator><cp:keywords>review, marks</cp:keywords>
<cp:lastModifiedBy>C. Editor</cp:lastModifiedBy>
<dcterms:created xsi:type="dcterms:W3CDTF">2021-03-04T05:06:07Z</dcterms:created>
<dcterms:modified xsi:type="dcterms:W3CDTF">not a date</dcterms:modified>
</cp:coreProperties>"""

FONT_DOCUMENT = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document {W}><w:body><w:p><w:r><w:rPr><w:rFonts w:ascii="Deja Q"/></w:rPr><w:t>Embedded font text.</w:t></w:r></w:p></w:body></w:document>"""


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def package(name, parts):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for part, data in parts.items():
            z.writestr(part, data)
    write(name, buf.getvalue())


def obfuscate(data, guid):
    # The key is the GUID's 16 bytes in the order their digits are written, used
    # from the last byte back over the first 32 bytes of the font.
    key = bytes.fromhex(guid.strip("{}").replace("-", ""))
    out = bytearray(data)
    for i in range(min(32, len(out))):
        out[i] ^= key[15 - i % 16]
    return bytes(out)


def font_fixture(golden):
    src = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    opts = subset.Options()
    opts.name_IDs = ["*"]
    font = TTFont(src)
    sub = subset.Subsetter(opts)
    sub.populate(text="Embedded font text. ABCabc")
    sub.subset(font)
    raw = io.BytesIO()
    font.save(raw)
    ttf = raw.getvalue()
    write("font-source.ttf", ttf)
    check = TTFont(io.BytesIO(ttf))
    golden.append(("font.docx", "glyphs", str(len(check.getGlyphOrder()))))
    golden.append(("font.docx", "cmap", " ".join("%04X" % c for c in sorted(check.getBestCmap()))))
    guid = "{" + str(uuid.UUID("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0")).upper() + "}"
    font_table = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:fonts {W} {R}>
<w:font w:name="Deja Q&apos;&quot;&lt;/style&gt;\\"><w:embedRegular r:id="rId1" w:fontKey="{guid}"/></w:font>
<w:font w:name="Broken"><w:embedRegular r:id="rId2" w:fontKey="{{not-a-guid}}"/></w:font>
<w:font w:name="Missing"><w:embedBold r:id="rId9"/></w:font>
<w:font w:name="NoEmbedding"/>
</w:fonts>"""
    font_rels = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="{REL}/font" Target="fonts/font1.odttf"/>
<Relationship Id="rId2" Type="{REL}/font" Target="fonts/font2.odttf"/>
</Relationships>"""
    package("font.docx", {
        "[Content_Types].xml": CONTENT_TYPES, "_rels/.rels": PACKAGE_RELS,
        "word/document.xml": FONT_DOCUMENT, "word/fontTable.xml": font_table,
        "word/_rels/fontTable.xml.rels": font_rels,
        "word/fonts/font1.odttf": obfuscate(ttf, guid), "word/fonts/font2.odttf": obfuscate(ttf, guid)})


def core_value(path, xpath):
    out = subprocess.run(["xmlstarlet", "sel", "-N", "dc=http://purl.org/dc/elements/1.1/",
                          "-N", "cp=http://schemas.openxmlformats.org/package/2006/metadata/core-properties",
                          "-T", "-t", "-v", xpath, path], capture_output=True, text=True)
    return out.stdout.rstrip("\n")


def metadata_goldens(name, golden):
    path = os.path.join(OUT, name)
    with zipfile.ZipFile(path) as z, tempfile.TemporaryDirectory() as tmp:
        core = os.path.join(tmp, "core.xml")
        with open(core, "wb") as f:
            f.write(z.read("docProps/core.xml"))
        props = docx.Document(path).core_properties
        for key, xpath, value in (("title", "//dc:title", props.title), ("author", "//dc:creator", props.author),
                                  ("keywords", "//cp:keywords", props.keywords)):
            # Both oracles must agree before a value becomes golden.
            assert core_value(core, xpath) == (value or ""), (name, key)
            golden.append((name, key, value or ""))


def section_goldens(name, golden):
    d = docx.Document(os.path.join(OUT, name))
    golden.append((name, "sections", str(len(d.sections))))
    first = []
    for p in d.paragraphs:
        first.append(p.text)
        if p._p.find(docx.oxml.ns.qn("w:pPr") + "/" + docx.oxml.ns.qn("w:sectPr")) is not None:
            break
    golden.append((name, "first-section", "\\n".join(first)))


def styled_fixture(golden):
    """A python3-docx document: a paragraph style, headings, bold and italic runs
    (some through a character style), a numbered list mixed with bullets at two
    levels, Symbol-font text and a Wingdings symbol, tab stops; Letter landscape
    with 1 in margins. The goldens come from python3-docx reading it back."""
    from docx.enum.section import WD_ORIENT
    from docx.enum.style import WD_STYLE_TYPE
    from docx.enum.text import WD_ALIGN_PARAGRAPH
    from docx.oxml import OxmlElement
    from docx.oxml.ns import qn
    from docx.shared import Inches, Pt
    d = docx.Document()
    sec = d.sections[0]
    sec.orientation = WD_ORIENT.LANDSCAPE
    sec.page_width, sec.page_height = Inches(11), Inches(8.5)
    for side in ("left_margin", "right_margin", "top_margin", "bottom_margin"):
        setattr(sec, side, Inches(1))
    my = d.styles.add_style("My Style", WD_STYLE_TYPE.PARAGRAPH)
    my.font.bold = True
    my.font.size = Pt(14)
    my.paragraph_format.alignment = WD_ALIGN_PARAGRAPH.CENTER
    emph = d.styles.add_style("Emph Char", WD_STYLE_TYPE.CHARACTER)
    emph.font.italic = True
    d.add_heading("First heading", 1)
    p = d.add_paragraph("Styled paragraph text", style="My Style")
    p = d.add_paragraph("Plain start ")
    p.add_run("boldword").bold = True
    p.add_run(" middle ")
    p.add_run("italicword").italic = True
    p.add_run(" and ")
    p.add_run("styledword", style="Emph Char")
    d.add_heading("Second heading", 2)
    number_id = d.styles["List Number"].element.find(qn("w:pPr") + "/" + qn("w:numPr") + "/" + qn("w:numId"))
    for text, style in (("one", "List Number"), ("two", "List Number"), ("dot", "List Bullet"),
                        ("inner", "List Number"), ("three", "List Number")):
        q = d.add_paragraph(text, style=style)
        if text == "inner":
            # A second level of the numbered list, on the paragraph itself.
            num = OxmlElement("w:numPr")
            for tag, val in (("w:ilvl", "1"), ("w:numId", number_id.get(qn("w:val")))):
                e = OxmlElement(tag)
                e.set(qn("w:val"), val)
                num.append(e)
            q._p.get_or_add_pPr().append(num)
    d.add_heading("Third heading", 3)
    p = d.add_paragraph()
    r = p.add_run("abg")
    r.font.name = "Symbol"
    sym = OxmlElement("w:sym")
    sym.set(qn("w:font"), "Wingdings")
    sym.set(qn("w:char"), "F0FC")
    p.add_run()._r.append(sym)
    p = d.add_paragraph("before\tafter")
    p.paragraph_format.tab_stops.add_tab_stop(Inches(1))
    p.paragraph_format.tab_stops.add_tab_stop(Inches(2.5))
    path = os.path.join(OUT, "styled.docx")
    d.save(path)

    back = docx.Document(path)
    for n in (1, 2, 3):
        texts = [q.text for q in back.paragraphs if q.style.name == "Heading %d" % n]
        golden.append(("styled.docx", "h%d" % n, "|".join(texts)))

    def flag(run, name):
        value = getattr(run, name)
        if value is None and run.style is not None:
            value = getattr(run.style.font, name)
        return bool(value)
    for name in ("bold", "italic"):
        words = sorted({w for q in back.paragraphs if q.style.name == "Normal" for r in q.runs if flag(r, name)
                        for w in r.text.split()})
        golden.append(("styled.docx", name, " ".join(words)))
    style = back.styles["My Style"]
    golden.append(("styled.docx", "my-style", "bold=%s size=%s align=%s" % (
        style.font.bold, style.font.size.pt, style.paragraph_format.alignment)))
    s0 = back.sections[0]
    golden.append(("styled.docx", "page", "%s %.0f %.0f %.0f %.0f" % (
        s0.orientation, s0.left_margin.pt, s0.right_margin.pt, s0.top_margin.pt, s0.bottom_margin.pt)))
    levels = []
    for q in back.paragraphs:
        num = q._p.find(qn("w:pPr") + "/" + qn("w:numPr"))
        if num is None:
            num = q.style.element.find(qn("w:pPr") + "/" + qn("w:numPr"))
        if num is not None:
            ilvl = num.find(qn("w:ilvl"))
            levels.append("%s:%s" % (q.text, ilvl.get(qn("w:val")) if ilvl is not None else "0"))
    golden.append(("styled.docx", "list-levels", " ".join(levels)))
    tabs = [str(round(t.position.twips / 15, 2)) for t in back.paragraphs[-1].paragraph_format.tab_stops]
    golden.append(("styled.docx", "tabs", " ".join(tabs)))


def main():
    os.makedirs(OUT, exist_ok=True)
    only = sys.argv[1:]
    if only == ["styled"]:
        # Only the python3-docx fixture, its goldens replacing the old ones.
        golden = []
        styled_fixture(golden)
        path = os.path.join(OUT, "golden.tsv")
        kept = [line for line in open(path, encoding="utf-8") if not line.startswith("styled.docx\t")]
        with open(path, "w", encoding="utf-8") as f:
            f.writelines(kept)
            for row in golden:
                f.write("\t".join(row) + "\n")
        return
    write("plain.fodt", PLAIN_FODT)
    write("sections.fodt", SECTIONS_FODT)
    with tempfile.TemporaryDirectory() as tmp:
        for src in ("plain.fodt", "sections.fodt"):
            subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{tmp}/profile",
                            "--convert-to", "docx", "--outdir", tmp, os.path.join(OUT, src)],
                           check=True, capture_output=True)
            shutil.copy(os.path.join(tmp, src.replace(".fodt", ".docx")), OUT)
    package("marks.docx", {
        "[Content_Types].xml": MARKS_CONTENT_TYPES, "_rels/.rels": MARKS_PACKAGE_RELS,
        "word/document.xml": MARKS_DOCUMENT, "word/comments.xml": MARKS_COMMENTS,
        "docProps/core.xml": MARKS_CORE})
    golden = []
    for name in ("plain.docx", "marks.docx"):
        metadata_goldens(name, golden)
    section_goldens("sections.docx", golden)
    styled_fixture(golden)
    font_fixture(golden)
    with open(os.path.join(OUT, "golden.tsv"), "w", encoding="utf-8") as f:
        for row in golden:
            f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
