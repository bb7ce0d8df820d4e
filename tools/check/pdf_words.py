#!/usr/bin/env python3
"""Words of the PDF engine's text against pdftotext -raw, per file.

  python3 tools/check/pdf_words.py PDFPROBE FILE.pdf...
  python3 tools/check/pdf_words.py --corpus [-j N] PDFPROBE [DIR|FILE.pdf...]

The second form compares the plain text only, over every PDF (and .pdf.gz)
under the folders given (default /usr/share/doc, the documentation packages
installed): one line per file that keeps less than 97.5 %, then the share of
pdftotext's words over the whole corpus and the files that lose more than half
of theirs. Files pdftotext reads no word from are left out of the figure.

For each file: the share of pdftotext's words (as a multiset) that the engine's
plain text holds, the same for the text content of its styled HTML, the number
of C0 control characters (words compared after NFKC, as pdftotext writes
ligatures as their letters) in either (CR and LF of the plain text aside), and
whether xmllint --html finds errors in the HTML. Needs poppler-utils and
libxml2-utils.
"""
import collections
import concurrent.futures
import gzip
import html.parser
import os
import re
import subprocess
import sys
import tempfile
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


def corpus_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for root, _, names in os.walk(path):
            for n in sorted(names):
                if n.lower().endswith((".pdf", ".pdf.gz")):
                    yield os.path.join(root, n)


def text_counts(probe, path):
    """(pdftotext's word count, the count the engine's plain text holds, exit status)."""
    with tempfile.TemporaryDirectory() as tmp:
        if path.endswith(".gz"):
            plain = os.path.join(tmp, "f.pdf")
            with gzip.open(path) as src, open(plain, "wb") as dst:
                dst.write(src.read())
            path = plain
        ref = words(subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", path, "-"], capture_output=True,
                                   text=True, errors="replace").stdout)
        try:
            run = subprocess.run([probe, "text", path], capture_output=True, text=True, errors="replace",
                                 timeout=300)
            ours, status = words(run.stdout), run.returncode
        except subprocess.TimeoutExpired:
            ours, status = collections.Counter(), "timeout"
    total = sum(ref.values())
    return total, sum(min(n, ours[w]) for w, n in ref.items()), status


def corpus(args):
    jobs = 4
    if args[:1] == ["-j"]:
        jobs, args = int(args[1]), args[2:]
    probe, paths = args[0], args[1:] or ["/usr/share/doc"]
    files = list(corpus_files(paths))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda f: text_counts(probe, f), files))
    all_ref = all_found = 0
    halved = []
    for f, (ref, found, status) in zip(files, results):
        if ref == 0:
            continue
        all_ref += ref
        all_found += found
        share_ = 100.0 * found / ref
        if share_ < 97.5 or status != 0:
            print("%7.2f %% of %7d  %s%s" % (share_, ref, f, "" if status == 0 else "  (exit %s)" % status))
        if found * 2 < ref:
            halved.append(f)
    counted = sum(1 for r in results if r[0])
    print("files: %d (%d with words); words: %d; text-only: %.2f %% of pdftotext's words; files losing more "
          "than half: %d" % (len(files), counted, all_ref, 100.0 * all_found / max(all_ref, 1), len(halved)))
    for f in halved:
        print("  loses more than half: " + f)


def main():
    if sys.argv[1:2] == ["--corpus"]:
        corpus(sys.argv[2:])
        return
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
