#!/usr/bin/python3
"""Writes each document as a standalone page (`officeprobe --page`) and parses it
with html5lib (python3-html5lib) as a browser would; prints the parse errors a
page and exits 1 when any page has one. Without arguments it takes one file of
every format from tests/fixtures; Markdown files and pandoc's FictionBook of them
are good real-world inputs (pandoc -t fb2 README.md -o README.fb2).

    BUILD=build tools/check/page_html5lib.py [FILE...]   (from the source root)
"""
import os
import subprocess
import sys

import html5lib

DEFAULT = [
    "tests/fixtures/docx/plain.docx", "tests/fixtures/doc/table.doc", "tests/fixtures/sheets/formats.xlsx",
    "tests/fixtures/sheets/formats.xls", "tests/fixtures/sheets/tables.sxc", "tests/fixtures/ppt/deck.ppt",
    "tests/fixtures/tools/sample.pptx", "tests/fixtures/tools/sample.rtf", "tests/fixtures/tools/sample.epub",
    "tests/fixtures/tools/sample.fb2", "tests/fixtures/tools/sample.md", "tests/fixtures/pdf/groff.pdf",
    "tests/fixtures/msg/full.msg", "tests/fixtures/markup/cyrillic-utf8.html", "tests/fixtures/sheets/formats.csv",
]


def main():
    probe = os.path.join(os.environ.get("BUILD", "build"), "bin", "officeprobe")
    failed = 0
    for path in sys.argv[1:] or DEFAULT:
        r = subprocess.run([probe, "--page", path], capture_output=True)
        if r.returncode != 0:
            print("FAIL %s: %s" % (path, r.stderr.decode(errors="replace").strip()))
            failed += 1
            continue
        parser = html5lib.HTMLParser()
        parser.parse(r.stdout)
        errors = ["%d:%d %s %s" % (line, col, code, data or "") for (line, col), code, data in parser.errors]
        print("%-4s %s: %d errors %s" % ("ok" if not errors else "FAIL", path, len(errors), "; ".join(errors[:5])))
        failed += bool(errors)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
