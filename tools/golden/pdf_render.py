#!/usr/bin/python3
"""Golden tables of the page-rendering checks, from poppler-utils and qpdf:
for each fixture, tests/pdf/golden/render/<name>.txt holds the page count
(qpdf --show-npages), each page's size in points and rotation (pdfinfo), the
non-empty line count of `pdftotext -raw`, and every word of `pdftotext -bbox`
with its box in points. tests/pdf/pdfrender_real_test.cpp compares the engine's
HTML and text with them.

    tools/golden/pdf_render.py           write the tables
    tools/golden/pdf_render.py --check   also run build/bin/pdfprobe html on each
                                         fixture through xmllint --html and html5lib:
                                         well-formed, and page divisions hold only
                                         p, span, a, div and svg elements

Run from the source root (fixtures: tools/golden/pdf_render_fixtures.sh).
"""
import html
import os
import re
import subprocess
import sys

FIXTURES = [
    "groff", "groff-objstm", "ps2pdf", "ps2pdf-objstm", "pango-dejavu", "pango-cantarell",
    "render/pango-scripts", "render/pango-cantarell2", "render/libreoffice-links",
    "render/libreoffice-objstm", "render/ps2pdf-type3", "render/overlay", "render/rotated",
]
OUT = "tests/pdf/golden/render"
# Words of Type 3 fonts: their glyphs are drawn by procedures, the engine writes
# no text for them.
DRAWN = {"render/ps2pdf-type3": ["\u25a1|\u25a1|"]}
# pdftotext reads the text of a turned page one word per line: the line count
# is that of the page turned back.
TURNED = {"render/rotated": "-90:1"}


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout.decode("utf-8")


def table(name):
    path = "tests/fixtures/pdf/%s.pdf" % name
    n = int(run("qpdf", "--show-npages", path).strip())
    rows = ["# made by tools/golden/pdf_render.py from qpdf, pdfinfo and pdftotext", "pages %d" % n]
    info = run("pdfinfo", "-f", "1", "-l", str(n), path)
    for i in range(1, n + 1):
        size = re.search(r"Page +%d size: +([\d.]+) x ([\d.]+)" % i, info)
        rot = re.search(r"Page +%d rot: +(\d+)" % i, info)
        rows.append("page %d %s %s %s" % (i - 1, size.group(1), size.group(2), rot.group(1) if rot else "0"))
    raw_path = path
    if name in TURNED:
        raw_path = "/tmp/pdf_render_turned.pdf"
        subprocess.run(["qpdf", path, "--rotate=" + TURNED[name], "--", raw_path], capture_output=True)
    raw = run("pdftotext", "-raw", "-enc", "UTF-8", raw_path, "-")
    rows.append("lines %d" % sum(1 for l in raw.split("\n") if l.strip() and l != "\f"))
    rows += ["drawn %s" % w for w in DRAWN.get(name, [])]
    bbox = run("pdftotext", "-bbox", "-enc", "UTF-8", path, "-")
    page = -1
    for line in bbox.split("\n"):
        if "<page " in line:
            page += 1
        m = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*)</word>', line)
        if m:
            word = html.unescape(m.group(5))
            rows.append("word %d %s %s %s %s %s" % (page, m.group(1), m.group(2), m.group(3), m.group(4), word))
    return rows


def check(name):
    import html5lib
    out = subprocess.run(["build/bin/pdfprobe", "html", "tests/fixtures/pdf/%s.pdf" % name],
                         check=True, capture_output=True).stdout
    doc = b"<!DOCTYPE html><html><head><meta charset=utf-8></head><body>" + out + b"</body></html>"
    lint = subprocess.run(["xmllint", "--html", "--noout", "-"], input=doc, capture_output=True)
    problems = lint.stderr.decode().strip()
    tree = html5lib.parse(doc, namespaceHTMLElements=False)
    tags = set()
    for div in tree.iter("div"):
        if "pdfpage" in (div.get("class") or ""):
            for e in div.iter():
                if e is not div:
                    tags.add(e.tag.split("}")[-1])
    extra = tags - {"p", "span", "a", "div", "svg"}
    print("%-28s xmllint %s, elements in pages: %s%s" % (
        name, "clean" if not problems else "REPORTS " + problems[:200], " ".join(sorted(tags)),
        "" if not extra else "  UNEXPECTED " + " ".join(sorted(extra))))
    return not problems and not extra


def main():
    os.makedirs(OUT, exist_ok=True)
    ok = True
    for name in FIXTURES:
        rows = table(name)
        with open("%s/%s.txt" % (OUT, name.replace("render/", "")), "w", encoding="utf-8") as f:
            f.write("\n".join(rows) + "\n")
        if "--check" in sys.argv:
            ok = check(name) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
