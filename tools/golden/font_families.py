#!/usr/bin/python3
"""Writes the golden table tests/fixtures/render/fontfamily.txt that
FontFamilyGolden.* reads: what fontconfig picks for CSS font-family lists
(debian-reference.css's, the generic names, installed families, metric aliases,
missing families).

For each list, entries are taken in order: a generic name is answered by
fc-match (and ends the list); another name is picked when fc-list knows a
family of that name (letter case ignored). When none is picked, the last entry
stands. The face is fc-match's first family for the picked name.

Rows (tab-separated): LIST PICKED FACE

Run from the source root: /usr/bin/python3 tools/golden/font_families.py
"""
import subprocess

OUT = "tests/fixtures/render/fontfamily.txt"
GENERIC = {"serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui"}

LISTS = [
    # debian-reference.css
    '"liberation sans", "Myriad ", "Bitstream Vera Sans", "Lucida Grande", "Luxi Sans", '
    '"Trebuchet MS", helvetica, verdana, arial, sans-serif',
    '"liberation mono","bitstream vera mono","dejavu mono",monospace',
    # generic names
    "serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui",
    # installed families, as written and in other letter case
    '"DejaVu Serif"', "FreeMono", "Cantarell", '"Latin Modern Roman"', "Amiri", '"Noto Sans"', "C059",
    '"Nimbus Sans"', "dejavu sans", "DejaVu   Sans Mono",
    # metric and other aliases
    "Arial", '"Times New Roman"', '"Courier New"', "Helvetica", "Times", "Courier",
    # missing families
    '"No Such Font", "DejaVu Sans"', '"No Such Font", serif', '"Missing A", "Missing B"',
    '"Comic Sans MS", Cantarell',
]


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def entries(css):
    out = []
    for part in css.split(","):
        name = part.strip().strip('"').strip("'").rstrip()
        out.append(" ".join(name.split()))
    return [e for e in out if e]


def main():
    known = set()
    for line in run("fc-list", ":", "family").splitlines():
        for name in line.split(","):
            known.add(name.strip().lower())
    rows = []
    for css in LISTS:
        picked = None
        for e in entries(css):
            if e.lower() in GENERIC or e.lower() in known:
                picked = e
                break
        if picked is None:
            picked = entries(css)[-1]
        face = run("fc-match", "-f", "%{family[0]}", picked)
        rows.append("\t".join((css, picked, face)))
    with open(OUT, "w") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
