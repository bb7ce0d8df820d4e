#!/usr/bin/python3
"""The RTF reader against other tools on real files.

Fixtures: a python-docx document (headings, bold, italic and coloured runs, nested
bulleted and numbered lists, a table with merged cells and borders, links, PNG and
JPEG pictures, header, footer, margins) and Debian HTML manuals, each made RTF by
LibreOffice; pandoc's own RTF of a README. For each file:
- tables, rows, cells and cell texts against pandoc -f rtf -t html (html5lib);
- the python-docx table's colspans and rowspans against the merges it made;
- link targets and picture counts against pandoc's;
- the share of unrtf --text's words found in our text (at least 98 %);
- the text-only output against the text of the HTML output (whitespace normalised);
- the @page margins against the source's margins / 15 (python-docx fixture).

    tools/check/rtf_compare.py [build]      (prints a line per check; exit 1 on a miss)

Needs pandoc, unrtf, LibreOffice Writer and python3-docx, python3-html5lib and
python3-pil for /usr/bin/python3; builds officeprobe first.
"""
import base64
import html5lib
import os
import re
import shutil
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
PROBE = os.path.join(BUILD, "bin/officeprobe")
T = tempfile.mkdtemp(prefix="rtfcmp")
FAILS = []


def run(*cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, **kw).stdout


def check(name, ok, detail=""):
    print("%s %s %s" % ("ok  " if ok else "MISS", name, detail))
    if not ok:
        FAILS.append(name)


def to_rtf(path):
    html = ["--infilter=HTML (StarWriter)"] if path.endswith(".html") else []
    run("soffice", "--headless", *html, "--convert-to", "rtf", "--outdir", T, path)
    return os.path.join(T, os.path.splitext(os.path.basename(path))[0] + ".rtf")


def docx_fixture():
    import docx
    from docx.enum.text import WD_COLOR_INDEX
    from docx.oxml import OxmlElement
    from docx.oxml.ns import qn
    from docx.shared import Inches, RGBColor
    from PIL import Image
    for fmt, ext in (("PNG", "png"), ("JPEG", "jpg")):
        Image.new("RGB", (40, 20), (200, 30, 30) if ext == "png" else (30, 30, 200)).save(
            os.path.join(T, "pic." + ext), fmt)
    d = docx.Document()
    sec = d.sections[0]
    sec.left_margin, sec.right_margin = Inches(1.5), Inches(0.75)
    sec.top_margin, sec.bottom_margin = Inches(1), Inches(0.5)
    sec.header.paragraphs[0].text = "Header text"
    sec.footer.paragraphs[0].text = "Footer text"
    d.add_heading("Report title", 1)
    p = d.add_paragraph("Plain, ")
    p.add_run("bold").bold = True
    p.add_run(", ")
    p.add_run("italic").italic = True
    p.add_run(" and ")
    r = p.add_run("red")
    r.font.color.rgb = RGBColor(0xFF, 0, 0)
    r.font.highlight_color = WD_COLOR_INDEX.YELLOW
    p.add_run(" words.")
    for text, style in (("first bullet", "List Bullet"), ("nested bullet", "List Bullet 2"),
                        ("second bullet", "List Bullet"), ("first number", "List Number"),
                        ("nested number", "List Number 2"), ("second number", "List Number")):
        d.add_paragraph(text, style=style)
    # Links: a web link and one to a bookmark.
    p = d.add_paragraph("See ")
    for target, text, anchor in (("https://example.org/a?b=1&c=2", "the site", False), ("part2", "part two", True)):
        h = OxmlElement("w:hyperlink")
        if anchor:
            h.set(qn("w:anchor"), target)
        else:
            rid = p.part.relate_to(target, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink",
                                   is_external=True)
            h.set(qn("r:id"), rid)
        run_el = OxmlElement("w:r")
        t = OxmlElement("w:t")
        t.text = text
        run_el.append(t)
        h.append(run_el)
        p._p.append(h)
    table = d.add_table(rows=4, cols=3)
    table.style = "Table Grid"
    for r in range(4):
        for c in range(3):
            table.cell(r, c).text = "r%dc%d" % (r, c)
    table.cell(0, 0).merge(table.cell(0, 1)).text = "wide"       # colspan 2
    table.cell(1, 2).merge(table.cell(3, 2)).text = "tall"       # rowspan 3
    d.add_picture(os.path.join(T, "pic.png"), width=Inches(1))
    d.add_picture(os.path.join(T, "pic.jpg"), width=Inches(1))
    d.add_paragraph("Closing paragraph with text after the pictures.")
    path = os.path.join(T, "fixture.docx")
    d.save(path)
    margins = [int(v / 635) for v in (sec.top_margin, sec.right_margin, sec.bottom_margin, sec.left_margin)]
    return to_rtf(path), margins, {"wide": (2, 1), "tall": (1, 3)}


def parse(html):
    return html5lib.parse(html, treebuilder="etree", namespaceHTMLElements=False)


def text_of(el):
    return " ".join("".join(el.itertext()).split())


def tables(doc):
    out = []
    for t in doc.iter("table"):
        rows = []
        for tr in t.iter("tr"):
            rows.append([(text_of(td), int(td.get("colspan", 1)), int(td.get("rowspan", 1)))
                         for td in tr if td.tag in ("td", "th")])
        out.append(rows)
    return out


def ours(path, *opts):
    return run(PROBE, *opts, path).decode("utf-8")


def compare(name, path, margins=None, spans=None, links=None, pictures=None):
    html = ours(path)
    doc = parse(html)
    ref = parse(run("pandoc", "-f", "rtf", "-t", "html", path).decode("utf-8"))
    a, b = tables(doc), tables(ref)
    check(name + ": tables", len(a) == len(b), "%d / pandoc %d" % (len(a), len(b)))
    for i, (ta, tb) in enumerate(zip(a, b)):
        check(name + ": table %d rows" % i, len(ta) == len(tb), "%d / %d" % (len(ta), len(tb)))
        # pandoc writes merged cells out as empty ones: only texts are compared.
        ca = [c[0] for r in ta for c in r if c[0]]
        cb = [c[0] for r in tb for c in r if c[0]]
        # pandoc keeps only the first run of some cells (a bullet before a link):
        # its text must begin ours.
        same = len(ca) == len(cb) and all(x.startswith(y) for x, y in zip(ca, cb))
        check(name + ": table %d cell texts" % i, same, "" if same else "%s / %s" % (ca[:8], cb[:8]))
    if spans:
        cells = {c[0]: (c[1], c[2]) for t in a for r in t for c in r}
        for text, want in spans.items():
            check(name + ": spans of %r" % text, cells.get(text) == want, "%s, made %s" % (cells.get(text), want))
    # pandoc reads no links or pictures from LibreOffice's files: those compare with
    # the source when it is known.
    # LibreOffice adds a slash to a bare host name.
    la = [e.get("href").rstrip("/") for e in doc.iter("a") if e.get("href")]
    lb = [h.rstrip("/") for h in links] if links is not None else [
        e.get("href").rstrip("/") for e in ref.iter("a") if e.get("href")]
    check(name + ": links", la == lb, "%d links" % len(la) if la == lb else "%s / %s" % (la[:6], lb[:6]))
    ia = len(list(doc.iter("img"))) + len(list(doc.iter("svg")))
    ib = pictures if pictures is not None else len(list(ref.iter("img")))
    check(name + ": pictures", ia == ib, "%d / %d" % (ia, ib))
    text = ours(path, "--text")
    words = set(re.findall(r"\w+", text))
    # unrtf's own notes ("### ...") and the names it gives pictures are no text.
    unrtf = run("unrtf", "--text", path, cwd=T).decode("utf-8", "replace").split("-----------------\n")[-1]
    unrtf = re.sub(r"\S*://\S*", "", unrtf)  # link addresses it prints
    # Nor are list markers: the list elements make their own.
    unrtf = "\n".join(l for l in unrtf.splitlines() if not l.startswith("###") and not re.match(r"pict\d+\.\w+$", l)
                      and not re.match(r"\s*(\d+\.|[a-zA-Z]\.|[ivxIVX]+\.|\W)?\s*$", l))
    ref_words = re.findall(r"\w+", unrtf)
    found = sum(1 for w in ref_words if w in words)
    share = found / max(1, len(ref_words))
    check(name + ": unrtf words found", share >= 0.98, "%.1f %% of %d" % (100 * share, len(ref_words)))
    # The text-only output is the body alone: running headers and footers go.
    body = parse(html).find("body")
    parents = {c: p for p in body.iter() for c in p}
    for div in [e for e in body.iter("div") if e.get("class") in ("pageheader", "pagefooter")]:
        parents[div].remove(div)
    # Paragraph ends are line breaks in the text and nothing in the HTML's text.
    norm = lambda s: "".join(s.split())
    html_text = norm("".join(body.itertext()))
    check(name + ": text-only = HTML text", norm(text) == html_text,
          "" if norm(text) == html_text else "%r / %r" % (norm(text)[:80], html_text[:80]))
    if margins:
        css = ours(path, "--css")
        m = re.search(r"@page \{margin: (\d+)px (\d+)px (\d+)px (\d+)px;\}", css)
        # LibreOffice keeps the docx margins for the section and writes the page's
        # own (header space taken off) as the document margins, which are ours.
        data = open(path, "rb").read().decode("latin-1")
        words = {w: int(v) for w, v in reversed(re.findall(r"\\(marg[trbl])(-?\d+)", data))}
        want = [round(words.get(w, 720) / 15) for w in ("margt", "margr", "margb", "margl")]
        got = [int(v) for v in m.groups()] if m else None
        check(name + ": @page margins", got == want, "%s / %s" % (got, want))
        sect = [round(v / 15) for v in margins]
        print("     (the docx margins / 15: %s)" % sect)


def main():
    path, margins, spans = docx_fixture()
    compare("docx", path, margins, spans, ["https://example.org/a?b=1&c=2", "#part2"], 2)
    # Embedded pictures carry the source's bytes; as links they are numbered.
    sources = [open(os.path.join(T, "pic." + e), "rb").read() for e in ("png", "jpg")]
    data = [base64.b64decode(m) for m in re.findall(r'src="data:[^;"]*;base64,([^"]*)"', ours(path))]
    check("docx: embedded picture bytes", data == sources, "%s / %s" % ([len(d) for d in data], [len(d) for d in sources]))
    srcs = re.findall(r'<img src="([^"]*)"', ours(path, "--no-embed", "--prefix", "res?"))
    check("docx: picture links", srcs == ["res?0", "res?1"], str(srcs))
    for src in ("/usr/share/doc/bzip2/manual.html", "/usr/share/doc/bc/bc.html"):
        if os.path.exists(src):
            source = parse(open(src, encoding="utf-8", errors="replace").read())
            hrefs = [e.get("href") for e in source.iter("a") if e.get("href")]
            base = "file://" + os.path.dirname(src) + "/"
            hrefs = [h if "://" in h or h.startswith(("#", "mailto:")) else base + h for h in hrefs]
            compare(os.path.basename(src), to_rtf(src), links=hrefs)
    readme = next((p for p in ("/usr/share/doc/pandoc/README.md", "/usr/share/doc/ccache/README.md") if os.path.exists(p)),
                  None)
    if readme:
        rtf = os.path.join(T, "readme.rtf")
        run("pandoc", "-s", "-f", "markdown", "-t", "rtf", "-o", rtf, readme)
        compare("pandoc readme", rtf)
    shutil.rmtree(T, ignore_errors=True)
    print("%d misses" % len(FAILS))
    sys.exit(1 if FAILS else 0)


main()
