#!/usr/bin/python3
"""The FictionBook reader against pandoc: books made by `pandoc -t fb2` from
READMEs with pictures are read by convprobe; the check needs at least 98 % of the
words of `pandoc b.fb2 -t plain` in our text-only output, and
`GetResource` of every binary equal to python's Base64 decoding of it.

    tools/check/fb2_pandoc.py [build folder]
"""
import base64
import collections
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
PROBE = os.path.join(BUILD, "src", "convert", "convprobe")
READMES = ["/usr/share/doc/git/README.md", "/usr/share/doc/ccache/README.md",
           "/usr/share/doc/fonts-dejavu-core/README.md", "/usr/share/doc/libglib2.0-0/README.md"]
PICTURES = sorted(p for p in glob.glob("/usr/share/icons/**/*.png", recursive=True) if os.path.getsize(p) > 2000)[:3]


def words(text):
    return collections.Counter(re.findall(r"\w+", text.lower()))


def main():
    failed = 0
    for readme in [r for r in READMES if os.path.exists(r)]:
        tmp = tempfile.mkdtemp(prefix="fb2check")
        try:
            md = open(readme, encoding="utf-8", errors="replace").read()
            md = re.sub(r"!\[[^\]]*\]\(https?:[^)]*\)|<img[^>]*>", "", md)  # no network for remote pictures
            for i, pic in enumerate(PICTURES):
                shutil.copy(pic, os.path.join(tmp, "p%d.png" % i))
                md += "\n\nPicture %d\n\n![picture %d](p%d.png)\n" % (i, i, i)
            with open(os.path.join(tmp, "README.md"), "w", encoding="utf-8") as f:
                f.write(md)
            book = os.path.join(tmp, "b.fb2")
            subprocess.run(["pandoc", "-o", book, "README.md", "-t", "fb2"], cwd=tmp, check=True)
            plain = subprocess.run(["pandoc", book, "-t", "plain"], capture_output=True, text=True, check=True).stdout
            # Known difference: pandoc shows a picture's alternative text, which
            # text-only reading (element text only) leaves out.
            plain = re.sub(r"\[picture \d+\]", "", plain)
            text = subprocess.run([PROBE, "fb2-text", book], capture_output=True, text=True, check=True).stdout
            want, got = words(plain), words(text)
            share = sum(min(n, got[w]) for w, n in want.items()) / max(1, sum(want.values()))
            binaries = [e for e in ET.parse(book).getroot() if e.tag.endswith("binary")]
            same = 0
            for b in binaries:
                ours = subprocess.run([PROBE, "fb2-resource", book, b.get("id")], capture_output=True, text=True,
                                      check=True).stdout.strip()
                same += bytes.fromhex(ours) == base64.b64decode(b.text or "")
            ok = share >= 0.98 and binaries and same == len(binaries)
            failed += not ok
            print("%-45s words %5.1f %%  binaries %d/%d equal  %s" % (readme, share * 100, same, len(binaries),
                                                                     "ok" if ok else "FAILED"))
        finally:
            shutil.rmtree(tmp)
    print("%d failed" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
