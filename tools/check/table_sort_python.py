#!/usr/bin/python3
"""Sorting every table of debian-reference's English pages by each of its first
columns (docprobe tableop --every 1 --ops "sort N"), against python: the body rows
(after the thead rows bs4 counts) must come in the order of python's sorted() with
locale.strcoll over the column's texts (C.UTF-8, as the probe runs), the same rows
must be there, and sorting a second time must give the reverse order of the texts.
Tables with cells spanning rows are left out (sorting moves the spanned rows apart).

    tools/check/table_sort_python.py [build/bin/docprobe] [page.html...]
"""
import csv
import functools
import glob
import io
import json
import locale
import subprocess
import sys

import bs4


def rows_of(text):
    return list(csv.reader(io.StringIO(text, newline=""), delimiter="\t", quotechar='"'))


def probe_csv(probe, page, ops):
    args = [probe, "tableop", "--every", "1", page] + (["--ops", ops] if ops else [])
    return json.loads(subprocess.run(args, capture_output=True, check=True).stdout)["csv"]


def main():
    locale.setlocale(locale.LC_COLLATE, "C.UTF-8")
    args = [a for a in sys.argv[1:] if a != "-v"]
    probe = args.pop(0) if args and not args[0].endswith(".html") else "build/bin/docprobe"
    pages = args or sorted(glob.glob("/usr/share/debian-reference/*.en.html"))
    checked = good = 0
    for page in pages:
        soup = bs4.BeautifulSoup(open(page, "rb").read(), "html5lib")
        tables = soup.find_all("table")
        heads = [sum(len(h.find_all("tr", recursive=False)) for h in t.find_all("thead", recursive=False))
                 for t in tables]
        # Rows spanning others move apart when sorted: such tables are left out.
        spanned = [any((c.get("rowspan") or "1").strip() not in ("", "1") for c in t.find_all(["td", "th"]))
                   for t in tables]
        plain = [rows_of(t) for t in probe_csv(probe, page, "")]
        for col in range(4):
            once = probe_csv(probe, page, "sort %d" % col)
            twice = probe_csv(probe, page, "sort %d; sort %d" % (col, col))
            for i, (p, a, b) in enumerate(zip(plain, once, twice)):
                if i >= len(heads) or spanned[i]:
                    continue
                h = heads[i]
                body = p[h:]
                if len(body) < 2 or not any(len(r) > col for r in body):
                    continue
                a, b = rows_of(a)[h:], rows_of(b)[h:]
                key = lambda r: r[col] if len(r) > col else ""
                want = sorted((key(r) for r in body), key=functools.cmp_to_key(locale.strcoll))
                ok = sorted(map(tuple, a)) == sorted(map(tuple, body)) and [key(r) for r in a] == want
                # Descending: the reverse, but rows without a cell stay first (the
                # text read back cannot tell a missing cell from an empty one).
                empty = [k for k in want if k == ""]
                down = [key(r) for r in b]
                ok = ok and (down == want[::-1] or down == empty + [k for k in reversed(want) if k != ""])
                checked += 1
                good += ok
                if not ok and "-v" in sys.argv:
                    print("%s table %d column %d differs" % (page, i, col))
        print("%s: %d sorts checked, %d as python" % (page, checked, good), flush=True)
    print("all: %d sorts checked, %d as python" % (checked, good))


if __name__ == "__main__":
    main()
