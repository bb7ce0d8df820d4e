#!/usr/bin/python3
"""Writes small files that make a reader do far more than their size says, by
reference rather than by compression alone:

  spine.epub     1 KB: one 50 KB chapter named 2,000 times by the spine
  slides.pptx    15 KB: one slide of 40 shapes listed 5,000 times
  ratio990.docx  0.26 MB: a 250 MB document.xml at about 990:1, just under the
                 zip reader's ratio rule
  entities.svg   a 100 KB internal entity named 20,000 times in a text element
  cdata.epub     a chapter whose CDATA section would end a comment in a browser
                 and carry an event handler after it

    tools/gen/hostile_amplification.py DIR     the files above, into DIR
    tools/gen/hostile_amplification.py         the fuzz seeds only

The tests (tests/hostile/amplification_test.cpp, tests/render/images_test.cpp)
make their own forms of the same files. The seeds (fuzz/corpus/<target>/) are
the same shapes cut down to what a replay reads quickly.
"""
import io
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zip_bombs import MIB, ROOT, block, write_seed  # noqa: E402

CORPUS = os.path.join(ROOT, "fuzz", "corpus")

CONTAINER = ('<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">'
             '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>'
             '</rootfiles></container>')


def epub(chapter, spine_count):
    opf = ('<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0">'
           '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Repeated</dc:title></metadata>'
           '<manifest><item id="c1" href="ch1.xhtml" media-type="application/xhtml+xml"/></manifest><spine>'
           + '<itemref idref="c1"/>' * spine_count + '</spine></package>')
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
        z.writestr("META-INF/container.xml", CONTAINER)
        z.writestr("OEBPS/content.opf", opf)
        z.writestr("OEBPS/ch1.xhtml", chapter)
    return buf.getvalue()


def spine_epub(chapter_kb, count):
    text = ("<p>" + "word " * 19 + "</p>\n") * (chapter_kb * 1024 // 104)
    return epub('<html xmlns="http://www.w3.org/1999/xhtml"><body>' + text + "</body></html>", count)


def cdata_epub():
    return epub('<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml"><body>'
                '<p>Before <![CDATA[</p><img src=x onerror=alert(1)>]]> after</p>'
                '<p><!-- a --!><img src=x onerror=alert(2)> --></p>'
                '<p><?pi ><img src=x onerror=alert(3)>?></p></body></html>', 1)


def pptx(count):
    P = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
         'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
         'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')
    shapes = "".join(
        '<p:sp><p:nvSpPr><p:cNvPr id="%d" name="T%d"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>'
        '<a:off x="%d" y="%d"/><a:ext cx="3000000" cy="400000"/></a:xfrm><a:prstGeom prst="rect"/></p:spPr>'
        '<p:txBody><a:bodyPr/><a:p><a:r><a:rPr lang="en-US" sz="1800"/><a:t>Shape %d of the one slide, listed '
        'again and again</a:t></a:r></a:p></p:txBody></p:sp>' % (i + 2, i, 100000 * (i % 30), 150000 * (i % 40), i)
        for i in range(40))
    slide = ('<p:sld %s><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/>'
             '</p:nvGrpSpPr><p:grpSpPr/>%s</p:spTree></p:cSld></p:sld>' % (P, shapes))
    pres = ('<p:presentation %s><p:sldMasterIdLst/><p:sldIdLst>%s</p:sldIdLst>'
            '<p:sldSz cx="9144000" cy="6858000"/></p:presentation>'
            % (P, "".join('<p:sldId id="%d" r:id="rId2"/>' % (256 + i) for i in range(count))))
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml",
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("ppt/presentation.xml", pres)
        z.writestr("ppt/_rels/presentation.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/slide" Target="slides/slide1.xml"/></Relationships>')
        z.writestr("ppt/slides/slide1.xml", slide)
    return buf.getvalue()


def ratio_docx(blocks, noise=14):
    """A document whose one run is `blocks` MiB of "a" (zip_bombs.block) with
    `noise` letters a block: 14 packs at about 990:1."""
    W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", '<Types><Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("_rels/.rels", '<Relationships><Relationship Id="rId1" Type="officeDocument" '
                                  'Target="word/document.xml"/></Relationships>')
        with z.open("word/document.xml", "w", force_zip64=False) as f:
            f.write(('<w:document %s><w:body><w:p><w:r><w:t>' % W).encode())
            chunk = block(noise)
            for _ in range(blocks):
                f.write(chunk)
            f.write(b"</w:t></w:r></w:p></w:body></w:document>")
    return buf.getvalue()


def entities_svg(value_kb, count, element="text"):
    value = "x" * (value_kb * 1024)
    return ('<?xml version="1.0"?>\n<!DOCTYPE svg [<!ENTITY big "%s">]>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><%s x="0" y="20">%s</%s></svg>\n'
            % (value, element, "&big;" * count, element)).encode()


def full(folder):
    os.makedirs(folder, exist_ok=True)
    files = {"spine.epub": spine_epub(50, 2000), "slides.pptx": pptx(5000), "ratio990.docx": ratio_docx(240),
             "entities.svg": entities_svg(100, 20000), "cdata.epub": cdata_epub()}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        print(name, len(data))


def seeds():
    # The book target reads a flag byte first. The deck target builds its own
    # presentation part, so a deck's list of slides has no seed.
    write_seed("epub", "cdata", b"\0" + cdata_epub(), CORPUS)
    write_seed("epub", "spine-repeats", b"\0" + spine_epub(4, 300), CORPUS)
    # 66 MiB at about 990:1: past the part bound, under the ratio rule.
    data = ratio_docx(66)
    assert 66 * MIB / len(data) < 1000
    write_seed("zippackage", "part-under-ratio", data, CORPUS)
    # The target loads its input as a page, whose text past the budget would be
    # laid out whole (seconds under the sanitizers): the references sit in a
    # description, which is parsed but not drawn.
    write_seed("svgelements", "entity-repeats", entities_svg(4, 400, "desc"), CORPUS)


if __name__ == "__main__":
    if len(sys.argv) == 2:
        full(sys.argv[1])
    elif len(sys.argv) == 1:
        seeds()
    else:
        sys.exit(__doc__)
