#!/usr/bin/python3
"""Writes tests/fixtures/render/table_grid.txt: the grid of every table of
debian-reference's index, ch01, ch02 and ch03 (/usr/share/debian-reference) and of
tests/fixtures/render/table_spans.html, from the tree html5lib (python3-html5lib)
builds of the page, by HTML's table-slot rule: each cell takes the first column at
or after the one after the previous cell of its row that no cell above covers by
its row span.

  grid PAGE TABLE COLUMNS
  cell PAGE TABLE ROW COLUMN     one line per cell, in document order

TABLE counts the tables of the page in document order. The design's own readings
take the place of HTML's where they differ:
- rows: the header rows (of thead) first, then every other row in document order,
  footer rows where they stand; a row span may reach into the next row group;
- "colspan": a whole integer (blanks, a sign, "$", "x" or "0x" hex), else 1; held
  to 1 .. 1024 (HTML: up to 1000, text after the number ignored);
- "rowspan": the integer at the start (text after it ignored); 0, negative or none
  reads 1 (HTML: 0 spans the rest of the row group); cut to the rows left;
- a span reaching past the table's columns makes no columns of its own: the table
  has as many columns as cover every cell's first column, the whole span of every
  cell followed by another in its row, and the "col" elements ("span" read as
  colspan is, a negative or zero span adds none; a colgroup's own span is not read);
  running row spans are only looked at inside those columns.
Run from the source root: /usr/bin/python3 tools/golden/table_grid.py
"""
import re

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"
SRC = "/usr/share/debian-reference/"
PAGES = [("index", SRC + "index.en.html"), ("ch01", SRC + "ch01.en.html"), ("ch02", SRC + "ch02.en.html"),
         ("ch03", SRC + "ch03.en.html"), ("table_spans", "tests/fixtures/render/table_spans.html")]
OUT = "tests/fixtures/render/table_grid.txt"
MAX_COLUMNS = 2048


def whole_integer(text):
    m = re.fullmatch(r" *([+-]?)(\$|0[xX]|[xX])?([0-9A-Fa-f]+)", text or "")
    if not m:
        return None
    if not m.group(2) and not m.group(3).isdigit():
        return None
    v = int(m.group(3), 16 if m.group(2) else 10)
    return -v if m.group(1) == "-" else v


def leading_integer(text):
    m = re.match(r"[ \t\r\n]*([+-]?)(\$|0[xX]|[xX])?", text)
    hexa = bool(m.group(2))
    digits = re.match(r"[0-9A-Fa-f]*" if hexa else r"[0-9]*", text[m.end():]).group(0)
    v = int(digits, 16 if hexa else 10) if digits else 0
    return -v if m.group(1) == "-" else v


def tag(e):
    return e.tag[len(NS):] if isinstance(e.tag, str) and e.tag.startswith(NS) else None


def grid(table):
    head, body, described = [], [], 0
    for c in table:
        t = tag(c)
        if t == "tr":
            body.append(c)
        elif t == "thead":
            head += [r for r in c if tag(r) == "tr"]
        elif t in ("tbody", "tfoot"):
            body += [r for r in c if tag(r) == "tr"]
        elif t in ("col", "colgroup"):
            for col in ([c] if t == "col" else [x for x in c if tag(x) == "col"]):
                n = whole_integer(col.get("span")) if col.get("span") is not None else 1
                described += max(0, 1 if n is None else n)
    rows = head + body
    pending = [0] * MAX_COLUMNS
    cols, cells = 0, []
    for index, row in enumerate(rows):
        pos = -1
        for cell in row:
            if tag(cell) not in ("td", "th"):
                continue
            pos += 1
            while pos < cols and pending[pos] > 0:
                pending[pos] -= 1
                pos += 1
            cols = max(cols, pos + 1)
            n = whole_integer(cell.get("colspan"))
            span = 1 if n is None else min(1024, max(1, n))
            r = leading_integer(cell.get("rowspan") or "1")
            r = min(max(1, r), len(rows) - index)
            for c in range(pos, min(pos + span, MAX_COLUMNS)):
                pending[c] = r - 1
            cells.append((cell, index, pos))
            pos += span - 1
            if cols <= pos < described:
                cols = pos + 1
        cols = max(cols, described)
        for c in range(max(0, pos + 1), MAX_COLUMNS):
            if pending[c] > 0:
                pending[c] -= 1
    return cols, cells


def main():
    out = []
    for name, path in PAGES:
        with open(path, "rb") as f:
            doc = html5lib.parse(f.read())
        tables = [e for e in doc.iter() if tag(e) == "table"]
        for i, t in enumerate(tables):
            cols, cells = grid(t)
            out.append("grid\t%s\t%d\t%d" % (name, i, cols))
            # Cells in document order, as the tree lists them.
            order = {id(c): k for k, c in enumerate(t.iter())}
            for cell, row, col in sorted(cells, key=lambda x: order[id(x[0])]):
                out.append("cell\t%s\t%d\t%d\t%d" % (name, i, row, col))
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
