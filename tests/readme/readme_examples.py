#!/usr/bin/env python3
"""Runs every example command of the README's probe section as written.

The section is the one headed "## Command-line probes". Its commands are the
backticked cells of the table's "Example" column and the lines of its code
blocks that start with build/bin/. Each runs under bash in a fresh folder that
holds links named build (to the build folder) and tests (to the sources' tests/),
so the README's relative paths work as they do from the checkout. A command must
exit 0 and write at least one file, and every file it writes must be of a kind
the row's "Writes" cell names, look like that kind (a PNG's signature, a PDF's
header and trailer, JSON that parses, an SVG document in the SVG namespace that
rsvg-convert renders where it is installed, ...) and hold what the example
shows (CONTENT below: words of the document, boxes of the selected elements, a
picture's size): an example whose output loses its content fails, and so does
a new example without a content check.

usage: readme_examples.py SOURCE_DIR BUILD_DIR
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SECTION = "## Command-line probes"


def is_text(data):
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return b"\0" not in data


# Extension -> (word the "Writes" cell must hold, check of the bytes).
KINDS = {
    ".html": ("HTML", lambda d: is_text(d) and b"<" in d),
    ".css": ("CSS", lambda d: is_text(d) and b"{" in d),
    ".svg": ("SVG", lambda d: is_text(d) and b"<svg" in d),
    ".png": ("PNG", lambda d: d.startswith(b"\x89PNG\r\n\x1a\n")),
    ".pdf": ("PDF", lambda d: d.startswith(b"%PDF-") and d.rstrip().endswith(b"%%EOF")),
    ".ttf": ("TrueType", lambda d: d[:4] in (b"\0\1\0\0", b"true")),
    ".woff": ("WOFF", lambda d: d.startswith(b"wOFF")),
    ".emf": ("EMF", lambda d: d[:4] == b"\1\0\0\0" and d[40:44] == b" EMF"),
    ".gif": ("GIF", lambda d: d[:6] in (b"GIF87a", b"GIF89a")),
    ".json": ("JSON", lambda d: is_text(d) and json.loads(d) is not None),
    ".txt": ("text", is_text),
}


def svg_document(d):
    """An SVG file as a viewer reads it: XML whose root is svg in the SVG namespace,
    rendered by rsvg-convert when it is installed."""
    root = ET.fromstring(d)
    if root.tag != "{http://www.w3.org/2000/svg}svg":
        return False
    if shutil.which("rsvg-convert"):
        r = subprocess.run(["rsvg-convert", "-f", "png"], input=d, capture_output=True)
        return r.returncode == 0 and r.stdout.startswith(b"\x89PNG")
    return True


def png_size(d):
    return struct.unpack(">II", d[16:24]) if d[12:16] == b"IHDR" else None


def has(*words):
    return lambda d: all(w.encode() in d for w in words)


def text_of_html(d):
    return re.sub(rb"\s+", b" ", re.sub(rb"<[^>]*>", b" ", re.sub(rb"(?s)<style.*?</style>", b"", d)))


def html_has(*words):
    return lambda d: all(w.encode() in text_of_html(d) for w in words)


def boxes(d):
    elements = json.loads(d).get("elements", [])
    return bool(elements) and all(e.get("w", 0) > 0 and e.get("h", 0) > 0 for e in elements)


# File an example writes -> what it must hold.
CONTENT = {
    "plain.html": html_has("The analytical engine weaves algebraic patterns", "The last paragraph ends here."),
    "groff.html": html_has("Plain text with (parentheses)", "The last page."),
    "layout.pdf": has("/Type /Page"),
    "pie.svg": lambda d: svg_document(d) and b"<path" in d,
    "page.svg": lambda d: svg_document(d) and b"<path" in d,
    "dialog.svg": lambda d: svg_document(d) and b"data:image/png;base64," in d,
    "star.svg": lambda d: svg_document(d) and b"<path" in d,
    "answer.txt": has("42"),
    "scene.pdf": has("/Type /Page"),
    "saved/names.txt": has("Aacute"),
    "saved/advances.txt": lambda d: len(d.split()) > 10 and all(x.isdigit() for x in d.split()),
    "saved/cmap.txt": has("subtable 3 1 4"),
    "saved/saved.ttf": lambda d: len(d) > 1000,
    "saved/saved.woff": lambda d: len(d) > 1000,
    "workbook.html": html_has("r1c1", "r5c4"),
    "table.txt": has("After the table."),
    "deck.html": html_has("Slide 1 title", "Last point"),
    "formats.html": html_has("Hanging indent", "Centred paragraph"),
    "message.txt": has("Body start.", "quarterly"),
    "tables.html": html_has("m &amp; n"),
    "plain.css": has("{"),
    "groff.txt": has("Plain text with (parentheses)", "The last page."),
    "pictures.html": has("<img", "data:image/"),
    "page.png": lambda d: png_size(d) == (800, 600),
    "page-gp.png": lambda d: png_size(d) == (800, 600),
    "boxes.json": boxes,
    "report.html": html_has("Report"),
}


def examples(readme):
    """(command, writes) pairs of the section; writes is None for code blocks."""
    text = readme.split(SECTION, 1)
    if len(text) < 2:
        sys.exit("README.md has no section %r" % SECTION)
    body = re.split(r"^## ", text[1], maxsplit=1, flags=re.M)[0]
    found, header, in_code = [], None, False
    for line in body.splitlines():
        s = line.strip()
        if s.startswith("```"):
            in_code = not in_code
            continue
        if in_code:
            if s.startswith("build/bin/"):
                found.append((s, None))
            continue
        if not s.startswith("|"):
            header = None
            continue
        cells = [c.strip() for c in s.strip("|").split("|")]
        if header is None:
            header = [c.lower() for c in cells]
            continue
        if set("".join(cells)) <= set("-: "):
            continue
        row = dict(zip(header, cells))
        for cmd in re.findall(r"`([^`]+)`", row.get("example", "")):
            found.append((cmd, row.get("writes", "")))
    return found


def listing(folder):
    out = set()
    for root, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(root, d))]
        out.update(os.path.relpath(os.path.join(root, f), folder) for f in files)
    return out


def main():
    source, build = (os.path.abspath(a) for a in sys.argv[1:3])
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        cases = examples(f.read())
    if len(cases) < 8:
        sys.exit("found only %d example commands in the README" % len(cases))
    failed = 0
    # Section-wide "Writes" words for the code block lines.
    all_writes = " ".join(w for _, w in cases if w)
    for cmd, writes in cases:
        with tempfile.TemporaryDirectory(prefix="readme-example-") as work:
            os.symlink(build, os.path.join(work, "build"))
            os.symlink(os.path.join(source, "tests"), os.path.join(work, "tests"))
            r = subprocess.run(["bash", "-c", "set -eo pipefail; " + cmd], cwd=work,
                               capture_output=True, timeout=120)
            problems = []
            if r.returncode != 0:
                problems.append("exit status %d: %s" % (r.returncode, r.stderr.decode(errors="replace")[-600:]))
            made = sorted(listing(work))
            if r.returncode == 0 and not made:
                problems.append("wrote no file")
            for name in made:
                ext = os.path.splitext(name)[1].lower()
                kind = KINDS.get(ext)
                if not kind:
                    problems.append("%s: a kind of file the test does not know" % name)
                    continue
                word, check = kind
                if word.lower() not in (writes if writes is not None else all_writes).lower():
                    problems.append("%s: the README does not say it writes %s" % (name, word))
                with open(os.path.join(work, name), "rb") as f:
                    data = f.read()
                try:
                    ok = bool(data) and check(data)
                except ValueError:
                    ok = False
                if not ok:
                    problems.append("%s: not a %s file (%d bytes)" % (name, word, len(data)))
                    continue
                content = CONTENT.get(name)
                if content is None:
                    problems.append("%s: no content check in CONTENT for it" % name)
                    continue
                try:
                    holds = content(data)
                except (ValueError, ET.ParseError) as e:
                    holds = False
                if not holds:
                    problems.append("%s: lost its content (%d bytes: %r)" % (name, len(data), data[:120]))
            if problems:
                failed += 1
                print("FAIL %s\n  %s" % (cmd, "\n  ".join(problems)))
            else:
                print("ok   %s -> %s" % (cmd, ", ".join(made)))
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
