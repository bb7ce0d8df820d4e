#!/usr/bin/python3
"""Encrypted files made by qpdf, opened by the engine's probe and compared with
qpdf and pdfinfo reading the same file: pages, title, outline and the decoded
bytes of every stream the engine decodes itself; and the styled HTML and the
text-only text, byte for byte, with those of the file's own `qpdf --decrypt` copy.

  tools/check/pdf_encrypted_check.py [--pages] [build-dir] [count]

--pages compares only the rendered pages (much faster: no qpdf run per stream).

Makes <count> (default 200) files with `qpdf --encrypt "" oN 256` (revision 6, a
random salt each) from tests/fixtures/pdf/filters.pdf, and one file in every
method qpdf writes from each plain fixture (also the page-rendering and font
fixtures), with and without object streams.
Needs: qpdf, poppler-utils.
"""
import base64
import glob
import hashlib
import io
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../golden"))
import pdf_documents  # noqa: E402

ROOT = pdf_documents.ROOT
METHODS = [["40"], ["128"], ["128", "--force-V4"], ["128", "--use-aes=y"],
           ["128", "--use-aes=y", "--cleartext-metadata"], ["256", "--force-R5"], ["256"]]


def probe(build, *args):
    return subprocess.run([os.path.join(build, "bin/pdfprobe"), *args], capture_output=True, check=True).stdout


def without_font_dates(html):
    """The HTML with each embedded font's bytes replaced by a digest of its tables,
    the head table's dates and checksum zeroed: a saved font is stamped with the
    time it was written, so two renderings a second apart differ there only."""
    from fontTools.ttLib import TTFont

    def digest(m):
        font = TTFont(io.BytesIO(base64.b64decode(m.group(2))), lazy=True)
        h = hashlib.md5()
        for tag in sorted(font.reader.keys()):
            data = bytearray(font.reader[tag])
            if tag == "head" and len(data) >= 36:
                data[8:12] = bytes(4)  # the whole-font checksum, which the date changes
                data[20:36] = bytes(16)  # created and modified
            h.update(tag.encode() + bytes(data))
        return m.group(1) + h.hexdigest().encode()

    return re.sub(rb"(data:font/[a-z0-9]+;base64,)([A-Za-z0-9+/=]+)", digest, html)


def same_pages(build, path):
    """Pages render as those of qpdf's decrypted copy (which keeps the object numbers)."""
    clear = path[:-4] + "-clear.pdf"
    subprocess.run(["qpdf", "--decrypt", path, clear], check=False, capture_output=True)
    bad = [f"{what} differs from that of qpdf --decrypt" for what in ("html", "text")
           if without_font_dates(probe(build, what, path)) != without_font_dates(probe(build, what, clear))]
    os.remove(clear)
    return bad


def compare(build, path, pages_only=False):
    if pages_only:
        return same_pages(build, path)
    want = pdf_documents.document_lines(path)
    got = probe(build, "open", path).decode().splitlines()
    head = [l for l in want if not l.startswith("stream ")]
    # The probe prints the outline's ids as pdfpageN, the golden lines N.
    mine = []
    for l in got:
        if l.startswith("toc "):
            _, level, ident, *title = l.split(" ")
            ident = ident[7:] if ident.startswith("pdfpage") and ident != "pdfpage-1" else "-"
            l = " ".join(["toc", level, ident, *title])
        mine.append(l)
    bad = [] if mine == head else [f"open: {mine} != {head}"]
    bad += same_pages(build, path)
    for l in want:
        if l.startswith("stream "):
            _, n, md5, length = l.split()
            data = probe(build, "stream", path, n)
            if hashlib.md5(data).hexdigest() != md5:
                bad.append(f"stream {n}: {len(data)} bytes, want {length}")
    return bad


def main():
    args = [a for a in sys.argv[1:] if a != "--pages"]
    pages_only = len(args) < len(sys.argv) - 1
    build = args[0] if args else os.path.join(ROOT, "build")
    count = int(args[1]) if len(args) > 1 else 200
    files = bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        jobs = []
        for n in range(1, count + 1):
            jobs.append((os.path.join(ROOT, "tests/fixtures/pdf/filters.pdf"), ["256"], f"o{n}", f"r6-{n}", []))
        for src in sorted(glob.glob(os.path.join(ROOT, "tests/fixtures/pdf/*.pdf")) +
                          glob.glob(os.path.join(ROOT, "tests/fixtures/pdf/render/*.pdf")) +
                          glob.glob(os.path.join(ROOT, "tests/fixtures/pdf/fonts/*.pdf"))):
            name = os.path.basename(src)[:-4]
            if name.startswith("damaged-"):
                continue
            for i, m in enumerate(METHODS):
                for streams in ("disable", "generate"):
                    jobs.append((src, m, "owner", f"{name}-{i}-{streams}", [f"--object-streams={streams}"]))
        for src, opts, owner, name, extra in jobs:
            out = os.path.join(tmp, name + ".pdf")
            r = subprocess.run(["qpdf", "--allow-weak-crypto", *extra, "--encrypt", "", owner, *opts, "--", src, out],
                               capture_output=True)
            if r.returncode not in (0, 3):
                print(name, "qpdf failed:", r.stderr.decode().strip().splitlines()[0])
                continue
            files += 1
            problems = compare(build, out, pages_only)
            if problems:
                bad += 1
                print(name, *problems, sep="\n  ")
    print(f"{files} encrypted files, {bad} differ", flush=True)


if __name__ == "__main__":
    main()
