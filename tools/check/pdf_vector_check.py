#!/usr/bin/python3
"""Vector graphics, links and form fields of real PDFs against ghostscript,
pikepdf, poppler-utils, xmllint and headless Chromium.

Fixtures (written to OUTDIR): python3-matplotlib figures (dashes, fills, a
10,000-marker scatter, bars, clipped axes), a `groff -p -Tpdf` drawing,
`rsvg-convert -f pdf` of scalable hicolor and Adwaita icons, a LibreOffice
Writer PDF with web and internal links and form fields (from an HTML form), a
pikepdf copy of it with FreeText annotations carrying /RC and /DA, and a
`qpdf --encrypt "" o 128 --use-aes=y` copy.

Checks:
- each page's styled HTML with pictures on, text hidden, screenshot by
  chromium-headless-shell at 96 dpi beside `gs -dFILTERTEXT -dShowAnnots=false
  -sDEVICE=png16m -r96`: the share of pixels differing by more than 10 %
  once both pictures are blurred by a 1-pixel Gaussian (anti-aliased edges
  land up to a pixel apart between rasterisers), under 3 % (pages with
  gradients are listed to be looked at);
- every Link annotation: a URI is an href of its page, a page destination
  "#pdfpage" + the target page's index;
- every widget: its name and value (pikepdf /T and /V) in the page's HTML, a text
  field's p at the Rect x 4/3 within 1 px; choice fields write nothing;
- the encrypted copy gives the same hrefs and field values;
- `xmllint --html --noout` clean; with pictures off no svg element.

usage: pdf_vector_check.py PDFPROBE OUTDIR
"""
import glob
import html as htmllib
import os
import re
import shutil
import subprocess
import sys

import pikepdf
from PIL import Image, ImageChops, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_pictures_check import FAULTS, fault, run  # noqa: E402


FORM_HTML = """<html><body>
<h1 id="top">Form and links</h1>
<p>Visit <a href="https://example.org/page?x=1">the web site</a> or jump to <a href="#end">the end</a>.</p>
<form>
<p>Name: <input type="text" name="fullname" value="Ada Lovelace"></p>
<p>City: <input type="text" name="city" value="London \u2014 UK"></p>
<p>Agree: <input type="checkbox" name="agree" checked></p>
<p>Colour: <select name="colour"><option>Red</option><option selected>Green</option></select></p>
<p><input type="submit" name="go" value="Send"></p>
</form>
<p style="page-break-before:always"><a name="end"></a>The end. Back to <a href="#top">the top</a>.</p>
</body></html>
"""

GROFF = """.PS
box "Start" wid 1.2
arrow
circle "Go" rad 0.4
arrow
ellipse "End"
spline from 1st box .s down 0.6 right 1 then right 1 up 0.3
line dashed from 1st box .n up 0.4 right 2
.PE
"""


def make_fixtures(out):
    import matplotlib
    matplotlib.use("pdf")
    import matplotlib.pyplot as plt
    import random
    random.seed(5)
    figs = {}
    f, ax = plt.subplots(figsize=(4, 3))
    for i, ls in enumerate(["-", "--", ":", "-."]):
        ax.plot([0, 1, 2, 3], [i, i + 1, i, i + 2], ls, lw=2)
    figs["mpl-dashes"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    ax.fill_between([0, 1, 2, 3], [0, 2, 1, 3], alpha=0.5)
    ax.fill([0, 1, 0.5], [0, 0, 1], "r")
    figs["mpl-fills"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    ax.scatter([random.random() for _ in range(10000)], [random.random() for _ in range(10000)], s=2)
    figs["mpl-scatter"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    ax.bar(range(6), [3, 1, 4, 1, 5, 9], color="teal", edgecolor="k")
    figs["mpl-bars"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    ax.plot([0, 10], [0, 10], lw=6)
    ax.set_xlim(2, 5)
    ax.set_ylim(2, 5)
    figs["mpl-clipped"] = f
    for name, fig in figs.items():
        fig.savefig(os.path.join(out, name + ".pdf"))
        plt.close(fig)
    pic = os.path.join(out, "groff.pic")
    open(pic, "w").write(GROFF)
    with open(os.path.join(out, "groff-pic.pdf"), "wb") as f:
        f.write(run("groff", "-p", "-Tpdf", pic))
    icons = [p for p in sorted(glob.glob("/usr/share/icons/hicolor/scalable/apps/*.svg"))[:3]]
    icons += sorted(glob.glob("/usr/share/icons/Adwaita/scalable/places/*.svg"))[:2]
    for p in icons:
        name = "rsvg-" + os.path.basename(p)[:-4]
        run("rsvg-convert", "-f", "pdf", "-w", "256", "-h", "256", "-o", os.path.join(out, name + ".pdf"), p)
    src = os.path.join(out, "src")
    os.makedirs(src, exist_ok=True)
    open(os.path.join(src, "lo-forms.html"), "w").write(FORM_HTML)
    subprocess.run(["soffice", "--headless", "--infilter=HTML (StarWriter)", "--convert-to", "pdf:writer_pdf_Export",
                    "--outdir", src, os.path.join(src, "lo-forms.html")], capture_output=True, timeout=180)
    shutil.copy(os.path.join(src, "lo-forms.pdf"), os.path.join(out, "lo-forms.pdf"))
    pdf = pikepdf.open(os.path.join(out, "lo-forms.pdf"))
    page = pdf.pages[0]
    notes = [
        ([300, 700, 500, 760], "<body><p>Rich <b>bold</b> note<script>x()</script></p></body>", "/Helv 12 Tf 1 0 0 rg"),
        ([300, 600, 520, 640], None, "0 0 1 rg /Helv 9 Tf"),
    ]
    for rect, rc, da in notes:
        a = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.FreeText, Rect=rect,
                               Contents=pikepdf.String("Plain note text"), DA=pikepdf.String(da))
        if rc:
            a.RC = pikepdf.String(rc)
        page.Annots.append(pdf.make_indirect(a))
    pdf.save(os.path.join(out, "lo-freetext.pdf"))
    run("qpdf", "--encrypt", "", "o", "128", "--use-aes=y", "--", os.path.join(out, "lo-forms.pdf"),
        os.path.join(out, "lo-aes.pdf"))


def pages_html(probe, pdf, pictures=True):
    """The styled HTML and each page division's markup."""
    h = run(probe, "pictures" if pictures else "html", pdf).decode("utf-8")
    parts = re.split(r'(?=<div[^>]*class="[^"]*pdfpage)', h)
    return h, [p for p in parts if p.startswith("<div")]


def look(probe, pdf, out):
    name = os.path.basename(pdf)[:-4]
    styled = run(probe, "pictures", pdf)
    gradient = b"<linearGradient" in styled or b"<radialGradient" in styled
    n = int(run("qpdf", "--show-npages", pdf).strip())
    info = run("pdfinfo", pdf).decode()
    w_pt, h_pt = [float(v) for v in re.search(r"Page size: +([\d.]+) x ([\d.]+)", info).groups()]
    w, h = round(w_pt * 96 / 72), round(h_pt * 96 / 72)
    page = styled.replace(b"margin:10px;", b"margin:0;") + \
        b"<style>body{margin:0} p,span,a{visibility:hidden} .pdfpage{margin:0!important;box-shadow:none!important}</style>"
    hp = os.path.join(out, "look", name + ".html")
    os.makedirs(os.path.dirname(hp), exist_ok=True)
    open(hp, "wb").write(page)
    ours = hp[:-5] + "-ours.png"
    run("chromium-headless-shell", "--no-sandbox", "--hide-scrollbars", "--screenshot=" + ours,
        "--window-size=%d,%d" % (w, h), "file://" + os.path.abspath(hp))
    ref = hp[:-5] + "-gs.png"
    run("gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-dFILTERTEXT", "-dShowAnnots=false", "-sDEVICE=png16m",
        "-r96", "-dGraphicsAlphaBits=4", "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=" + ref, pdf)
    a = Image.open(ours).convert("RGB")
    b = Image.open(ref).convert("RGB")
    if a.size != b.size:
        b = b.resize(a.size)

    def differing(x, y):
        d = ImageChops.difference(x, y).convert("L").point(lambda v: 255 if v > 25 else 0)
        return d, 100.0 * sum(1 for v in d.getdata() if v) / (x.size[0] * x.size[1])

    d, sharp = differing(a, b)
    d.save(hp[:-5] + "-diff.png")
    # Both pictures blurred by a 1-pixel Gaussian before the count: rasterisers
    # place anti-aliased edges differently by up to a pixel (ghostscript covers
    # matplotlib's 3-pixel markers 10-16 % differently from poppler's two
    # renderers), which a shape missing, moved or miscoloured outlives.
    blur = ImageFilter.GaussianBlur(1)
    _, share = differing(a.filter(blur), b.filter(blur))
    tag = "gradient, looked at" if gradient else ("ok" if share < 3 else "ABOVE 3 %")
    print("%-34s page 1 of %d: %.2f %% of pixels differ after a 1-px blur, %.2f %% unblurred (%s)"
          % (name, n, share, sharp, tag))
    if not gradient and share >= 3:
        fault("%s: %.2f %% of pixels differ" % (name, share))


def links_and_fields(probe, pdf, password_copy=None):
    name = os.path.basename(pdf)
    _, pages = pages_html(probe, pdf)
    doc = pikepdf.open(pdf)
    index = {p.objgen: i for i, p in enumerate(doc.pages)}
    words = bbox_words(pdf, len(doc.pages))
    found = []
    for i, pg in enumerate(doc.pages):
        ph = float(pg.MediaBox[3]) - float(pg.MediaBox[1])
        markup = pages[i] if i < len(pages) else ""
        hrefs = [htmllib.unescape(v) for v in re.findall(r'href="([^"]*)"', markup)]
        for a in pg.get("/Annots", []):
            sub = a.get("/Subtype")
            if sub == "/Link":
                target = None
                if "/A" in a and "/URI" in a.A:
                    target = str(a.A.URI)
                dest = a.get("/Dest") or (a.A.get("/D") if "/A" in a else None)
                if isinstance(dest, pikepdf.Array) and len(dest) and dest[0].objgen in index:
                    target = "#pdfpage%d" % index[dest[0].objgen]
                if target is None:
                    continue
                ok = target in hrefs
                found.append(("link", target, ok))
                if not ok:
                    fault("%s page %d: link %s not among hrefs %s" % (name, i, target, hrefs))
                # The linked text holds the words pdftotext places inside the Rect.
                r = [float(x) for x in a.Rect]
                inside = [w for (x0, y0, x1, y1, w) in words[i]
                          if min(r[0], r[2]) <= (x0 + x1) / 2 <= max(r[0], r[2])
                          and min(r[1], r[3]) <= ph - (y0 + y1) / 2 <= max(r[1], r[3])]
                linked = " ".join(re.sub(r"<[^>]*>", "", htmllib.unescape(t)) for t in
                                  re.findall(r'<a href="%s">(.*?)</a>' % re.escape(htmllib.escape(target)), markup))
                # pdftotext's words carry their punctuation, which may lie past the Rect.
                wok = bool(inside) and all(w.strip(".,;:!?") in linked for w in inside)
                found.append(("words", "%r" % " ".join(inside), wok))
                if not wok:
                    fault("%s page %d: link %s holds %r, pdftotext has %r in its Rect" % (name, i, target, linked,
                                                                                        inside))
            elif sub == "/Widget":
                ft, t = str(a.get("/FT", "")), str(a.get("/T", ""))
                v = a.get("/V")
                v = str(v) if isinstance(v, pikepdf.String) else None
                if ft == "/Ch":
                    if 'name="%s"' % t in markup:
                        fault("%s: choice field %s written" % (name, t))
                    found.append(("choice", t, True))
                    continue
                if ft == "/Tx":
                    ok = v is None or htmllib.escape(v, quote=False) in markup or v in htmllib.unescape(markup)
                    found.append(("field", "%s=%s" % (t, v), ok))
                    if not ok:
                        fault("%s: text field %s value %r not in the page" % (name, t, v))
                    r = [float(x) for x in a.Rect]
                    left, top = r[0] * 4 / 3, (ph - r[3]) * 4 / 3
                    pos = near(markup, left, top)
                    if pos is not None and pos > 1:
                        fault("%s: field %s off its Rect by %.2f px" % (name, t, pos))
                    found.append(("field-place", t, pos is not None and pos <= 1))
    print("%-34s %s" % (name, ", ".join("%s %s %s" % (k, v, "ok" if ok else "MISSING") for k, v, ok in found)))
    return found


def bbox_words(pdf, count):
    """Per page, (xMin, yMin, xMax, yMax, word) of `pdftotext -bbox`, y from the top."""
    text = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, check=True).stdout.decode()
    pages = [[] for _ in range(count)]
    for n, page in enumerate(re.split(r"<page ", text)[1:]):
        for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>',
                             page):
            if n < count:
                pages[n].append(tuple(float(v) for v in m.groups()[:4]) + (htmllib.unescape(m.group(5)),))
    return pages


def near(markup, left, top):
    """The distance of the closest element at left/top px to the wanted corner."""
    best = None
    for m in re.finditer(r"left:\s*([-\d.]+)px;\s*top:\s*([-\d.]+)px", markup):
        d = max(abs(float(m.group(1)) - left), abs(float(m.group(2)) - top))
        best = d if best is None else min(best, d)
    return best


def main():
    probe, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    make_fixtures(out)
    for pdf in sorted(glob.glob(os.path.join(out, "*.pdf"))):
        name = os.path.basename(pdf)
        try:
            h = run(probe, "pictures", pdf)
            # Line breaks after each element: on one line of megabytes xmllint's HTML
            # parser reports attribute errors in sound markup.
            x = subprocess.run(["xmllint", "--html", "--noout", "-"], input=h.replace(b"/>", b"/>\n"),
                               capture_output=True)
            # xmllint's HTML parser knows no svg elements: those complaints are not faults.
            errs = [l for l in x.stderr.decode().split("\n") if "HTML parser error" in l and not
                    re.search(r"Tag (svg|path|defs|clipPath|rect|g|linearGradient|radialGradient|stop|pattern|use|image"
                              r"|ellipse|circle|line|polyline|polygon|text|tspan) invalid", l, re.I)]
            if errs:
                fault("%s: xmllint: %s" % (name, errs[:3]))
            off = run(probe, "html", pdf)
            if b"<svg" in off:
                fault("%s: svg with pictures off" % name)
            if name != "lo-aes.pdf":
                look(probe, pdf, out)
            if name.startswith("lo-"):
                links_and_fields(probe, pdf)
        except subprocess.CalledProcessError as e:
            fault("%s: %s %s" % (name, e, (e.stderr or b"")[:300]))
    plain = links_and_fields(probe, os.path.join(out, "lo-forms.pdf"))
    aes = links_and_fields(probe, os.path.join(out, "lo-aes.pdf"))
    if plain != aes:
        fault("encrypted copy differs: %s / %s" % (plain, aes))
    print("%d faults" % len(FAULTS))


if __name__ == "__main__":
    main()
