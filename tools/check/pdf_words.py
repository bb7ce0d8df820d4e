#!/usr/bin/env python3
"""Words of the PDF engine's text against pdftotext -raw, per file.

  python3 tools/check/pdf_words.py PDFPROBE FILE.pdf...

For each file: the share of pdftotext's words (as a multiset) that the engine's
plain text holds, the same for the text content of its styled HTML, the number
of C0 control characters (words compared after NFKC, as pdftotext writes
ligatures as their letters) in either (CR and LF of the plain text aside), and
whether xmllint --html finds errors in the HTML. Needs poppler-utils and
libxml2-utils.
"""
import collections
import html.parser
import re
import subprocess
import sys
import unicodedata

WORD = re.compile(r"\w+", re.UNICODE)


class TextOf(html.parser.HTMLParser):
    """The text a browser's innerText gives: p ends a line, style is skipped."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("style", "script"):
            self.skip += 1

    def handle_endtag(self, tag):
        if tag in ("style", "script"):
            self.skip -= 1
        elif tag in ("p", "div"):
            self.parts.append("\n")

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def words(text):
    # Ligatures and other compatibility forms as pdftotext writes them.
    return collections.Counter(WORD.findall(unicodedata.normalize("NFKC", text)))


def share(reference, ours):
    total = sum(reference.values())
    found = sum(min(n, ours[w]) for w, n in reference.items())
    return 100.0 * found / total if total else 100.0


def controls(text):
    return sum(1 for c in text if ord(c) < 32 and c not in "\r\n")


def main():
    probe, files = sys.argv[1], sys.argv[2:]
    print("%-28s %7s %7s %7s %5s %5s %s" % ("file", "words", "text%", "html%", "C0t", "C0h", "xmllint"))
    for f in files:
        ref = words(subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", f, "-"], capture_output=True,
                                   text=True).stdout)
        text = subprocess.run([probe, "text", f], capture_output=True, text=True, errors="replace").stdout
        page = subprocess.run([probe, "html", f], capture_output=True, text=True, errors="replace").stdout
        parser = TextOf()
        parser.feed(page)
        inner = "".join(parser.parts)
        lint = subprocess.run(["xmllint", "--html", "--noout", "-"], input=page.encode(), capture_output=True)
        errors = len([l for l in lint.stderr.decode(errors="replace").splitlines() if "error" in l])
        print("%-28s %7d %7.2f %7.2f %5d %5d %s" % (f.split("/")[-1][:28], sum(ref.values()), share(ref, words(text)),
                                                  share(ref, words(inner)), controls(text), controls(inner),
                                                  "ok" if errors == 0 else "%d errors" % errors))


if __name__ == "__main__":
    main()
