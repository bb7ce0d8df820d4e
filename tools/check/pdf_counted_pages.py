#!/usr/bin/python3
"""The paged print canvas's four pages through every PDF path.

pdfprobe counted draws the pages of the GDI+-role paging checks (A4 portrait
three times, then landscape; a title, a gradient, a curve, an outline, a PNG,
a line of serif text and the footer "Page n of $$|$#") on the GDI+-role print
canvas, which writes its own PDF, and on the recording canvas over the same
canvas class, whose pages go through the engine's "PDF" exporter and the Cairo
one. Checked for all three files: pdfinfo 4 pages of 595 x 842 points and
842 x 595 for the last (Cairo's exact millimetres round to those); pdftotext
of each page the same text in all three (whitespace normalised), with the
footer "Page n of 4"; qpdf --check clean and pdffonts all embedded for the
engine's file. Page images go to OUTDIR to be looked at.

usage: pdf_counted_pages.py PDFPROBE OUTDIR
Needs poppler-utils and qpdf. Exits 1 when a check fails.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PICTURE = os.path.join(ROOT, "tests/fixtures/backends/gdi/rose.png")
KINDS = ("gp", "engine", "cairo")
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def out(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def main():
    probe, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    prefix = os.path.join(outdir, "counted")
    subprocess.run([probe, "counted", prefix, PICTURE], check=True)
    texts = {}
    for kind in KINDS:
        pdf = "%s-%s.pdf" % (prefix, kind)
        info = out("pdfinfo", "-f", "1", "-l", "4", pdf)
        sizes = [(round(float(a)), round(float(b)))
                 for a, b in re.findall(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)", info)]
        check(re.search(r"^Pages:\s+4$", info, re.M) is not None, "%s: 4 pages" % kind)
        check(sizes == [(595, 842)] * 3 + [(842, 595)], "%s: page sizes %s" % (kind, sizes))
        texts[kind] = [" ".join(out("pdftotext", "-f", str(n), "-l", str(n), pdf, "-").split())
                       for n in range(1, 5)]
        for n, t in enumerate(texts[kind], 1):
            check(t.endswith("Page %d of 4" % n) and t.startswith("Glyph table %d" % n),
                  "%s page %d: %r" % (kind, n, t))
        subprocess.run(["pdftoppm", "-r", "48", "-png", pdf, "%s-%s" % (prefix, kind)], check=True)
    for kind in KINDS[1:]:
        check(texts[kind] == texts["gp"], "%s: the same text as the print canvas's own file" % kind)
    engine = prefix + "-engine.pdf"
    q = subprocess.run(["qpdf", "--check", engine], capture_output=True, text=True)
    check(q.returncode == 0 and "WARNING" not in q.stdout + q.stderr, "engine: qpdf --check clean")
    fonts = out("pdffonts", engine).splitlines()[2:]
    check(bool(fonts) and all(re.search(r"\byes\s+\S+\s+yes\b", f) for f in fonts),
          "engine: %d fonts, all embedded with ToUnicode" % len(fonts))
    print("page images in", outdir)
    sys.exit(1 if failures else 0)


main()
