#!/usr/bin/env python3
"""Paged columns beside chromium's print: a page of 40 paragraphs in a
column-count: 2 box (with a red column rule) is printed by docprobe and by
chromium-headless-shell --print-to-pdf from the same HTML and @page rule; the
text lines of each column of each page are counted from pdftotext -bbox-layout
(a line left of the page's middle is the first column's), and the column rule
is found on each page drawn at 50 dpi (pdftoppm; the red pixels' box, by
imagemagick). Prints per page both line counts and both rules (x, top and
height in those pixels), the words of both files, and with --png DIR keeps
both files' pages side by side to look at.

  python3 tools/check/pdf_columns.py [build dir] [--png DIR]
Exits 1 when a column's lines differ from chromium's by more than --slack
(default 1) or words are missing. Needs poppler-utils and imagemagick.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
         "dolore magna aliqua").split()


def page_html():
    rnd = random.Random(7)
    paras = "".join("<p>%d. %s</p>" % (i + 1, " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(20, 70))))
                    for i in range(40))
    return ("<!DOCTYPE html><html><head><style>@page {size: A4; margin: 15px} "
            "body {margin: 0; font: 16px/20px 'DejaVu Sans'} p {margin: 0 0 20px} "
            ".cols {column-count: 2; column-gap: 40px; column-rule: 2px solid #c00}</style></head><body>"
            "<h1 style='font-size:24px;line-height:30px;margin:0 0 20px'>Two columns</h1>"
            "<div class=cols>%s</div><p>After the columns.</p></body></html>" % paras)


def column_lines(pdf):
    """Per page, the number of text lines left and right of the middle."""
    xml = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], capture_output=True, text=True, check=True).stdout
    xml = re.sub(r"<!DOCTYPE[^>]*>", "", xml)
    ns = {"x": "http://www.w3.org/1999/xhtml"}
    pages = []
    for p in ET.fromstring(xml).iter("{http://www.w3.org/1999/xhtml}page"):
        mid = float(p.get("width")) / 2
        left = right = 0
        for line in p.iterfind(".//x:line", ns):
            if float(line.get("xMin")) < mid:
                left += 1
            else:
                right += 1
        pages.append((left, right))
    return pages


def rules(pdf, folder, name):
    """Per page, the column rule's x, top and height at 50 dpi (None: no rule)."""
    subprocess.run(["pdftoppm", "-r", "50", "-png", pdf, os.path.join(folder, name)], check=True)
    out = []
    for f in sorted(f for f in os.listdir(folder) if f.startswith(name + "-")):
        box = subprocess.run(["convert", os.path.join(folder, f), "-fuzz", "25%", "-fill", "white", "+opaque",
                              "#cc0000", "-trim", "info:-"], capture_output=True, text=True).stdout.split()
        m = re.match(r"(\d+)x(\d+)$", box[2]) if len(box) > 3 else None
        off = re.match(r"\d+x\d+\+(\d+)\+(\d+)", box[3]) if len(box) > 3 else None
        out.append((int(off.group(1)), int(off.group(2)), int(m.group(2))) if m and off and m.group(1) == "1" else None)
    return out


def words(pdf):
    return len(subprocess.run(["pdftotext", "-raw", pdf, "-"], capture_output=True, text=True).stdout.split())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--png")
    ap.add_argument("--slack", type=int, default=1)
    a = ap.parse_args()
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not browser:
        sys.exit("chromium-headless-shell is not installed")
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "columns.html")
        ours, theirs = os.path.join(tmp, "ours.pdf"), os.path.join(tmp, "chromium.pdf")
        with open(src, "w", encoding="utf-8") as f:
            f.write(page_html())
        subprocess.run([os.path.join(a.build, "bin", "docprobe"), "pdf", "--out", ours, src], check=True,
                       capture_output=True)
        subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                        "--print-to-pdf=" + theirs, "file://" + src], capture_output=True)
        o, c = column_lines(ours), column_lines(theirs)
        pngs = a.png or tmp
        os.makedirs(pngs, exist_ok=True)
        ro, rc = rules(ours, pngs, "ours"), rules(theirs, pngs, "chromium")
        bad = len(o) != len(c)
        print("pages: ours %d, chromium %d" % (len(o), len(c)))
        for i in range(max(len(o), len(c))):
            po, pc = (o[i] if i < len(o) else (0, 0)), (c[i] if i < len(c) else (0, 0))
            diff = max(abs(po[0] - pc[0]), abs(po[1] - pc[1]))
            bad |= diff > a.slack
            rule = lambda r, i: "x %d top %d height %d" % r[i] if i < len(r) and r[i] else "none"
            print("page %d: lines per column ours %d + %d, chromium %d + %d%s; rule ours %s, chromium %s" %
                  (i + 1, po[0], po[1], pc[0], pc[1], "" if diff <= a.slack else " (off by %d)" % diff, rule(ro, i),
                   rule(rc, i)))
        wo, wc = words(ours), words(theirs)
        bad |= wo < wc
        print("words: ours %d, chromium %d" % (wo, wc))
        if a.png:
            for name in ("ours", "chromium"):
                pngs = sorted(f for f in os.listdir(a.png) if f.startswith(name + "-"))
                subprocess.run(["convert"] + [os.path.join(a.png, f) for f in pngs] +
                               ["+append", os.path.join(a.png, name + ".png")], check=True)
            subprocess.run(["convert", os.path.join(a.png, "ours.png"), os.path.join(a.png, "chromium.png"), "-append",
                            os.path.join(a.png, "both.png")], check=True)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
