#!/usr/bin/python3
"""Printed pages of the GDI-role, the default and the GDI+-role print canvas
against poppler, qpdf, emf2svg and rsvg-convert.

Five A4 pages (two of them landscape) with DejaVu and Liberation text, a
picture, clips and a gradient are recorded by canvas-render --canvas gdimeta
and --canvas dxmeta, which print them with the print-to-file printer (both go
through a print-mode GDI-role canvas). Checked for each:
  - pdfinfo -f 1 -l 5: 5 pages, 595 x 842 points, 842 x 595 for the landscape ones
    (a job per orientation: the files of each job are measured together);
  - pdftotext: every line of text of every page comes out;
  - gpprint (the GDI+-role canvas's metafile pages printed) as well for the
    above; its text is laid out unrounded, so the word check below is not its;
  - pdftotext -bbox: the words of every line, mapped back to CSS pixels by a
    scale and an offset fitted over the page (the printer shrinks the page to its
    printable width and moves it by its margins), start and end within
    WORD_TOLERANCE px of where the GDI-role screen canvas puts them
    (canvas-render measure: the left edge plus the width of the text before);
  - qpdf --check passes;
  - gdimeta only: each page's metafile through emf2svg-conv and rsvg-convert has
    the ink box of the page's own replay (canvas-render --canvas gdi of the same
    page) within 2 px.

Usage: print_gdi.py BUILD_DIR [OUT_DIR]
Exits 1 when a check fails.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TOOL = os.path.abspath(os.path.join(BUILD, "bin/canvas-render"))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROSE = os.path.join(ROOT, "tests/fixtures/backends/gdi/rose.png")
# Glyph advances are whole device pixels on both sides; what is left is the
# fit's own error and poppler's rounding of word boxes.
WORD_TOLERANCE = 1.0

LINES = [
    ("DejaVu_Sans", 24, "Printed through the GDI canvas"),
    ("DejaVu_Serif", 16, "The quick brown fox jumps over the lazy dog."),
    ("Liberation_Sans", 16, "Sphinx of black quartz, judge my vow 0123456789"),
    ("Liberation_Serif", 18, "Pack my box with five dozen liquor jugs."),
    ("Liberation_Mono", 14, "monospaced: if (a < b) return a;"),
]
TURNS = ["portrait", "landscape", "landscape", "portrait", "portrait"]


def page_lines(n):
    return [(40, 40 + 50 * i, fam, size, "%s p%d" % (text, n)) for i, (fam, size, text) in enumerate(LINES)]


def page(n):
    out = []
    for x, y, fam, size, text in page_lines(n):
        out.append("text %d %d 700 40 family=%s size=%d color=#FF000000 %s" % (x, y, fam, size, text))
    out += [
        "save",
        "intersect 40 320 200 60",
        "rect gradient(0,40,300,440,400,0:#FF2040C0,1:#FFE0C020) 40 300 400 100",
        "restore",
        "save",
        "clippath nonzero M 300 300 L 420 300 L 360 400 Z",
        "rect #FF208020 280 290 160 120",
        "restore",
        "image 480 300 140 92 %s" % ROSE,
    ]
    return "\n".join(out)


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


def words_of(pdf):
    """The words of every page: [(page, xMin, xMax, text)] in points."""
    html = run(["pdftotext", "-bbox", pdf, "-"])
    words, p = [], -1
    for line in html.splitlines():
        if "<page " in line:
            p += 1
        m = re.search(r'xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">(.*)</word>', line)
        if m:
            words.append((p, float(m.group(1)), float(m.group(2)), m.group(3)))
    return words


def measure(fam, size, text):
    scene = "measure family=%s size=%d %s\n" % (fam, size, text)
    return float(run([TOOL, "/dev/stdin", "/dev/null", "--canvas", "gdi"], input=scene).split()[0])


def expected_words(n):
    """(start, end, word) in CSS px of every word on page n, as the screen canvas places them."""
    out = []
    for x, _, fam, size, text in page_lines(n):
        for m in re.finditer(r"\S+", text):
            before = measure(fam, size, text[:m.start()]) if m.start() else 0.0
            out.append((x + before, x + measure(fam, size, text[:m.end()]), m.group(0)))
    return out


def fit(pairs):
    """Least-squares a, b with pdf = a * css + b."""
    n = len(pairs)
    sx = sum(c for c, _ in pairs)
    sy = sum(p for _, p in pairs)
    sxx = sum(c * c for c, _ in pairs)
    sxy = sum(c * p for c, p in pairs)
    a = (n * sxy - sx * sy) / (n * sxx - sx * sx)
    return a, (sy - a * sx) / n


def ink_box(png):
    out = run(["convert", png, "-background", "white", "-flatten", "-fuzz", "10%", "-trim", "-format",
               "%w %h %X %Y", "info:"])
    w, h, x, y = out.split()
    return int(x), int(y), int(x) + int(w), int(y) + int(h)


def check_kind(kind, out_dir, scene):
    fail = 0
    prefix = os.path.join(out_dir, kind)
    run([TOOL, scene, prefix, "--canvas", kind])
    files = sorted(glob.glob(prefix + "*.pdf"), key=lambda f: (len(f), f))
    pages = []
    for f in files:
        info = run(["pdfinfo", "-f", "1", "-l", "99", f])
        for m in re.finditer(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)", info):
            pages.append((round(float(m.group(1))), round(float(m.group(2)))))
        if subprocess.run(["qpdf", "--check", f], capture_output=True).returncode != 0:
            print("%s: qpdf --check fails on %s" % (kind, f))
            fail = 1
    want = [(842, 595) if t == "landscape" else (595, 842) for t in TURNS]
    print("%s: %d jobs, pages %s" % (kind, len(files), pages))
    if pages != want:
        print("%s: pages %s, expected %s" % (kind, pages, want))
        fail = 1
    worst = 0.0
    n = 0
    for f in files:
        text = run(["pdftotext", f, "-"])
        words = words_of(f)
        for p in range(max((w[0] for w in words), default=-1) + 1):
            # The page's number is in its lines' text.
            on = [w for w in words if w[0] == p]
            m = re.search(r" p(\d)\b", " ".join(w[3] for w in on))
            if not m:
                print("%s: a page of %s without its number" % (kind, f))
                fail = 1
                continue
            num = int(m.group(1))
            n += 1
            for _, _, _, _, line in page_lines(num):
                if line not in text.replace("\n", " ") and line not in text:
                    print("%s page %d: line missing: %s" % (kind, num, line))
                    fail = 1
            if kind == "gpprint":
                continue
            exp = expected_words(num)
            got = [(w[1], w[2]) for w in on]
            if len(got) != len(exp):
                print("%s page %d: %d words, expected %d" % (kind, num, len(got), len(exp)))
                fail = 1
                continue
            a, b = fit([(e[0], g[0]) for e, g in zip(exp, got)] + [(e[1], g[1]) for e, g in zip(exp, got)])
            for e, g in zip(exp, got):
                for c, pdfx in ((e[0], g[0]), (e[1], g[1])):
                    worst = max(worst, abs((pdfx - b) / a - c))
    print("%s: %d pages%s" % (kind, n, "" if kind == "gpprint" else
                               ", word edges at most %.2f px off the screen canvas's" % worst))
    if n != len(TURNS) or worst > WORD_TOLERANCE:
        fail = 1
    if kind == "gdimeta" and shutil.which("emf2svg-conv"):
        for i in range(len(TURNS)):
            emf = "%s-%d.emf" % (prefix, i + 1)
            svg, png = emf[:-4] + ".svg", emf[:-4] + "-emf.png"
            run(["emf2svg-conv", "-i", emf, "-o", svg])
            run(["rsvg-convert", "-b", "white", "-o", png, svg])
            ref = emf[:-4] + "-screen.png"
            w, h = (1123, 794) if TURNS[i] == "landscape" else (794, 1123)
            with open(emf[:-4] + ".txt", "w") as s:
                s.write(page(i + 1) + "\n")
            run([TOOL, emf[:-4] + ".txt", ref, "--canvas", "gdi", "--size", "%dx%d" % (w, h)])
            a, b = ink_box(png), ink_box(ref)
            off = max(abs(p - q) for p, q in zip(a, b))
            print("%s page %d: emf2svg ink %s vs replay %s" % (kind, i + 1, a, b))
            if off > 2:
                fail = 1
    return fail


def main():
    out_dir = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="printgdi-")
    os.makedirs(out_dir, exist_ok=True)
    scene = os.path.join(out_dir, "pages.txt")
    with open(scene, "w") as f:
        for i, t in enumerate(TURNS):
            if i:
                f.write("newpage %s\n" % t)
            f.write(page(i + 1) + "\n")
    fail = 0
    for kind in ("gdimeta", "dxmeta", "gpprint"):
        fail |= check_kind(kind, out_dir, scene)
    print("FAILED" if fail else "all checks passed")
    return fail


if __name__ == "__main__":
    sys.exit(main())
