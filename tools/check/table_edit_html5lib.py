#!/usr/bin/python3
"""Row and column insertion undone by deletion, over every table of
debian-reference's English pages: each table is written to a page of its own,
docprobe tableop inserts then deletes a row at every index (one run) and a column
at every index (another run), and the table's markup afterwards is compared with
its markup before, both parsed by html5lib (element names, attributes and texts
in order). New "col" elements stay after a column is deleted (only the one of the
deleted column goes), so they are compared apart. Also checks a column span set
to 3 and back to 1 and a row span set to 2 and back to 1 on the first cell of
each table: the grid keeps its size.

    tools/check/table_edit_html5lib.py [build/bin/docprobe] [page.html...] [-v]
"""
import csv
import glob
import io
import json
import os
import subprocess
import sys
import tempfile

import bs4
import html5lib


def tree(markup, skip_cols):
    """The element tree of a table's markup as nested tuples."""
    doc = html5lib.parseFragment(markup, container="div", namespaceHTMLElements=False)

    def walk(e):
        kids = []
        if e.text:
            kids.append(e.text)
        for c in e:
            if not isinstance(c.tag, str):
                continue
            if not (skip_cols and c.tag in ("col", "colgroup")):
                kids.append(walk(c))
            if c.tail:
                kids.append(c.tail)
        return (e.tag, tuple(sorted(e.attrib.items())), tuple(kids))

    return walk(doc)


def probe(exe, page, ops):
    out = subprocess.run([exe, "tableop", page, "--ops", ops], capture_output=True)
    if out.returncode != 0:
        return None, out.stderr.decode(errors="replace").strip()
    return json.loads(out.stdout), None


def grid_size(text):
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter="\t", quotechar='"'))
    return len(rows), max((len(r) for r in rows), default=0)


def main():
    args = [a for a in sys.argv[1:] if a != "-v"]
    exe = args.pop(0) if args and not args[0].endswith(".html") else "build/bin/docprobe"
    pages = args or sorted(glob.glob("/usr/share/debian-reference/*.en.html"))
    total = rows_same = cols_same = cols_only = spans_kept = failed = 0
    with tempfile.TemporaryDirectory(prefix="table_edit_") as tmp:
        page_file = os.path.join(tmp, "t.html")
        for page in pages:
            soup = bs4.BeautifulSoup(open(page, "rb").read(), "html5lib")
            for table in soup.find_all("table"):
                if table.find("table"):
                    continue  # nested tables: the probe edits the outer one only
                with open(page_file, "w", encoding="utf-8") as f:
                    f.write("<!DOCTYPE html><html><head><meta charset=utf-8></head><body>%s</body></html>" % table)
                before, err = probe(exe, page_file, "")
                if not before:
                    failed += 1
                    continue
                total += 1
                nrows, ncols = grid_size(before["csv"])
                row_ops = "; ".join("insertrow %d x; deleterow %d" % (i, i) for i in range(nrows + 1))
                col_ops = "; ".join("insertcol %d x; deletecol %d" % (i, i) for i in range(ncols + 1))
                for ops, kind in ((row_ops, "rows"), (col_ops, "columns")):
                    after, err = probe(exe, page_file, ops)
                    if not after:
                        failed += 1
                        print("%s: %s: %s" % (page, kind, err))
                        continue
                    if kind == "rows":
                        same = tree(before["html"], False) == tree(after["html"], False)
                        rows_same += same
                    else:
                        same = tree(before["html"], True) == tree(after["html"], True)
                        cols_same += same
                        cols_only += same and tree(before["html"], False) != tree(after["html"], False)
                    if not same and "-v" in sys.argv:
                        print("%s %s\n  before: %s\n  after:  %s" % (page, kind, before["html"][:400], after["html"][:400]))
                spans, err = probe(exe, page_file, "colspan 0 0 3; colspan 0 0 1; rowspan 0 0 2; rowspan 0 0 1")
                if spans and grid_size(spans["csv"]) == (nrows, ncols):
                    spans_kept += 1
                elif "-v" in sys.argv:
                    print("%s spans: %s" % (page, err or spans["csv"][:200]))
    print("%d tables: rows back in %d, columns back in %d (%d of them with new \"col\" elements left), "
          "grid size kept by span changes in %d; %d probe failures" %
          (total, rows_same, cols_same, cols_only, spans_kept, failed))


if __name__ == "__main__":
    main()
