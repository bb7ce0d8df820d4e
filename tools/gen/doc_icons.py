#!/usr/bin/python3
"""Writes tests/fixtures/doc/icons.doc, the drawing objects of a manual page saved by
LibreOffice as DOC: an HTML page (kept as src/icons.html) with the Python manual's
logo (an SVG), Debian Reference's note icon (a PNG) in the middle of a line and a
horizontal rule is made DOCX by pandoc without an SVG converter on its path, so the
logo is left without a picture, as pages of the Python manual are; LibreOffice
saves that as DOC. LibreOffice writes the logo and the rule as drawing objects in
SHAPE fields and the icon as an inline picture; icons.lo.txt lists the pictures of
LibreOffice's own HTML export of the DOC (kind and size in pixels), what the tests
compare with. linked.doc is the same page saved as DOC by LibreOffice's own HTML
import, which links its pictures (their file names only) rather than holding them;
linked.lo.txt lists its pictures likewise.

    tools/gen/doc_icons.py
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "golden"))
from doc_fixtures import OUT, PROFILE, convert  # noqa: E402

LOGO = "/usr/share/doc/python3-all-dev/html/_static/py.svg"
NOTE = "/usr/share/debian-reference/images/note.png"

PAGE = """<html><body>
<p><img src="py.svg" alt="Python logo" width="16" height="16"> Python 3.11 documentation</p>
<p>Press the <img src="note.png" alt="[Note]"> note icon to read the note: the GUI desktop environment is
installed as a task.</p>
<hr>
<p>The so-called CSV (Comma Separated Values) format is the most common import and export format for
spreadsheets and databases.</p>
</body></html>
"""


def lo_pictures(doc, tmp):
    """The pictures of LibreOffice's HTML export: drawing objects and images with
    their sizes, in document order."""
    out = os.path.join(tmp, "export")
    convert(doc, out, "html")
    name = os.path.splitext(os.path.basename(doc))[0]
    with open(os.path.join(out, name + ".html"), encoding="utf-8", errors="replace") as f:
        html = f.read()
    lines = []
    for tag in re.findall(r"<img [^>]*>", html):
        name = re.search(r'name="([^"]*)"', tag).group(1)
        kind = "drawing" if name.startswith("DrawObject") else "picture"
        lines.append("%s\t%s\t%s" % (kind, re.search(r'width="(\d+)"', tag).group(1),
                                     re.search(r'height="(\d+)"', tag).group(1)))
    return lines


def main():
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(LOGO, os.path.join(tmp, "py.svg"))
        shutil.copy(NOTE, os.path.join(tmp, "note.png"))
        page = os.path.join(tmp, "icons.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(PAGE)
        shutil.copy(page, os.path.join(OUT, "src", "icons.html"))
        # pandoc alone on the path: no rsvg-convert, so the SVG gets no picture.
        bare = os.path.join(tmp, "bin")
        os.mkdir(bare)
        os.symlink(shutil.which("pandoc"), os.path.join(bare, "pandoc"))
        docx = os.path.join(tmp, "icons.docx")
        subprocess.run(["pandoc", "-f", "html", "-t", "docx", "-o", docx, page], check=True, cwd=tmp,
                       env=dict(os.environ, PATH=bare), stderr=subprocess.DEVNULL)
        convert(docx, OUT)
        linked = os.path.join(tmp, "linked.html")
        shutil.copy(page, linked)
        subprocess.run(["soffice", PROFILE, "--headless", "--infilter=HTML (StarWriter)", "--convert-to",
                        "doc:MS Word 97", "--outdir", OUT, linked], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        for name in ("icons", "linked"):
            lines = lo_pictures(os.path.join(OUT, name + ".doc"), tmp)
            with open(os.path.join(OUT, name + ".lo.txt"), "w") as f:
                f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
