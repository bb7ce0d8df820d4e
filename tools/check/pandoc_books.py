"""What the book checks against pandoc share (tools/check/epub_pandoc.py,
fb2_pandoc.py): the READMEs, the pictures added to them, and the word counts."""
import collections
import glob
import os
import re
import shutil

READMES = ["/usr/share/doc/git/README.md", "/usr/share/doc/ccache/README.md",
           "/usr/share/doc/fonts-dejavu-core/README.md", "/usr/share/doc/libglib2.0-0/README.md"]
PICTURES = sorted(p for p in glob.glob("/usr/share/icons/**/*.png", recursive=True) if os.path.getsize(p) > 2000)[:3]


def words(text):
    return collections.Counter(re.findall(r"\w+", text.lower()))


def word_share(want_text, got_text):
    """The share of the words of want_text (counted with repeats) found in got_text."""
    want, got = words(want_text), words(got_text)
    return sum(min(n, got[w]) for w, n in want.items()) / max(1, sum(want.values()))


def write_readme(readme, tmp, folder=""):
    """tmp/README.md: the README without remote pictures (pandoc would fetch them;
    there is no network here) and with the pictures in tmp/folder appended."""
    md = open(readme, encoding="utf-8", errors="replace").read()
    md = re.sub(r"!\[[^\]]*\]\(https?:[^)]*\)|<img[^>]*>", "", md)
    if folder:
        os.makedirs(os.path.join(tmp, folder), exist_ok=True)
    for i, pic in enumerate(PICTURES):
        name = os.path.join(folder, "p%d.png" % i) if folder else "p%d.png" % i
        shutil.copy(pic, os.path.join(tmp, name))
        md += "\n\nPicture %d\n\n![picture %d](%s)\n" % (i, i, name)
    with open(os.path.join(tmp, "README.md"), "w", encoding="utf-8") as f:
        f.write(md)
