#!/usr/bin/python3
"""The GDI and GDI+ roles beside the default canvas on whole pages, their PDF
words and the metafiles LibreOffice writes:

  pages      the role fixtures (tests/fixtures/backends/roles: line-through,
             inset shadows, repeating and elliptical gradients, dashes, SVG
             gradients) and ten real pages from Debian's documentation,
             painted by docprobe png --canvas dx|gp|gdi at 800 x 600 and by
             chromium-headless-shell. Each PNG and the reference are blurred
             by 1 px (convert -blur 0x1); the share of pixels differing by
             more than 10 % (compare -metric AE -fuzz 10%). Printed per page:
             each role against the default canvas, and each canvas against
             Chromium; a role more than 2 points further off Chromium than the
             default canvas is over.
  pdfwords   ten real pages (groff, libffi, base-passwd, LibreOffice, python3-doc,
             debian-reference) through docprobe pdf --canvas gdi (the GDI-role
             print canvas's pages through the Cairo PDF exporter, and with
             --writer engine through the PDF engine's) and --canvas dx:
             the share of the default PDF's pdftotext words (a multiset) that
             the GDI-role PDF has; under 99.5 % is over.
  metafiles  SVG files with text of characters that HTML names (arrows,
             quotes, letters with accents, Greek, mathematics) made into EMF and
             WMF by LibreOffice (soffice --convert-to), converted by
             imageprobe emf: each SVG must pass xmllint and rsvg-convert.
  svgemf     SVG files with linear and radial gradients drawn into an EMF
             (imageprobe svgemf) and read back by the metafile converter
             (imageprobe emf), beside rsvg-convert of the source: the share of
             pixels differing by more than 10 %; over 5 % is over. The same for
             an SVG whose DOCTYPE has an internal subset of entities.

Usage: canvas_roles.py BUILD_DIR [CHECK...] (all three by default)
Exits 1 when a figure is over.
"""
import collections
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
CHECKS = sys.argv[2:] or ["pages", "pdfwords", "metafiles", "svgemf"]


def tool(name, old):
    """A probe program: in the build's bin directory, or where older builds put it."""
    path = os.path.join(BUILD, "bin", name)
    return path if os.path.exists(path) else os.path.join(BUILD, old, name)


DOCPROBE = tool("docprobe", "tests/render")
IMAGEPROBE = tool("imageprobe", "tests/images")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = sorted(glob.glob(os.path.join(ROOT, "tests/fixtures/backends/roles/*.html")))
REAL = [p for p in [
    "/usr/share/doc/groff-base/html/mom/intro.html",
    "/usr/share/doc/groff-base/html/mom/color.html",
    "/usr/share/doc/groff-base/html/mom/graphical.html",
    "/usr/share/doc/groff-base/html/mom/letters.html",
    "/usr/share/doc/groff-base/html/pic-3.html",
    "/usr/share/doc/libffi8/html/Introduction.html",
    "/usr/share/doc/libffi8/html/The-Closure-API.html",
    "/usr/share/doc/base-passwd/users-and-groups.html",
    "/usr/share/doc/libreoffice-common/access2base.html",
    "/usr/share/doc/libjs-underscore/index.html",
] if os.path.exists(p)]
PDF_PAGES = [p for p in [
    "/usr/share/doc/groff-base/html/mom/intro.html",
    "/usr/share/doc/groff-base/html/mom/typesetting.html",
    "/usr/share/doc/libffi8/html/Introduction.html",
    "/usr/share/doc/base-passwd/users-and-groups.html",
    "/usr/share/doc/libreoffice-common/access2base.html",
    "/usr/share/doc/groff-base/html/mom/color.html",
    "/usr/share/doc/python3-doc/html/library/json.html",
    "/usr/share/doc/python3-doc/html/tutorial/introduction.html",
    "/usr/share/doc/python3-doc/html/library/string.html",
    "/usr/share/doc/python3-doc/html/glossary.html",
    "/usr/share/debian-reference/pr01.en.html",
    "/usr/share/debian-reference/ch01.en.html",
    "/usr/share/debian-reference/ch05.en.html",
] if os.path.exists(p)]
W, H = 800, 600
bad = 0


def docprobe(args, page):
    return subprocess.run([DOCPROBE] + args + [page], cwd=os.path.dirname(page), capture_output=True, text=True,
                          timeout=300)


def share(a, b, tmp):
    """Share (percent) of pixels differing after a 1-px blur of both."""
    ba, bb = os.path.join(tmp, "ba.png"), os.path.join(tmp, "bb.png")
    for src, dst in ((a, ba), (b, bb)):
        subprocess.run(["convert", src, "-background", "white", "-alpha", "remove", "-crop", "%dx%d+0+0" % (W, H),
                        "+repage", "-extent", "%dx%d" % (W, H), "-blur", "0x1", dst], check=True)
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", ba, bb, "null:"], capture_output=True, text=True)
    return 100.0 * float(r.stderr.split()[0]) / (W * H)


def pages():
    global bad
    print("pages: share of pixels differing (%%) after a 1-px blur, %d x %d" % (W, H))
    print("%-28s %8s %8s | %8s %8s %8s" % ("page", "gp-dx", "gdi-dx", "dx-chr", "gp-chr", "gdi-chr"))
    with tempfile.TemporaryDirectory() as tmp:
        for page in FIXTURES + REAL:
            png = {}
            for c in ("dx", "gp", "gdi"):
                png[c] = os.path.join(tmp, c + ".png")
                r = docprobe(["png", "--canvas", c, "--width", str(W), "--height", str(H), "--out", png[c]], page)
                if r.returncode:
                    print("  %s: docprobe --canvas %s failed: %s" % (page, c, r.stderr.strip()[:200]))
                    bad += 1
                    break
            else:
                chrome = os.path.join(tmp, "chromium.png")
                subprocess.run(["chromium-headless-shell", "--no-sandbox", "--hide-scrollbars",
                                "--force-device-scale-factor=1", "--window-size=%d,%d" % (W, H),
                                "--screenshot=" + chrome, "file://" + page], check=True, capture_output=True,
                               timeout=120)
                gp, gdi = share(png["gp"], png["dx"], tmp), share(png["gdi"], png["dx"], tmp)
                dc, gc, ic = (share(png[c], chrome, tmp) for c in ("dx", "gp", "gdi"))
                flag = ""
                if gc > dc + 2 or ic > dc + 2:
                    bad += 1
                    flag = "  <- over"
                print("%-28s %8.2f %8.2f | %8.2f %8.2f %8.2f%s" % (os.path.basename(page)[:28], gp, gdi, dc, gc, ic,
                                                                    flag))


def pdfwords():
    global bad
    word = re.compile(r"\w+", re.UNICODE)
    print("pdfwords: the default PDF's words that the GDI-role PDF has (Cairo exporter, PDF engine's writer)")
    with tempfile.TemporaryDirectory() as tmp:
        for page, writer in [(p, w) for p in PDF_PAGES for w in ("cairo", "engine")]:
            counts = {}
            for c in ("dx", "gdi"):
                pdf = os.path.join(tmp, c + ".pdf")
                r = docprobe(["pdf", "--canvas", c, "--out", pdf] + (["--writer", "engine"] if writer == "engine"
                                                                       else []), page)
                if r.returncode:
                    print("  %s: docprobe pdf --canvas %s failed" % (page, c))
                    bad += 1
                    break
                text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout
                counts[c] = collections.Counter(word.findall(text))
            else:
                total = sum(counts["dx"].values())
                kept = 100.0 * sum((counts["dx"] & counts["gdi"]).values()) / max(1, total)
                flag = "" if kept >= 99.5 else "  <- over"
                bad += flag != ""
                print("  %-32s %-7s %6d words, %6.2f %%%s" % (os.path.basename(page), writer, total, kept, flag))


TEXTS = [
    ("DejaVu Sans", "Arrows \u2192 \u21d2 \u2190 \u2194 and \u2264 \u2265 \u2260"),
    ("Liberation Serif", "Quotes \u201cdouble\u201d \u2018single\u2019 \u2014 dash \u2013 en \u2026"),
    ("DejaVu Serif", "Caf\u00e9 na\u00efve fa\u00e7ade \u00a9\u00ae\u2122 \u20ac \u00a3 \u00bd \u00b0"),
    ("DejaVu Sans", "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 \u2211\u222b\u221a\u221e"),
    ("DejaVu Sans", "\u2200x \u2203y: x \u2208 A \u2282 B \u222a C \u2229 D \u21d4 \u00acP \u2227 Q"),
    ("Liberation Sans", "Amp &amp; less &lt; greater &gt; no-break\u00a0space"),
]


def metafiles():
    global bad
    if not shutil.which("soffice"):
        print("metafiles: needs soffice (libreoffice)")
        bad += 1
        return
    with tempfile.TemporaryDirectory() as tmp:
        svgs = []
        for i, (family, text) in enumerate(TEXTS):
            path = os.path.join(tmp, "text%d.svg" % i)
            with open(path, "w", encoding="utf-8") as f:
                f.write('<svg xmlns="http://www.w3.org/2000/svg" width="500" height="120"><rect width="500" '
                        'height="120" fill="#fff"/><text x="10" y="40" font-family="%s" font-size="18">%s</text>'
                        '</svg>' % (family, text))
            svgs.append(path)
        profile = "-env:UserInstallation=file://" + os.path.join(tmp, "profile")
        files = []
        for kind in ("emf", "wmf"):
            out = os.path.join(tmp, kind)
            subprocess.run(["soffice", "--headless", profile, "--convert-to", kind, "--outdir", out] + svgs,
                           capture_output=True, timeout=300)
            files += sorted(glob.glob(os.path.join(out, "*." + kind)))
        ok = 0
        for f in files:
            svg = f + ".svg"
            subprocess.run([IMAGEPROBE, "emf", f, svg], capture_output=True, timeout=60)
            good = (os.path.exists(svg) and subprocess.run(["xmllint", "--noout", svg], capture_output=True).returncode == 0
                    and subprocess.run(["rsvg-convert", svg, "-o", svg + ".png"], capture_output=True).returncode == 0)
            ok += good
            if not good:
                print("  not read: %s" % os.path.basename(f))
        print("metafiles: %d of %d text metafiles made by LibreOffice give SVG that xmllint and rsvg-convert read"
              % (ok, len(files)))
        if ok != len(files) or not files:
            bad += 1


GRADIENT_SVGS = [
    '<linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/></linearGradient>'
    '<rect x="10" y="10" width="380" height="180" fill="url(#g)"/>',
    '<linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#ff0"/><stop offset="0.5" '
    'stop-color="#0a0"/><stop offset="1" stop-color="#004"/></linearGradient>'
    '<rect x="10" y="10" width="380" height="180" fill="url(#g)"/>',
    '<radialGradient id="g"><stop offset="0" stop-color="yellow"/><stop offset="1" stop-color="green"/>'
    '</radialGradient><ellipse cx="200" cy="100" rx="180" ry="90" fill="url(#g)"/>',
    '<radialGradient id="g" fx="0.3" fy="0.3"><stop offset="0" stop-color="#fff"/><stop offset="1" '
    'stop-color="#c06"/></radialGradient><circle cx="200" cy="100" r="90" fill="url(#g)"/>',
]


def svgemf():
    global bad
    print("svgemf: pixels of the EMF read back that differ from the source SVG")
    with tempfile.TemporaryDirectory() as tmp:
        rows = []
        for i, body in enumerate(GRADIENT_SVGS):
            src = os.path.join(tmp, "g%d.svg" % i)
            with open(src, "w") as f:
                f.write('<svg xmlns="http://www.w3.org/2000/svg" width="400" height="200">%s</svg>' % body)
            rows.append(("gradient %d" % (i + 1), src, 400, 200))
        # A DOCTYPE with an internal subset: no "]>" drawn, its entities expanded.
        rows.append(("DTD subset", os.path.join(ROOT, "tests/fixtures/render/dtd_subset.svg"), 120, 80))
        for name, src, w, h in rows:
            emf, back = os.path.join(tmp, "g.emf"), os.path.join(tmp, "g.svg")
            subprocess.run([IMAGEPROBE, "svgemf", src, str(w), emf], check=True, capture_output=True, timeout=60)
            subprocess.run([IMAGEPROBE, "emf", emf, back], check=True, capture_output=True, timeout=60)
            a, b = os.path.join(tmp, "a.png"), os.path.join(tmp, "b.png")
            subprocess.run(["rsvg-convert", "-b", "white", "-w", str(w), "-h", str(h), src, "-o", a], check=True)
            subprocess.run(["rsvg-convert", "-b", "white", back, "-o", b], check=True)
            subprocess.run(["convert", b, "-background", "white", "-crop", "%dx%d+0+0" % (w, h), "+repage", "-extent",
                            "%dx%d" % (w, h), b], check=True)
            r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", a, b, "null:"], capture_output=True,
                               text=True)
            pct = 100.0 * float(r.stderr.split()[0]) / (w * h)
            flag = "" if pct <= 5 else "  <- over"
            bad += flag != ""
            print("  %s: %.2f %%%s" % (name, pct, flag))


for check in CHECKS:
    globals()[check]()
sys.exit(1 if bad else 0)
