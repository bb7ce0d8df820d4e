#!/usr/bin/python3
"""Vector graphics, links and form fields of real PDFs against poppler-utils,
pikepdf, xmllint and headless Chromium.

Fixtures (written to OUTDIR): python3-matplotlib figures (dashes, fills, a
10,000-marker scatter, bars, clipped axes), a `groff -p -Tpdf` drawing,
`rsvg-convert -f pdf` of scalable hicolor and Adwaita icons, a LibreOffice
Writer PDF with web and internal links and form fields (from an HTML form), a
pikepdf copy of it with FreeText annotations carrying /RC and /DA, and a
`qpdf --encrypt "" o 128 --use-aes=y` copy.

Held-out pages (written to OUTDIR/held-out): pages no test uses, from the
PDFs of Debian's documentation on this machine (asymptote-doc's figures among
them), more python3-matplotlib figures (hatched bars, translucent fills, an
image, markers, a log plot), `groff -man -Tpdf` of man pages, and
LibreOffice's presentation templates.

Checks:
- each page's styled HTML with pictures on, text hidden, screenshot by
  chromium-headless-shell at 96 dpi beside `pdftoppm -r 96` of a copy whose
  text-showing operators pikepdf took out: the share of pixels differing by
  more than 10 % once both pictures are blurred by a 1-pixel Gaussian
  (anti-aliased edges land up to a pixel apart between rasterisers), under 3 %
  for the fixtures (pages with gradients are listed to be looked at); for the
  held-out pages the count within 3 % is printed;
- every Link annotation: a URI is an href of its page, a page destination
  "#pdfpage" + the target page's index;
- every widget: its name and value (pikepdf /T and /V) in the page's HTML, a text
  field's p at the Rect x 4/3 within 1 px; choice fields write nothing;
- the encrypted copy gives the same hrefs and field values;
- `xmllint --html --noout` clean; with pictures off no svg element.

usage: pdf_vector_check.py PDFPROBE OUTDIR [--held-out]
(--held-out: only the held-out pages and their figure)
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


TEXT_OPS = {"Tj", "TJ", "'", '"'}


def without_text(pdf, dest):
    """A copy of pdf whose pages and forms show no text (pdftoppm has no switch
    for that). Text in Type 3 fonts stays: the HTML paints those glyph
    procedures as pictures, not as text the screenshot hides."""
    doc = pikepdf.open(pdf)
    done = set()

    def type3(res, name):
        fonts = res.get("/Font") if res is not None else None
        font = fonts.get(name) if fonts is not None else None
        return font is not None and font.get("/Subtype") == "/Type3"

    def strip(obj, inherited=None):
        if obj.objgen != (0, 0):
            if obj.objgen in done:
                return
            done.add(obj.objgen)
        res = obj.get("/Resources")
        res = res if res is not None else inherited
        ops, font, saved = [], None, []
        for o, op in pikepdf.parse_content_stream(obj):
            name = str(op)
            if name == "q":
                saved.append(font)
            elif name == "Q" and saved:
                font = saved.pop()
            elif name == "Tf" and o:
                font = o[0]
            if name not in TEXT_OPS or (font is not None and type3(res, font)):
                ops.append((o, op))
        obj.write(pikepdf.unparse_content_stream(ops))
        forms(res)

    def forms(res):
        xobjects = res.get("/XObject") if res is not None else None
        for key in (xobjects.keys() if xobjects is not None else []):
            x = xobjects[key]
            if isinstance(x, pikepdf.Stream) and x.get("/Subtype") == "/Form":
                strip(x, res)

    for page in doc.pages:
        page.contents_coalesce()
        strip(page.obj.Contents, page.obj.get("/Resources"))
        forms(page.obj.get("/Resources"))
    doc.save(dest)


def page_share(probe, pdf, index, out, styled=None):
    """The differing pixel shares (after a 1-px blur, and unblurred) of page
    index of pdf, ours against pdftoppm's; whether the page has gradients."""
    name = os.path.basename(pdf)[:-4] + "-%d" % (index + 1)
    styled = styled if styled is not None else run(probe, "pictures", pdf)
    gradient = b"<linearGradient" in styled or b"<radialGradient" in styled
    info = run("pdfinfo", "-f", str(index + 1), "-l", str(index + 1), pdf).decode()
    w_pt, h_pt = [float(v) for v in re.search(r"Page +%d size: +([\d.]+) x ([\d.]+)" % (index + 1), info).groups()]
    w, h = round(w_pt * 96 / 72), round(h_pt * 96 / 72)
    page = styled.replace(b"margin:10px;", b"margin:0;") + \
        (b"<style>body{margin:0} p,span,a{visibility:hidden} .pdfpage{margin:0!important;box-shadow:none!important;"
         b"display:none} #pdfpage%d{display:block}</style>" % index)
    hp = os.path.join(out, "look", name + ".html")
    os.makedirs(os.path.dirname(hp), exist_ok=True)
    open(hp, "wb").write(page)
    ours = hp[:-5] + "-ours.png"
    run("chromium-headless-shell", "--no-sandbox", "--hide-scrollbars", "--screenshot=" + ours,
        "--window-size=%d,%d" % (w, h), "file://" + os.path.abspath(hp))
    bare = hp[:-5] + "-notext.pdf"
    if not os.path.exists(bare):
        without_text(pdf, bare)
    ref = hp[:-5] + "-pdftoppm"
    run("pdftoppm", "-r", "96", "-f", str(index + 1), "-l", str(index + 1), "-png", "-singlefile", bare, ref)
    a = Image.open(ours).convert("RGB")
    b = Image.open(ref + ".png").convert("RGB")
    if a.size != b.size:
        b = b.resize(a.size)

    def differing(x, y):
        d = ImageChops.difference(x, y).convert("L").point(lambda v: 255 if v > 25 else 0)
        return d, 100.0 * sum(1 for v in d.getdata() if v) / (x.size[0] * x.size[1])

    d, sharp = differing(a, b)
    d.save(hp[:-5] + "-diff.png")
    # Both pictures blurred by a 1-pixel Gaussian before the count: rasterisers
    # place anti-aliased edges differently by up to a pixel, which a shape
    # missing, moved or miscoloured outlives.
    blur = ImageFilter.GaussianBlur(1)
    _, share = differing(a.filter(blur), b.filter(blur))
    return share, sharp, gradient


def look(probe, pdf, out):
    name = os.path.basename(pdf)[:-4]
    n = int(run("qpdf", "--show-npages", pdf).strip())
    share, sharp, gradient = page_share(probe, pdf, 0, out)
    tag = "gradient, looked at" if gradient else ("ok" if share < 3 else "ABOVE 3 %")
    print("%-34s page 1 of %d: %.2f %% of pixels differ after a 1-px blur, %.2f %% unblurred (%s)"
          % (name, n, share, sharp, tag))
    if not gradient and share >= 3:
        fault("%s: %.2f %% of pixels differ" % (name, share))


# ---------------------------------------------------------------- held-out pages

# (file, pages from 1) of the documentation on this machine.
DOCS = [
    ("/usr/share/doc/libtasn1-doc/libtasn1.pdf", [1, 2, 3, 5, 8]),
    ("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf", [1, 2, 3, 4]),
    ("/usr/share/doc/fonts-lmodern/lm-info.pdf", [1, 2, 3, 4]),
    ("/usr/share/debian-reference/debian-reference.en.pdf", [1, 2, 3, 10, 20, 30]),
    ("/usr/share/texmf/doc/fonts/lm/tstlmot1.pdf", [1]),
    ("/usr/share/texmf/doc/fonts/lm/tstlmt1.pdf", [1]),
    ("/usr/share/texmf/doc/fonts/lm/tstlmqx.pdf", [1]),
    ("/usr/share/texmf/doc/fonts/lm/tstlmts1.pdf", [1]),
    ("/usr/share/texmf/doc/fonts/lm-math/test-xelatex-latinmodern_math.pdf", [1]),
    ("/usr/share/texmf/doc/fonts/lm-math/test-word-latinmodern_math.pdf", [1]),
    # asymptote-doc: figures drawn by asymptote in its manuals.
    ("/usr/share/doc/asymptote/asymptote.pdf", [1, 15, 16, 17, 27, 28, 46, 50, 113, 117, 122, 132, 139, 154]),
    ("/usr/share/doc/asymptote/CAD.pdf", [1, 2]),
    ("/usr/share/doc/asymptote/asy-latex.pdf", [1, 5]),
    ("/usr/share/doc/asymptote/asyRefCard.pdf", [1]),
    ("/usr/share/doc/asymptote/TeXShopAndAsymptote.pdf", [1]),
    ("/usr/share/doc/asymptote/examples/pixel.pdf", [1]),
]
MAN_PAGES = ["ls", "grep", "tar", "find", "groff"]
TEMPLATES = ["Beehive", "Blue_Curve", "Blueprint_Plans", "Candy", "DNA", "Focus", "Forestbird", "Freshes",
             "Grey_Elegant", "Growing_Liberty", "Inspiration"]


def held_out_fixtures(out):
    """[(pdf, [page indexes])] of the held-out set, made in out."""
    import matplotlib
    matplotlib.use("pdf")
    import matplotlib.pyplot as plt
    import random
    random.seed(7)
    os.makedirs(out, exist_ok=True)
    figs = {}
    f, ax = plt.subplots(figsize=(4, 3))
    ax.bar(range(4), [3, 5, 2, 4], color="w", edgecolor="k", hatch="//")
    ax.bar(range(4), [1, 2, 1, 2], color="c", edgecolor="k", hatch="xx")
    figs["hatched-bars"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    ax.barh(range(3), [2, 4, 3], hatch="o.", color="orange", edgecolor="navy")
    figs["hatched-barh"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    for i in range(3):
        ax.fill_between([0, 1, 2, 3], [i, i + 2, i + 1, i + 3], alpha=0.3)
    figs["translucent"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    ax.imshow([[random.random() for _ in range(16)] for _ in range(12)], cmap="viridis")
    figs["image"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    for m in "os^D*":
        ax.plot([random.random() for _ in range(8)], m, markersize=8)
    figs["markers"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    ax.loglog([1, 10, 100, 1000], [1, 30, 200, 5000], "-o")
    ax.grid(True, which="both", ls=":")
    figs["loglog"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    ax.errorbar(range(6), [2, 3, 1, 4, 3, 5], yerr=[0.5] * 6, capsize=4, fmt="s-")
    figs["errorbars"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    ax.pie([3, 2, 5, 1], explode=[0, 0.1, 0, 0], shadow=True)
    figs["pie"] = f
    f, ax = plt.subplots(figsize=(4, 3), subplot_kw={"projection": "polar"})
    ax.plot([0, 1, 2, 3, 4, 5, 6], [1, 2, 1, 3, 2, 1, 2])
    figs["polar"] = f
    f, ax = plt.subplots(figsize=(4, 3))
    ax.stackplot(range(5), [1, 2, 3, 2, 1], [2, 1, 2, 3, 2], [1, 1, 1, 2, 2])
    figs["stack"] = f
    sets = []
    for name, fig in figs.items():
        path = os.path.join(out, "mpl-" + name + ".pdf")
        fig.savefig(path)
        plt.close(fig)
        sets.append((path, [0]))
    for m in MAN_PAGES:
        src = subprocess.run(["man", "-w", m], capture_output=True, text=True).stdout.strip()
        if not src:
            continue
        roff = subprocess.run(["zcat", "-f", src], capture_output=True).stdout
        path = os.path.join(out, "groff-" + m + ".pdf")
        with open(path, "wb") as f:
            f.write(subprocess.run(["groff", "-man", "-Tpdf"], input=roff, capture_output=True).stdout)
        sets.append((path, [0, 1]))
    tdir = os.path.join(out, "templates")
    os.makedirs(tdir, exist_ok=True)
    for t in TEMPLATES:
        src = "/usr/lib/libreoffice/share/template/common/presnt/%s.otp" % t
        path = os.path.join(tdir, t + ".pdf")
        if os.path.exists(src) and not os.path.exists(path):
            # A profile of its own: another soffice running on the machine
            # holds the default one, and the conversion then makes nothing.
            subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.abspath(os.path.join(out, "lo-user")),
                            "--headless", "--convert-to", "pdf", "--outdir", tdir, src], capture_output=True, timeout=300)
        if os.path.exists(path):
            n = int(run("qpdf", "--show-npages", path).strip())
            sets.append((path, list(range(min(n, 3)))))
    for path, pages in DOCS:
        if os.path.exists(path):
            sets.append((path, [p - 1 for p in pages]))
    return sets


def held_out(probe, out):
    within = total = 0
    for pdf, pages in held_out_fixtures(out):
        styled = run(probe, "pictures", pdf)
        for i in pages:
            share, sharp, _ = page_share(probe, pdf, i, out, styled)
            total += 1
            within += share < 3
            print("held-out %-34s page %-3d %6.2f %% after a 1-px blur, %6.2f %% unblurred%s"
                  % (os.path.basename(pdf)[:-4], i + 1, share, sharp, "" if share < 3 else "  ABOVE 3 %"))
    print("held-out pages within 3 %% of pdftoppm: %d of %d" % (within, total))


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
    if sys.argv[3:] == ["--held-out"]:
        held_out(probe, os.path.join(out, "held-out"))
        return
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
    held_out(probe, os.path.join(out, "held-out"))
    plain = links_and_fields(probe, os.path.join(out, "lo-forms.pdf"))
    aes = links_and_fields(probe, os.path.join(out, "lo-aes.pdf"))
    if plain != aes:
        fault("encrypted copy differs: %s / %s" % (plain, aes))
    print("%d faults" % len(FAULTS))


if __name__ == "__main__":
    main()
