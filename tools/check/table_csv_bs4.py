#!/usr/bin/python3
"""The tab-separated text of every table of debian-reference's English pages, from
docprobe tableop --every 1, against the same made by python over bs4 (html5lib)
cells: header rows first, a cell spanning several columns repeated in each, columns
covered from a row above empty, texts with trailing white space removed, quoted
with inner quotes doubled. Prints per page the tables compared and those that
differ, exactly and field by field with white space runs as one space and none
at the ends of a field (the engine's inner text and bs4's get_text treat the
white space of the source differently).

    tools/check/table_csv_bs4.py [build/bin/docprobe] [page.html...] [-v]

-v prints the tables that differ beyond white space.
"""
import csv
import glob
import io
import json
import re
import subprocess
import sys

import bs4


# Trailing white space as the engine trims it: characters up to the space.
CONTROL_AND_SPACE = "".join(chr(c) for c in range(33))


def loosely(text):
    """The fields (read back as CSV: quoted fields may hold line breaks), each with
    white space runs as one space and none at its ends."""
    rows = csv.reader(io.StringIO(text, newline=""), delimiter="\t", quotechar='"')
    return [[re.sub(r"[\s\u00a0]+", " ", f).strip() for f in row] for row in rows]


def span(cell, name):
    m = re.match(r"\s*(\d+)", cell.get(name, "") or "")
    return max(1, int(m.group(1))) if m else 1


def rows_of(table):
    head, body = [], []
    for child in table.children:
        if not isinstance(child, bs4.Tag):
            continue
        if child.name == "tr":
            body.append(child)
        elif child.name in ("thead", "tbody", "tfoot"):
            rows = [r for r in child.children if isinstance(r, bs4.Tag) and r.name == "tr"]
            (head if child.name == "thead" else body).extend(rows)
    return head + body


def csv_of(table):
    rows = rows_of(table)
    grid, covered = [], {}
    for r, row in enumerate(rows):
        line, col = {}, 0
        for cell in row.children:
            if not isinstance(cell, bs4.Tag) or cell.name not in ("td", "th"):
                continue
            while covered.get((r, col)):
                col += 1
            cs, rs = min(span(cell, "colspan"), 1024), span(cell, "rowspan")
            rs = min(rs, len(rows) - r)
            text = '"' + cell.get_text().rstrip(CONTROL_AND_SPACE).replace('"', '""') + '"'
            for c in range(col, col + cs):
                line.setdefault(c, text)
            for k in range(1, rs):
                for c in range(col, col + cs):
                    covered[(r + k, c)] = True
            col += cs
        grid.append(line)
    cols = max([max(l) + 1 for l in grid if l] + [0])
    return "\r\n".join("\t".join(l.get(c, "") for c in range(cols)) for l in grid)


def main():
    args = [a for a in sys.argv[1:] if a != "-v"]
    probe = args.pop(0) if args and not args[0].endswith(".html") else "build/bin/docprobe"
    pages = args or sorted(glob.glob("/usr/share/debian-reference/*.en.html"))
    total = exact = loose = 0
    for page in pages:
        ours = json.loads(subprocess.run([probe, "tableop", "--every", "1", page], capture_output=True,
                                         check=True).stdout)["csv"]
        soup = bs4.BeautifulSoup(open(page, "rb").read(), "html5lib")
        theirs = [csv_of(t) for t in soup.find_all("table")]
        if len(ours) != len(theirs):
            print("%s: %d tables here, %d in bs4" % (page, len(ours), len(theirs)))
        n = min(len(ours), len(theirs))
        same = sum(1 for a, b in zip(ours, theirs) if a == b)
        near = sum(1 for a, b in zip(ours, theirs) if loosely(a) == loosely(b))
        total, exact, loose = total + n, exact + same, loose + near
        print("%s: %d tables, %d equal, %d equal up to white space" % (page, n, same, near))
        if "-v" in sys.argv:
            for i, (a, b) in enumerate(zip(ours, theirs)):
                if loosely(a) != loosely(b):
                    print("  table %d\n    ours:   %r\n    theirs: %r" % (i, str(loosely(a))[:300], str(loosely(b))[:300]))
    print("all: %d tables, %d equal, %d equal up to white space" % (total, exact, loose))


if __name__ == "__main__":
    main()
