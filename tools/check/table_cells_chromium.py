#!/usr/bin/python3
"""Table cell boxes of real pages, ours against chromium's (chromium-headless-shell,
through tools/golden/docprobe_chromium.py), laid out 800 pixels wide: the pages of
python3-doc (/usr/share/doc/python3-doc/html), the valgrind manual
(/usr/share/doc/valgrind/html) and debian-reference (/usr/share/debian-reference,
English) that hold a table.

Tables are paired in document order (shown tables only) and their cells by their
table slot (row, column). A cell matches when x and y of its border box, taken from
its table's border box (so that what the page above the table does is left out),
and its width and height are each within 1 px of chromium's, 2.5 px in a table
with collapsed borders. The table's own width counts as a cell would (its box is
the frame of the others).
Tables whose automatic columns ended below their content width (cut column by
column, as the design shrinks an auto table) are counted apart, and so are the
pages whose table count differs from chromium's.

    /usr/bin/python3 tools/check/table_cells_chromium.py [--probe build/bin/docprobe]
        [--set python|valgrind|debref] [--limit N] [--jobs 4] [--worst N] [--dump FILE]

Prints per set and in all the share of matching cells; --worst lists the tables
with the most mismatched cells (page, table index, first differing cell); --dump
writes every mismatched cell as JSON lines for a closer look.
"""
import argparse
import glob
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "golden"))
from docprobe_chromium import probe as chromium  # noqa: E402

WIDTH, HEIGHT = 800, 600
SETS = {
    "python": "/usr/share/doc/python3-doc/html/**/*.html",
    "valgrind": "/usr/share/doc/valgrind/html/*.html",
    "debref": "/usr/share/debian-reference/*.en.html",
}


def pages(pattern):
    out = []
    for p in sorted(glob.glob(pattern, recursive=True)):
        if "/_sources/" in p or "/_static/" in p:
            continue
        with open(p, encoding="utf-8", errors="replace") as f:
            if "<table" in f.read():
                out.append(p)
    return out


def ours(probe, page):
    r = subprocess.run([probe, "table", "--width", str(WIDTH), "--height", str(HEIGHT), page],
                       capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        raise RuntimeError("docprobe table failed on %s: %s" % (page, r.stderr[-300:]))
    return json.loads(r.stdout)["tables"]


def compare(page, mine, theirs):
    """Per table: (kind, cells, matched, mismatches) with kind "plain", "shrunk"
    or "unpaired"."""
    res = []
    paired = len(mine) == len(theirs)
    for i, t in enumerate(mine):
        kind = "shrunk" if t.get("shrunk") else "plain"
        if not paired:
            kind = "unpaired"
        tol = 2.5 if t.get("collapsed") else 1.0
        other = {}
        if i < len(theirs):
            other = {(c[0], c[1]): within(b, theirs[i]["box"]) for c, b in zip(theirs[i]["cells"], theirs[i]["boxes"])}
        matched, bad = 0, []
        for c, b in zip(t["cells"], t["boxes"]):
            b = within(b, t["box"])
            o = other.get((c[0], c[1]))
            if o is not None and all(abs(p - q) <= tol for p, q in zip(b, o)):
                matched += 1
            else:
                bad.append({"page": page, "table": i, "cell": c, "ours": b, "chromium": o})
        res.append((kind, len(t["cells"]), matched, bad))
    return res


def within(box, table):
    return [box[0] - table[0], box[1] - table[1], box[2], box[3]]


def run(page, probe):
    try:
        return page, compare(page, ours(probe, page), chromium("table", page, WIDTH, HEIGHT, base=True)["tables"])
    except Exception as e:  # noqa: BLE001 - a page that fails is reported, the run goes on
        return page, e


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", default="build/bin/docprobe")
    ap.add_argument("--set", action="append", choices=sorted(SETS))
    ap.add_argument("--limit", type=int, default=0)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--worst", type=int, default=0)
    ap.add_argument("--dump", default="")
    a = ap.parse_args()
    totals = {}
    worst, dump = [], []
    for name in a.set or sorted(SETS):
        todo = pages(SETS[name])
        if a.limit:
            todo = todo[:a.limit]
        count = {"plain": [0, 0], "shrunk": [0, 0], "unpaired": [0, 0]}
        with ThreadPoolExecutor(a.jobs) as pool:
            for page, res in pool.map(lambda p: run(p, a.probe), todo):
                if isinstance(res, Exception):
                    print("  failed: %s: %s" % (page, res))
                    continue
                for i, (kind, cells, matched, bad) in enumerate(res):
                    count[kind][0] += matched
                    count[kind][1] += cells
                    if bad:
                        worst.append((len(bad), page, i, kind, bad[0]))
                        dump.extend(dict(b, kind=kind) for b in bad)
        totals[name] = count
        print_line(name + " (%d pages)" % len(todo), count)
    if len(totals) > 1:
        allc = {k: [sum(t[k][0] for t in totals.values()), sum(t[k][1] for t in totals.values())]
                for k in ("plain", "shrunk", "unpaired")}
        print_line("all", allc)
    for n, page, i, kind, b in sorted(worst, reverse=True)[:a.worst]:
        print("  %4d off  %s table %d (%s): cell %s ours %s chromium %s" %
              (n, page, i, kind, b["cell"], fmt(b["ours"]), fmt(b["chromium"])))
    if a.dump:
        with open(a.dump, "w") as f:
            for b in dump:
                f.write(json.dumps(b) + "\n")


def fmt(box):
    return "-" if box is None else "[%s]" % ", ".join("%.1f" % v for v in box)


def print_line(name, count):
    m, n = count["plain"]
    line = "%-22s cells within 1 px (2.5 collapsed): %.1f %% (%d of %d)" % (name, 100.0 * m / n if n else 0, m, n)
    sm, sn = count["shrunk"]
    um, un = count["unpaired"]
    line += "; shrunk tables apart: %d of %d; pages with unpaired tables: %d of %d" % (sm, sn, um, un)
    print(line, flush=True)


if __name__ == "__main__":
    main()
