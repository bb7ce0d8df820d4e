#!/usr/bin/env python3
"""Runs every example command of the README's probe section as written.

The section is the one headed "## Command-line probes". Its commands are the
backticked cells of the table's "Example" column and the lines of its code
blocks that start with build/bin/. Each runs under bash in a fresh folder that
holds links named build (to the build folder) and tests (to the sources' tests/),
so the README's relative paths work as they do from the checkout. A command must
exit 0 and write at least one file, and every file it writes must be of a kind
the row's "Writes" cell names and look like that kind (a PNG's signature, a
PDF's header and trailer, JSON that parses, ...).

usage: readme_examples.py SOURCE_DIR BUILD_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile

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
            if problems:
                failed += 1
                print("FAIL %s\n  %s" % (cmd, "\n  ".join(problems)))
            else:
                print("ok   %s -> %s" % (cmd, ", ".join(made)))
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
