#!/usr/bin/python3
"""Writes the documents of the cross-format check (tools/check/word_crossformat.py):
four pages of the Python manual installed on this machine
(/usr/share/doc/python3-all-dev/html), each made DOCX by pandoc and that one source
saved by LibreOffice as DOCX, DOC and RTF, plus tests/fixtures/wordformats/faults.fodt
saved likewise. The files are large, so they are written to a folder of their own
(not kept in the repository).

    tools/gen/word_crossformat.py [OUT]      (default /tmp/word_crossformat)
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = sys.argv[1] if len(sys.argv) > 1 else "/tmp/word_crossformat"
# The manual's folder differs between the packages that install it.
MANUAL = next((d for d in ("/usr/share/doc/python3-all-dev/html", "/usr/share/doc/python3-doc/html")
               if os.path.isdir(os.path.join(d, "tutorial"))), "/usr/share/doc/python3-all-dev/html")
PAGES = ["tutorial/controlflow.html", "tutorial/datastructures.html", "library/string.html", "library/csv.html"]


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        sources = []
        for page in PAGES:
            name = os.path.splitext(os.path.basename(page))[0]
            src = os.path.join(tmp, name + ".src.docx")
            subprocess.run(["pandoc", "-f", "html", "-t", "docx", "-o", src, os.path.join(MANUAL, page)], check=True,
                           cwd=os.path.dirname(os.path.join(MANUAL, page)), stderr=subprocess.DEVNULL)
            sources.append((name, src))
        faults = os.path.join(ROOT, "tests", "fixtures", "wordformats", "faults.fodt")
        if os.path.exists(faults):
            sources.append(("faults", faults))
        for name, src in sources:
            for fmt in ("docx", "doc", "rtf"):
                conv = os.path.join(tmp, "conv")
                subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://%s/lo" % tmp, "--convert-to",
                                fmt, "--outdir", conv, src], check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                made = os.path.join(conv, os.path.splitext(os.path.basename(src))[0] + "." + fmt)
                shutil.move(made, os.path.join(OUT, name + "." + fmt))
    print(OUT)


if __name__ == "__main__":
    main()
