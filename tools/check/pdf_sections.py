#!/usr/bin/env python3
"""Doc-sections page by page in the PDF output: a document of three sections is
printed by docprobe, and each page's size and orientation (pdfinfo -f N -l N)
and its heading and footer (the first and last line of pdftotext -f N -l N)
must be what the sections ask for:

  section 1, A4: a heading each for the first, odd and even pages, a footer;
  section 2, A4 landscape: no heading of its own (the first section's are used,
    counted from this section's first page), a footer of its own;
  section 3, A4: a heading whose ref names nothing (no heading at all), no
    footer (the second section's is used).

A section governs from the page after the one its element lies on.

  python3 tools/check/pdf_sections.py [build dir]
Prints one line per page and exits 1 on any page that differs. Needs poppler-utils.
"""
import os
import re
import subprocess
import sys
import tempfile

RUNNING = ("<div id=hf style='position:running(heading)'>HeadFirst</div>"
           "<div id=ho style='position:running(heading)'>HeadOdd</div>"
           "<div id=he style='position:running(heading)'>HeadEven</div>"
           "<div id=f1 style='position:running(footer)'>FootOne</div>"
           "<div id=f2 style='position:running(footer)'>FootTwo</div>")
SECTION1 = ("<doc-section size='A4'><header ref=ho style='page:odd'></header>"
            "<header ref=hf style='page:first'></header><header ref=he style='page:even'></header>"
            "<footer ref=f1></footer></doc-section>")
SECTION2 = "<doc-section size='A4 landscape'><footer ref=f2></footer></doc-section>"
SECTION3 = "<doc-section size='A4'><header ref=nowhere></header></doc-section>"


def page(text, after=None):
    return "<p style='page-break-before:always'>%s</p>" % text if after else "<p>%s</p>" % text


BODY = (RUNNING + SECTION1 + page("Body1") + page("Body2", 1) + page("Body3", 1) + SECTION2 + page("Body4", 1) +
        page("Body5", 1) + SECTION3 + page("Body6", 1))

# Per page: width and height in points, heading (None: none), body, footer.
A4, A4L = (595, 842), (842, 595)
WANT = [
    (A4, "HeadFirst", "Body1", "FootOne"),
    (A4, "HeadEven", "Body2", "FootOne"),
    (A4, "HeadOdd", "Body3", "FootOne"),
    (A4L, "HeadFirst", "Body4", "FootTwo"),
    (A4L, "HeadEven", "Body5", "FootTwo"),
    (A4, None, "Body6", "FootTwo"),
]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    probe = os.path.join(build, "bin", "docprobe")
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        src, pdf = os.path.join(tmp, "sections.html"), os.path.join(tmp, "sections.pdf")
        with open(src, "w", encoding="utf-8") as f:
            f.write("<html><body>%s</body></html>" % BODY)
        subprocess.run([probe, "pdf", "--out", pdf, src], check=True, capture_output=True)
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
        count = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
        if count != len(WANT):
            print("pages: %d, want %d" % (count, len(WANT)))
            bad += 1
        for n, (size, head, body, foot) in enumerate(WANT[:count], 1):
            info = subprocess.run(["pdfinfo", "-f", str(n), "-l", str(n), pdf], capture_output=True, text=True).stdout
            w, h = (round(float(v)) for v in re.search(r"size:\s+([\d.]+) x ([\d.]+)", info).groups())
            lines = [l.strip() for l in subprocess.run(["pdftotext", "-f", str(n), "-l", str(n), "-layout", pdf, "-"],
                                                         capture_output=True, text=True).stdout.splitlines()
                     if l.strip()]
            want = [t for t in (head, body, foot) if t]
            ok = (w, h) == size and lines == want
            bad += not ok
            print("page %d: %dx%d pt %s %s%s" % (n, w, h, "landscape" if w > h else "portrait", " / ".join(lines),
                                                "" if ok else "   WANT %dx%d %s" % (size + (" / ".join(want),))))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
