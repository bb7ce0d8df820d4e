#!/usr/bin/python3
"""Converted DOCX files parse in html5lib to the tree their markup states.

Each file is converted with `officeprobe --html`; html5lib parses the result and
reports the tree-building errors a mis-nested document raises (an end tag with no
open element, a formatting element closed out of order, a table or list moved out
of where it was written). Prints each file's errors and the count of clean files.

    tools/check/docx_nesting.py OFFICEPROBE FILE.docx...
"""
import subprocess
import sys

import html5lib

# html5lib's names for the repairs a mis-nested tree needs; parse errors about
# the document's head or doctype say nothing about nesting.
NESTING = ("unexpected-end-tag", "adoption-agency", "end-tag-too-early", "unexpected-start-tag-implies-end-tag",
           "unexpected-cell", "unexpected-table", "unexpected-form", "end-tag-too-early-named",
           "unexpected-implied-end-tag", "eof-in-table", "expected-one-end-tag-but-got-another")


def main():
    probe, files = sys.argv[1], sys.argv[2:]
    clean = 0
    for path in files:
        html = subprocess.run([probe, "--html", path], capture_output=True, check=False).stdout.decode("utf-8", "replace")
        parser = html5lib.HTMLParser(strict=False)
        parser.parseFragment(html)
        errors = [e[1] for e in parser.errors if e[1].startswith(NESTING)]
        if errors:
            print("%s: %d nesting errors (%s)" % (path, len(errors), ", ".join(sorted(set(errors)))))
        else:
            clean += 1
    print("%d of %d files well nested" % (clean, len(files)))
    return 0 if clean == len(files) else 1


if __name__ == "__main__":
    sys.exit(main())
