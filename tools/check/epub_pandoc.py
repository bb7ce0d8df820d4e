#!/usr/bin/python3
"""The EPUB reader against pandoc: books made by pandoc from READMEs with pictures
(in a subfolder) and an embedded DejaVu font are read by convprobe; the check
needs at least 98 % of the words of `pandoc b.epub -t plain` in our text, every
picture data URL equal to a picture entry of the book, and every @font-face data
URL a WOFF file that fontTools opens with the font's glyph count.

    tools/check/epub_pandoc.py [build folder]
"""
import base64
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from html import unescape as html_unescape

from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pandoc_books import PICTURES, READMES, word_share, write_readme  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
PROBE = os.path.join(BUILD, "bin", "convprobe")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def main():
    glyphs = len(TTFont(FONT).getGlyphOrder())
    failed = 0
    for readme in [r for r in READMES if os.path.exists(r)]:
        tmp = tempfile.mkdtemp(prefix="epubcheck")
        try:
            write_readme(readme, tmp, "img")
            with open(os.path.join(tmp, "font.css"), "w") as f:
                f.write("@font-face { font-family: DejaVu; src: url(../fonts/%s); }\nbody { font-family: DejaVu; }\n"
                        % os.path.basename(FONT))
            book = os.path.join(tmp, "b.epub")
            subprocess.run(["pandoc", "-o", book, "README.md", "--epub-embed-font=" + FONT, "--css", "font.css",
                            "--metadata", "title=Check"], cwd=tmp, check=True)
            plain = subprocess.run(["pandoc", book, "-t", "plain"], capture_output=True, text=True, check=True).stdout
            text = subprocess.run([PROBE, "epub-text", book], capture_output=True, text=True, check=True).stdout
            html = subprocess.run([PROBE, "epub-html", book], capture_output=True, text=True, check=True).stdout
            share = word_share(plain, text)
            with zipfile.ZipFile(book) as z:
                entries = {z.read(i) for i in z.infolist() if i.filename.lower().endswith(".png")}
            urls = re.findall(r'src="data:image/bitmap;base64,([^"]*)"', html)
            same = [base64.b64decode(re.sub(r"\s", "", html_unescape(u))) in entries for u in urls]
            fonts = re.findall(r"data:font/woff;base64,([^')\"]*)", html)
            counts = []
            for f in fonts:
                t = TTFont(io.BytesIO(base64.b64decode(re.sub(r"\s", "", html_unescape(f)))))
                counts.append((t.flavor, len(t.getGlyphOrder())))
            ok = (share >= 0.98 and len(urls) == len(PICTURES) and all(same) and fonts
                  and all(c == ("woff", glyphs) for c in counts))
            failed += not ok
            print("%-45s words %5.1f %%  pictures %d/%d equal  fonts %s  %s" % (
                readme, share * 100, sum(same), len(urls), counts, "ok" if ok else "FAILED"))
        finally:
            shutil.rmtree(tmp)
    print("%d failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
