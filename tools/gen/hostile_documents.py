#!/usr/bin/python3
"""Writes documents that try to carry script into converted HTML, one of each
format with links, under tests/fixtures/hostile/:

  links.docx   HYPERLINK fields and w:hyperlink elements (anchor and relationship)
               to script, data and unknown schemes, beside safe ones; a font name
               that would end the style element
  links.rtf    HYPERLINK fields the same, and such a font name
  html.rtf     encapsulated HTML (a mail message's body) with script, an event
               handler, a script link and markup in a CDATA section
  links.doc    links.rtf saved by LibreOffice as Word 97 (soffice --convert-to doc)
  links.md     inline, reference and automatic links and images, attribute texts
               that would end their quotes, a target hidden behind a reference
  book.epub    a chapter with script, frames, objects, a form, event handlers,
               script addresses (SVG links and animations included), a refresh and
               a base; markup in a CDATA section, a comment and a directive that
               browsers end early; a style sheet that would end the style element
  book.fb2     script and frames among the body's elements, a style sheet the same
  links.pdf    link annotations to script and to a web page, rich text with script
  deep_inline.html
               40,000 nested inline elements (<b><i> pairs, never closed) around
               a line of text: markup that makes layout quadratic in the depth
               unless the tree stays shallow

Each also holds what must stay: the text, the safe links, a picture, styles.
The tests (tests/hostile/activecontent_test.cpp, deepnesting_test.cpp) and the html5lib check
(tools/check/active_content_html5lib.py) read them. The same documents go to
the fuzz targets that read their formats whole (fuzz/seeds/<target>/hostile,
after the target's flag byte where it has one).

    tools/gen/hostile_documents.py        (needs soffice for links.doc)
"""
import base64
import io
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "hostile")

# Link targets that must not stay links, and ones that must.
HOSTILE = ["javascript:alert(1)", "JaVaScRiPt:alert(2)", "vbscript:msgbox(3)",
           "data:text/html;base64,PHNjcmlwdD5hbGVydCg0KTwvc2NyaXB0Pg==", "unknown-scheme:x"]
SAFE = ["http://example.com/ok", "https://example.com/ok", "mailto:someone@example.com", "ftp://example.com/f",
        "page.htm"]
STYLE_BREAK = "</style><script>alert(7)</script>"


def png_1x1():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\0\xff\0\0")) + chunk(b"IEND", b""))


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def xml_attr(s):
    return s.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")


def docx():
    W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" ' \
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'

    def field(target, text):
        return ('<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> '
                'HYPERLINK "%s" </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>'
                '<w:r><w:t>%s</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>'
                % (xml_attr(target), text))
    body = "".join(field(t, "field %d" % i) for i, t in enumerate(HOSTILE + SAFE))
    body += ('<w:p><w:bookmarkStart w:id="1" w:name="here"/><w:hyperlink w:anchor="here"><w:r><w:t>anchor'
             '</w:t></w:r></w:hyperlink></w:p>')
    rels = ""
    for i, t in enumerate(HOSTILE + SAFE):
        body += '<w:p><w:hyperlink r:id="rIdL%d"><w:r><w:t>relationship %d</w:t></w:r></w:hyperlink></w:p>' % (i, i)
        rels += ('<Relationship Id="rIdL%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                 'relationships/hyperlink" Target="%s" TargetMode="External"/>' % (i, xml_attr(t)))
    body += ('<w:p><w:r><w:rPr><w:rFonts w:ascii="%s" w:hAnsi="%s"/></w:rPr><w:t>Kept text</w:t></w:r></w:p>'
             % (xml_attr(STYLE_BREAK), xml_attr(STYLE_BREAK)))
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/'
                   '2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-'
                   'package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
                   'officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr("word/document.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%s</w:body></w:document>' % (W, body))
        z.writestr("word/_rels/document.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/relationships">%s</Relationships>' % rels)
    write("links.docx", buf.getvalue())


def rtf():
    def field(target, text):
        return r'{\field{\*\fldinst HYPERLINK "%s"}{\fldrslt %s}}\par ' % (target, text)
    body = "".join(field(t, "field %d" % i) for i, t in enumerate(HOSTILE + SAFE))
    text = (r"{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1 %s;}}" % STYLE_BREAK +
            r"\pard " + body + r"{\f1 Kept text}\par}")
    write("links.rtf", text)
    soffice = shutil.which("soffice")
    if not soffice:
        print("soffice not found: links.doc left as it was")
        return
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "links.rtf")
        shutil.copy(os.path.join(OUT, "links.rtf"), src)
        subprocess.run([soffice, "--headless", "-env:UserInstallation=file://" + tmp + "/profile", "--convert-to",
                        "doc", "--outdir", tmp, src], check=True, capture_output=True)
        shutil.copy(os.path.join(tmp, "links.doc"), os.path.join(OUT, "links.doc"))


def markdown():
    lines = ["# Links", "", "Kept text.", ""]
    for i, t in enumerate(HOSTILE + SAFE):
        lines += ["[inline %d](%s)" % (i, t), ""]
    lines += [
        "[entity](&#106;avascript:alert(8))", "",
        "[spaced]( java&#x09;script:alert(9))", "",
        '[titled](http://example.com/ok "x&quot; onmouseover=&quot;alert(10)")', "",
        '![x" onerror="alert(11)](pic.png "t\\" onload=\\"alert(12)")', "",
        "![script picture](javascript:alert(13))", "",
        "[by reference][r1] and [again][r2] and ![picture][r3]", "",
        "<javascript:alert(14).x> and <http://example.com/auto>", "",
        "[r1]: javascript:alert(15)",
        '[r2]: http://example.com/ok"onclick="alert(16) "title"',
        '[r3]: pic.png "a&quot; onerror=&quot;alert(17)"',
        "",
    ]
    write("links.md", "\n".join(lines))


def epub():
    chapter = """<?xml version="1.0" encoding="utf-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:xlink="http://www.w3.org/1999/xlink">
<head><meta http-equiv="refresh" content="0;url=javascript:alert(1)"/><base href="javascript:alert(2)//"/>
<style>p.kept { color: red }</style><script>alert(3)</script><link rel="stylesheet" href="style.css"/></head>
<body onload="alert(4)">
<p class="kept" onclick="alert(5)">Kept text</p>
<p><a href="javascript:alert(6)">js</a> <a href=" JAVA&#x09;SCRIPT:alert(7)">hidden js</a>
<a href="vbscript:msgbox(8)">vb</a> <a href="data:text/html,&lt;script&gt;alert(9)&lt;/script&gt;">data</a>
<a href="http://example.com/ok">ok</a> <a href="#note">note</a></p>
<iframe src="javascript:alert(10)"></iframe><object data="x.swf"><p>object text</p></object><embed src="x.swf"/>
<frameset><frame src="javascript:alert(11)"/></frameset>
<form action="javascript:alert(12)"><p><input type="text" value="field"/></p></form>
<p><img src="pic.png" onerror="alert(13)" alt="picture"/><img src="javascript:alert(14)" alt="no picture"/></p>
<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><a xlink:href="javascript:alert(15)"><text>svg link</text></a>
<set attributeName="href" to="javascript:alert(16)"/><animate attributeName="xlink:href" values="0;javascript:alert(17)"/></svg>
<div style="color: blue" onmouseover="alert(18)" id="note">styled</div>
<p>Before <![CDATA[</p><img src=x onerror=alert(19)>]]> after</p>
<p><!-- a --!><img src=x onerror=alert(20)> --><?pi ><img src=x onerror=alert(21)>?>kept after</p>
</body></html>
"""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
        z.writestr("META-INF/container.xml",
                   '<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:'
                   'container"><rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/'
                   'oebps-package+xml"/></rootfiles></container>')
        z.writestr("OEBPS/content.opf",
                   '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0">'
                   '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Hostile</dc:title></metadata>'
                   '<manifest><item id="c1" href="ch1.xhtml" media-type="application/xhtml+xml"/>'
                   '<item id="css" href="style.css" media-type="text/css"/>'
                   '<item id="pic" href="pic.png" media-type="image/png"/></manifest>'
                   '<spine><itemref idref="c1"/></spine></package>')
        z.writestr("OEBPS/ch1.xhtml", chapter)
        z.writestr("OEBPS/style.css", "p { color: green }\n" + STYLE_BREAK + "\n")
        z.writestr("OEBPS/pic.png", png_1x1())
    write("book.epub", buf.getvalue())


def fb2():
    pic = base64.b64encode(png_1x1()).decode()
    write("book.fb2", """<?xml version="1.0" encoding="utf-8"?>
<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0" xmlns:l="http://www.w3.org/1999/xlink">
<stylesheet type="text/css">p { color: green } %s</stylesheet>
<description><title-info><book-title>Hostile</book-title></title-info></description>
<body><section><title><p>Title</p></title><p>Kept text</p>
<script>alert(1)</script><SCRIPT>alert(2)</SCRIPT><iframe src="javascript:alert(3)"/>
<object data="x.swf"><p>object text</p></object><embed src="x.swf"/>
<form><p>form text</p></form><meta http-equiv="refresh" content="0;url=javascript:alert(4)"/>
<p><a l:href="javascript:alert(5)">link</a> <emphasis>styled</emphasis></p>
<image l:href="#pic"/></section></body>
<binary id="pic" content-type="image/png">%s</binary>
</FictionBook>
""" % (xml_attr(STYLE_BREAK), pic))


def html_rtf():
    """RTF encapsulating HTML, as a mail message's body does: script, an event
    handler, a script link and markup in a CDATA section among kept markup."""
    write("html.rtf", '{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p class="kept">}Kept text{\\*\\htmltag </p>}'
                      '{\\*\\htmltag <p><![CDATA[</p><img src=x onerror=alert(1)>]]></p>}'
                      '{\\*\\htmltag <script>alert(2)</script>}{\\*\\htmltag <img src="pic.png" onerror=alert(3)>'
                      '<a href="javascript:alert(4)">link</a>'
                      '<a href="http://example.com/ok">ok</a>}\\par}')
    path = os.path.join(ROOT, "fuzz", "corpus", "rtfdocument", "htmltag")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(os.path.join(OUT, "html.rtf"), "rb") as f, open(path, "wb") as seed:
        seed.write(b"\0" + f.read())


def pdf():
    def pdf_string(s):
        return "(" + s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"
    rich = ('<?xml version="1.0"?><body xmlns="http://www.w3.org/1999/xhtml"><p onclick="alert(1)">Note '
            '<a href="javascript:alert(2)">here</a></p><script>alert(3)</script></body>')
    content = ("BT /F1 14 Tf 72 720 Td (Script link) Tj ET\n"
               "BT /F1 14 Tf 72 680 Td (Safe link) Tj ET\n"
               "BT /F1 14 Tf 72 640 Td (Kept text) Tj ET\n")
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R 7 0 R 8 0 R] >>",
        "<< /Length %d >>\nstream\n%sendstream" % (len(content), content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Annot /Subtype /Link /Rect [70 715 170 735] /A << /S /URI /URI %s >> >>"
        % pdf_string("javascript:alert(4)"),
        "<< /Type /Annot /Subtype /Link /Rect [70 675 160 695] /A << /S /URI /URI (http://example.com/ok) >> >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [300 600 500 650] /Contents (Note) /RC %s >>" % pdf_string(rich),
    ]
    out = "%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (i + 1, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    write("links.pdf", out)


DEEP_PAIRS = 40000


def deep_inline(pairs):
    return "<!DOCTYPE html><body>" + "<b><i>" * pairs + "deep text</body>"


def deep_nesting():
    write("deep_inline.html", deep_inline(DEEP_PAIRS))


# Fuzz targets that read a whole document of a format: file, flag byte or None.
SEEDS = {"epub": ("book.epub", b"\0"), "fictionbook": ("book.fb2", b"\0"), "markdown": ("links.md", b"\0"),
         "rtfdocument": ("links.rtf", b"\0"), "pdfdocument": ("links.pdf", None)}


def main():
    os.makedirs(OUT, exist_ok=True)
    docx()
    rtf()
    markdown()
    epub()
    fb2()
    html_rtf()
    pdf()
    deep_nesting()
    for target, (name, flag) in SEEDS.items():
        with open(os.path.join(OUT, name), "rb") as f:
            data = f.read()
        path = os.path.join(ROOT, "fuzz", "seeds", target, "hostile")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write((flag or b"") + data)
    # The layout target reads at most 20,000 bytes: 3,000 pairs are still far past
    # the tree builder's depth limit.
    path = os.path.join(ROOT, "fuzz", "seeds", "doclayout", "deep_inline")
    with open(path, "w") as f:
        f.write(deep_inline(3000))


if __name__ == "__main__":
    main()
