#!/usr/bin/python3
"""Writes the word-processing fixtures of tests/fixtures/wordformats/:
- formats.fodt, paragraphs of each kind of spacing, indents, borders, shading, tab
  stops and alignment, runs with each character property, lists of each number
  format and a bulleted list; LibreOffice saves it as formats.docx, formats.doc and
  formats.rtf, which the tests read side by side;
- notes.fodt, a footnote, an endnote, web links (one with an unsafe scheme), a
  comment, a line break and a tab, a list before a table, a date field and a
  bookmark inside a link; saved as notes.docx;
- faults.fodt, what the three readers once wrote differently or lost: a comment on
  a run, a link into a page (a fragment), a shaded spaced paragraph before a table
  with cell borders, shading, a line break and a bold heading style whose text
  turns bold off, lists nested three deep with "a)" and "i." levels, a numbered
  list without indent and one that goes on after a paragraph ("4."); text from
  the Apache License 2.0 in /usr/share/common-licenses; saved as faults.docx,
  faults.doc and faults.rtf;
- structure.html, what the DOCX and RTF readers must write alike: headings, text
  in the document's default font and size, a bulleted list with hanging indents on
  two levels and a table of spaced paragraphs; text from the GNU GPL 3 in
  /usr/share/common-licenses; made DOCX by pandoc and saved by LibreOffice as
  structure.docx, structure.doc and structure.rtf.

    tools/gen/word_formats.py
"""
import os
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "wordformats")

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"')

# Paragraph styles: name, properties, text (the text names what the test looks for).
PARAS = [
    ("PSpace", 'fo:margin-top="6pt" fo:margin-bottom="12pt"', "Spacing before and after"),
    ("PExact", 'fo:line-height="18pt"', "Exact line height"),
    ("PDouble", 'fo:line-height="200%"', "Double line spacing"),
    ("POneHalf", 'fo:line-height="150%"', "One and a half line spacing"),
    ("PAtLeast", 'style:line-height-at-least="20pt"', "At least line height"),
    ("PIndent", 'fo:margin-left="1in" fo:margin-right="0.5in"', "Left and right indents"),
    ("PFirst", 'fo:text-indent="0.5in"', "First line indent"),
    ("PHanging", 'fo:margin-left="0.5in" fo:text-indent="-0.25in"', "Hanging indent"),
    ("PBox", 'fo:border="0.5pt solid #ff0000" fo:padding="4pt"', "Boxed paragraph"),
    ("PBottom", 'fo:border-bottom="1pt solid #0000ff" fo:padding-bottom="2pt"', "Bottom border"),
    ("PShade", 'fo:background-color="#ffff00"', "Shaded paragraph"),
    ("PCenter", 'fo:text-align="center"', "Centred paragraph"),
    ("PRight", 'fo:text-align="end"', "Right aligned paragraph"),
    ("PJustify", 'fo:text-align="justify"', "Justified paragraph"),
]
TABS = ('<style:tab-stops><style:tab-stop style:position="1in"/>'
        '<style:tab-stop style:position="3in" style:type="center"/>'
        '<style:tab-stop style:position="5in" style:type="right"/></style:tab-stops>')

# Text styles: name, properties, text.
RUNS = [
    ("TBold", 'fo:font-weight="bold"', "boldrun"),
    ("TItalic", 'fo:font-style="italic"', "italicrun"),
    ("TUnder", 'style:text-underline-style="solid" style:text-underline-width="auto" '
               'style:text-underline-color="font-color"', "underlinedrun"),
    ("TDouble", 'style:text-underline-style="solid" style:text-underline-type="double" '
                'style:text-underline-width="auto" style:text-underline-color="font-color"', "doubleunderrun"),
    ("TStrike", 'style:text-line-through-style="solid" style:text-line-through-type="single"', "struckrun"),
    ("TCaps", 'fo:text-transform="uppercase"', "capsrun"),
    ("TSmall", 'fo:font-variant="small-caps"', "smallcapsrun"),
    ("TColor", 'fo:color="#ff0000"', "redrun"),
    ("TBack", 'fo:background-color="#00ff00"', "greenbackrun"),
    ("TSize", 'fo:font-size="14pt"', "bigrun"),
    ("TFont", 'style:font-name="Liberation Mono"', "monorun"),
    ("TSuper", 'style:text-position="super 58%"', "superrun"),
    ("TSub", 'style:text-position="sub 58%"', "subrun"),
    ("TSpaced", 'fo:letter-spacing="2pt"', "spacedrun"),
    ("TShadow", 'fo:text-shadow="1pt 1pt"', "shadowrun"),
    ("TEmboss", 'style:font-relief="embossed"', "embossrun"),
    ("TEngrave", 'style:font-relief="engraved"', "engravedrun"),
]

# Lists: style name, level styles, items (level, text).
LISTS = [
    ("LDecimal", '<text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/>',
     [(1, "decimal one"), (1, "decimal two")]),
    ("LLetter", '<text:list-level-style-number text:level="1" style:num-format="a" style:num-suffix=")"/>',
     [(1, "letter one"), (1, "letter two")]),
    ("LUpperLetter", '<text:list-level-style-number text:level="1" style:num-format="A" style:num-suffix="."/>',
     [(1, "upper letter one")]),
    ("LRoman", '<text:list-level-style-number text:level="1" style:num-format="I" style:num-suffix="."/>',
     [(1, "upper roman one"), (1, "upper roman two")]),
    ("LLowerRoman", '<text:list-level-style-number text:level="1" style:num-format="i" style:num-suffix="."/>',
     [(1, "lower roman one")]),
    ("LNested", '<text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/>'
                '<text:list-level-style-number text:level="2" style:num-format="1" style:num-suffix="." '
                'text:display-levels="2"/>',
     [(1, "outer item"), (2, "inner item"), (2, "second inner item"), (1, "second outer item")]),
    ("LBullet", '<text:list-level-style-bullet text:level="1" text:bullet-char="\u2022"/>'
                '<text:list-level-style-bullet text:level="2" text:bullet-char="\u25e6"/>',
     [(1, "bullet one"), (2, "inner bullet"), (1, "bullet two")]),
]


def fodt():
    styles = []
    for name, props, _ in PARAS:
        styles.append('<style:style style:name="%s" style:family="paragraph"><style:paragraph-properties %s/>'
                      '</style:style>' % (name, props))
    styles.append('<style:style style:name="PTabs" style:family="paragraph"><style:paragraph-properties>%s'
                  '</style:paragraph-properties></style:style>' % TABS)
    for name, props, _ in RUNS:
        styles.append('<style:style style:name="%s" style:family="text"><style:text-properties %s/></style:style>'
                      % (name, props))
    for name, levels, _ in LISTS:
        styles.append('<text:list-style style:name="%s">%s</text:list-style>' % (name, levels))
    body = []
    for name, _, text in PARAS:
        body.append('<text:p text:style-name="%s">%s</text:p>' % (name, text))
    body.append('<text:p text:style-name="PTabs">Tabbed<text:tab/>left<text:tab/>centre<text:tab/>right</text:p>')
    body.append('<text:p>Runs: %s</text:p>' % ' '.join(
        '<text:span text:style-name="%s">%s</text:span>' % (name, text) for name, _, text in RUNS))
    for name, _, items in LISTS:
        body.append('<text:p>Before %s</text:p>' % name)
        xml = '<text:list text:style-name="%s">' % name
        open_inner = False
        for i, (level, text) in enumerate(items):
            nxt = items[i + 1][0] if i + 1 < len(items) else 1
            if level == 1:
                xml += '<text:list-item><text:p>%s</text:p>' % text
                if nxt == 1:
                    xml += '</text:list-item>'
            else:
                if not open_inner:
                    xml += '<text:list>'
                    open_inner = True
                xml += '<text:list-item><text:p>%s</text:p></text:list-item>' % text
                if nxt == 1:
                    xml += '</text:list></text:list-item>'
                    open_inner = False
        body.append(xml + '</text:list>')
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document %s office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">'
            '<office:font-face-decls><style:font-face style:name="Liberation Mono" svg:font-family="\'Liberation Mono\'"/>'
            '<style:font-face style:name="Liberation Serif" svg:font-family="\'Liberation Serif\'"/>'
            '</office:font-face-decls>'
            '<office:styles><style:default-style style:family="paragraph"><style:paragraph-properties '
            'fo:margin-top="0in" fo:margin-bottom="0in"/><style:text-properties style:font-name="Liberation Serif" '
            'fo:font-size="12pt"/></style:default-style></office:styles>'
            '<office:automatic-styles>%s</office:automatic-styles>'
            '<office:body><office:text>%s</office:text></office:body></office:document>'
            % (NS, ''.join(styles), ''.join(body)))


NOTES = """<office:automatic-styles><text:list-style style:name="L1"><text:list-level-style-bullet text:level="1"
 text:bullet-char="•"/></text:list-style></office:automatic-styles><office:body><office:text>
<text:p>Body with a note<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation>
<text:note-body><text:p>The footnote text.</text:p></text:note-body></text:note> and an end note<text:note text:id="n2"
 text:note-class="endnote"><text:note-citation>i</text:note-citation><text:note-body><text:p>The endnote text.</text:p>
</text:note-body></text:note>.</text:p>
<text:p>Visit <text:a xlink:type="simple" xlink:href="https://example.org/page">the site</text:a> or <text:a
 xlink:type="simple" xlink:href="javascript:alert(1)">bad link</text:a>.</text:p>
<text:p>Commented <office:annotation><dc:creator>Ann</dc:creator><text:p>A remark on this.</text:p></office:annotation>word
 here.</text:p>
<text:p>Line one<text:line-break/>Line two<text:tab/>after tab</text:p>
<text:list text:style-name="L1"><text:list-item><text:p>item one</text:p></text:list-item><text:list-item><text:p>item
 two</text:p></text:list-item></text:list>
<table:table table:name="T1"><table:table-column table:number-columns-repeated="2"/><table:table-row><table:table-cell>
<text:p>cell a</text:p></table:table-cell><table:table-cell><text:p>cell b</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>Date: <text:date text:date-value="2026-12-15">12/15/26</text:date></text:p>
<text:p>See <text:a xlink:type="simple" xlink:href="#target"><text:bookmark text:name="inside"/>the target</text:a>.</text:p>
<text:p><text:bookmark text:name="target"/>Target paragraph.</text:p>
</office:text></office:body>"""


def notes_fodt():
    return ('<?xml version="1.0" encoding="UTF-8"?><office:document %s '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.3" '
            'office:mimetype="application/vnd.oasis.opendocument.text">%s</office:document>' % (NS, NOTES))


FAULTS = """<office:styles><style:default-style style:family="paragraph"><style:paragraph-properties
 fo:margin-top="0in" fo:margin-bottom="0in"/><style:text-properties style:font-name="Liberation Serif"
 fo:font-size="12pt"/></style:default-style>
<style:style style:name="Standard" style:family="paragraph" style:class="text"/>
<style:style style:name="CellHead" style:family="paragraph" style:parent-style-name="Standard">
 <style:text-properties fo:font-weight="bold"/></style:style></office:styles>
<office:automatic-styles>
<style:style style:name="PShade" style:family="paragraph" style:parent-style-name="Standard">
 <style:paragraph-properties fo:margin-top="0.25in" fo:margin-bottom="0.25in" fo:background-color="#ffcc00"/>
</style:style>
<style:style style:name="TNormal" style:family="text"><style:text-properties fo:font-weight="normal"/></style:style>
<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="6in" table:align="left"/>
</style:style>
<style:style style:name="TblA" style:family="table-column"><style:table-column-properties style:column-width="3in"/>
</style:style>
<style:style style:name="CBox" style:family="table-cell"><style:table-cell-properties fo:padding="0.04in"
 fo:border="0.5pt solid #000000"/></style:style>
<style:style style:name="CShade" style:family="table-cell"><style:table-cell-properties fo:padding="0.04in"
 fo:border-bottom="1.5pt solid #ff0000" fo:border-left="none" fo:border-right="none" fo:border-top="none"
 fo:background-color="#ccffcc"/></style:style>
<text:list-style style:name="LNest">
 <text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix=".">
  <style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment
   text:label-followed-by="listtab" fo:text-indent="-0.25in" fo:margin-left="0.5in"/></style:list-level-properties>
 </text:list-level-style-number>
 <text:list-level-style-number text:level="2" style:num-format="a" style:num-suffix=")">
  <style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment
   text:label-followed-by="listtab" fo:text-indent="-0.25in" fo:margin-left="1in"/></style:list-level-properties>
 </text:list-level-style-number>
 <text:list-level-style-number text:level="3" style:num-format="i" style:num-suffix=".">
  <style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment
   text:label-followed-by="listtab" fo:text-indent="-0.25in" fo:margin-left="1.5in"/></style:list-level-properties>
 </text:list-level-style-number>
</text:list-style>
<text:list-style style:name="LZero">
 <text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix=".">
  <style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment
   text:label-followed-by="space" fo:text-indent="0in" fo:margin-left="0in"/></style:list-level-properties>
 </text:list-level-style-number>
</text:list-style>
<text:list-style style:name="LBul">
 <text:list-level-style-bullet text:level="1" text:bullet-char="•">
  <style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment
   text:label-followed-by="listtab" fo:text-indent="-0.25in" fo:margin-left="0.5in"/></style:list-level-properties>
 </text:list-level-style-bullet>
</text:list-style>
</office:automatic-styles>
<office:body><office:text>
<text:p>Apache License, Version 2.0: terms and conditions for use, reproduction, and distribution.</text:p>
<text:p>The <office:annotation office:name="c1"><dc:creator>Ann</dc:creator><text:p>Defined in section one.</text:p>
</office:annotation>Licensor<office:annotation-end office:name="c1"/> shall mean the copyright owner.</text:p>
<text:p>See <text:a xlink:type="simple" xlink:href="https://www.debian.org/security/2025/dsa-5858.html#CVE-2025-1">the
 advisory</text:a> for the details.</text:p>
<text:p text:style-name="PShade">Submission of Contributions precedes this table.</text:p>
<table:table table:name="T1" table:style-name="Tbl"><table:table-column table:style-name="TblA"
 table:number-columns-repeated="2"/>
<table:table-row><table:table-cell table:style-name="CBox"><text:p text:style-name="CellHead">Grant of
 <text:span text:style-name="TNormal">Copyright</text:span> License</text:p></table:table-cell>
<table:table-cell table:style-name="CShade"><text:p>Grant of Patent License</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="CBox"><text:p>Redistribution<text:line-break/>in any
 medium</text:p></table:table-cell><table:table-cell table:style-name="CBox"><text:p>Trademarks</text:p>
</table:table-cell></table:table-row></table:table>
<text:list text:style-name="LNest">
<text:list-item><text:p>Definitions of the terms used.</text:p>
 <text:list><text:list-item><text:p>License shall mean the terms.</text:p>
  <text:list><text:list-item><text:p>Licensor shall mean the owner.</text:p></text:list-item>
  <text:list-item><text:p>Legal Entity shall mean the union.</text:p></text:list-item></text:list></text:list-item>
 <text:list-item><text:p>You shall mean an individual.</text:p></text:list-item></text:list></text:list-item>
<text:list-item><text:p>Grant of Copyright License.</text:p></text:list-item>
<text:list-item><text:p>Grant of Patent License.</text:p></text:list-item>
</text:list>
<text:p>Each Contributor hereby grants to You a license.</text:p>
<text:list text:style-name="LNest" text:continue-numbering="true">
<text:list-item><text:p>Redistribution of the Work.</text:p></text:list-item>
</text:list>
<text:list text:style-name="LZero">
<text:list-item><text:p>Submission of Contributions.</text:p></text:list-item>
<text:list-item><text:p>Trademarks of the Licensor.</text:p></text:list-item>
</text:list>
<text:list text:style-name="LBul">
<text:list-item><text:p>Disclaimer of Warranty.</text:p></text:list-item>
<text:list-item><text:p>Limitation of Liability.</text:p></text:list-item>
</text:list>
<text:p>END OF TERMS AND CONDITIONS</text:p>
</office:text></office:body>"""


def faults_fodt():
    return ('<?xml version="1.0" encoding="UTF-8"?><office:document %s '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.3" '
            'office:mimetype="application/vnd.oasis.opendocument.text">%s</office:document>' % (NS, FAULTS))


STRUCTURE = """<!DOCTYPE html><html><head><title>GPL 3</title></head><body>
<h1>GNU General Public License</h1>
<p>Everyone is permitted to copy and distribute verbatim copies of this license document.</p>
<h2>Preamble</h2>
<ul><li>The licenses for most software are designed to take away your freedom.
<ul><li>You can apply it to your programs, too.</li></ul></li>
<li>When we speak of free software, we are referring to freedom.</li></ul>
<table><tr><th>Terms and conditions</th><th>Definitions of the terms</th></tr>
<tr><td>Program</td><td>Any copyrightable work licensed under this License.</td></tr></table>
<p>The precise terms and conditions for copying, distribution and modification follow.</p>
</body></html>
"""


def structure_docx(tmp):
    """structure.html made DOCX by pandoc, as tools/gen/word_crossformat.py makes its documents."""
    src = os.path.join(OUT, "structure.html")
    with open(src, "w", encoding="utf-8") as f:
        f.write(STRUCTURE)
    os.makedirs(os.path.join(tmp, "src"), exist_ok=True)
    made = os.path.join(tmp, "src", "structure.docx")
    subprocess.run(["pandoc", "-f", "html", "-t", "docx", "-o", made, src], check=True)
    return made


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, text, formats in (("formats", fodt(), ("docx", "doc", "rtf")), ("notes", notes_fodt(), ("docx",)),
                                    ("faults", faults_fodt(), ("docx", "doc", "rtf")),
                                    ("structure", None, ("docx", "doc", "rtf"))):
            if text is None:
                src = structure_docx(tmp)
            else:
                src = os.path.join(OUT, name + ".fodt")
                with open(src, "w", encoding="utf-8") as f:
                    f.write(text)
            for fmt in formats:
                subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://%s/lo" % tmp, "--convert-to",
                                fmt, "--outdir", OUT, src], check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
