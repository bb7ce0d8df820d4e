#!/usr/bin/python3
"""The FictionBook reader against pandoc: books made by `pandoc -t fb2` from
READMEs with pictures are read by convprobe; the check needs at least 98 % of the
words of `pandoc b.fb2 -t plain` in our text-only output, and
`GetResource` of every binary equal to python's Base64 decoding of it.

    tools/check/fb2_pandoc.py [build folder]
"""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pandoc_books import READMES, word_share, write_readme  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
PROBE = os.path.join(BUILD, "bin", "convprobe")


def main():
    failed = 0
    for readme in [r for r in READMES if os.path.exists(r)]:
        tmp = tempfile.mkdtemp(prefix="fb2check")
        try:
            write_readme(readme, tmp)
            book = os.path.join(tmp, "b.fb2")
            subprocess.run(["pandoc", "-o", book, "README.md", "-t", "fb2"], cwd=tmp, check=True)
            plain = subprocess.run(["pandoc", book, "-t", "plain"], capture_output=True, text=True, check=True).stdout
            # Known difference: pandoc shows a picture's alternative text, which
            # text-only reading (element text only) leaves out.
            plain = re.sub(r"\[picture \d+\]", "", plain)
            text = subprocess.run([PROBE, "fb2-text", book], capture_output=True, text=True, check=True).stdout
            share = word_share(plain, text)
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
