#!/usr/bin/python3
"""Compares the chart processor's measures with an independent computation.

Generates chart sources with inline rows (random series, stacks, errors,
range bounds, totals and folds), runs `reportprobe chartinfo` on each, and
computes the same measures in Python over the rows lxml reads from the same
file: the value and x ranges, the per-category and per-stack sums, the "sumx"
totals, the rows left by "maxcount", the category list of the last series and
the label width estimate.

Run: /usr/bin/python3 tools/check/chart_lxml.py [COUNT] [PROBE]
(defaults: 200 sources, build/bin/reportprobe; needs python3-lxml).
Prints one line per disagreement and a summary; exit status 1 on any."""
import decimal
import json
import math
import os
import random
import subprocess
import sys
import tempfile

from lxml import etree

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIG = sys.float_info.max


def parse_float(s):
    """The engine's locale-free reading: "," may be the decimal separator;
    anything else that is not a whole number gives 0."""
    s = s.strip().replace(",", ".")
    try:
        v = float(s)
    except ValueError:
        return 0.0
    return v if math.isfinite(v) else 0.0


def fmt_default(v):
    """FormatFloat("#,0.##;-#,0.##")."""
    neg = v < 0
    d = decimal.Decimal(repr(abs(v))).quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP)
    whole, _, frac = ("%.2f" % d).partition(".")
    frac = frac.rstrip("0")
    whole = "{:,}".format(int(whole))
    text = whole + ("." + frac if frac else "")
    return ("-" + text) if neg else text


def gen_source(rnd, i):
    cats = rnd.sample(["Jan", "Feb", "Mar", "Apr", "10", "2", "x y", "Zeta", "0.5", "Überall"], rnd.randint(1, 6))
    stacks = ["A", "B", "a", "C"]
    nrows = rnd.randint(0, 14)
    fold = rnd.random() < 0.3
    values = rnd.sample(range(-500, 2000), nrows) if fold else [rnd.randint(-500, 2000) for _ in range(nrows)]
    root = etree.Element("chart", width="400", height="300")
    if rnd.random() < 0.2:
        root.set("xaxis-align", "middle")
    series = etree.SubElement(root, "series")
    nseries = rnd.randint(1, 3)
    for k in range(nseries):
        s = etree.SubElement(series, "s", name="s%d" % k, x="x", y="v%d" % k)
        s.set("type", rnd.choice(["frame", "bar", "line"]))
        if rnd.random() < 0.4:
            s.set("stack", "st")
            if rnd.random() < 0.4:
                s.set("sidebyside", "true")
        if rnd.random() < 0.3:
            s.set("error", "e")
        if rnd.random() < 0.2:
            s.set(rnd.choice(["miny", "maxy", "minx", "maxx"]), str(rnd.randint(-3000, 3000)))
        if rnd.random() < 0.4:
            s.set("showlegendsum", "true")
    if fold:
        last = series[-1]
        last.set("type", "frame")
        last.set("maxcount", str(rnd.randint(0, max(0, nrows - 1))))
        last.set("y", "v0")
    rows = etree.SubElement(root, "rowdata")
    for r in range(nrows):
        row = etree.SubElement(rows, "r", x=rnd.choice(cats), st=rnd.choice(stacks))
        for k in range(nseries):
            row.set("v%d" % k, "%.1f" % (values[r] / 10 if k == 0 else rnd.randint(-500, 2000) / 10))
        if rnd.random() < 0.7:
            row.set("e", str(rnd.randint(0, 40)))
        if rnd.random() < 0.05:
            row.set("class", rnd.choice(["total", "totals-x", "Total"]))
    return etree.tostring(root, encoding="unicode")


def expected(path):
    root = etree.parse(path).getroot()
    rowdata = root.find("rowdata")
    rows = [dict(r.attrib) for r in rowdata if not r.get("class", "").startswith("total")] if rowdata is not None else []
    series = [s for s in root.find("series") if s.tag.lower() == "s"]
    miny = minx = BIG
    maxy = maxx = -BIG
    stackvalues = {}  # x -> [miny, maxy, sumpy, summy, err], in first-seen order
    stacksums = {}
    labelw = 0
    sumx = []
    for s in series:
        xf, yf, ef, sf = s.get("x", ""), s.get("y", ""), s.get("error", ""), s.get("stack", "")
        attrs = {}
        if rows:
            for r in rows:
                labelw = max(labelw, 7 * min(len(r.get(xf, "")), 50))
            total = 0.0
            for r in rows:
                y = parse_float(r.get(yf, ""))
                labelw = max(labelw, 7 * len(r.get(xf, "")))
                e = parse_float(r.get(ef, "")) if ef else 0.0
                if sf:
                    st, x = r.get(sf, ""), r.get(xf, "")
                    stacksums[st] = stacksums.get(st, 0.0) + y
                    if x in stackvalues:
                        v = stackvalues[x]
                        if y > 0:
                            v[1] = max(v[1], y)
                            v[2] += y
                        else:
                            v[0] = min(v[0], y)
                            v[3] += y
                        v[4] += e * e
                    else:
                        stackvalues[x] = [y, y, y if y > 0 else 0.0, y if y <= 0 else 0.0, e * e]
                elif ef:
                    miny = min(miny, y, y - e / 2)
                    maxy = max(maxy, y, y + e / 2)
                else:
                    miny = min(miny, y)
                    maxy = max(maxy, y)
                total += y
            if sf:
                for v in stackvalues.values():
                    if s.get("sidebyside") == "true":
                        miny = min(miny, v[0])
                        maxy = max(maxy, v[1])
                    else:
                        h = math.sqrt(abs(v[4])) / 2
                        miny = min(miny, v[3], v[2] - h)
                        maxy = max(maxy, v[2], v[2] + h)
            if s.get("showlegendsum") == "true":
                if sf:
                    for st, v in stacksums.items():
                        attrs["sumx-" + st] = fmt_default(v)
                else:
                    attrs["sumx"] = fmt_default(total)
        sumx.append(attrs)
        if s.get("miny") is not None:
            miny = min(miny, parse_float(s.get("miny")))
        if s.get("maxy") is not None:
            maxy = max(maxy, parse_float(s.get("maxy")))
        for r in rows:
            x = parse_float(r.get(xf, ""))
            minx, maxx = min(minx, x), max(maxx, x)
        if s.get("minx") is not None:
            minx = min(minx, parse_float(s.get("minx")))
        if s.get("maxx") is not None:
            maxx = max(maxx, parse_float(s.get("maxx")))
        if s.get("type") in ("bar", "vbar") or not rows:
            minx, miny, maxx, maxy = min(minx, 0), min(miny, 0), max(maxx, 0), max(maxy, 0)
    if root.get("xaxis-align") == "middle":
        maxy = max(abs(miny), maxy)
        miny = -maxy
    # A single stacked series of a drawn kind lays out its legend of stack values,
    # which lists the categories and widens the range by their sums.
    if len(series) == 1 and series[0].get("type") == "frame" and series[0].get("stack"):
        sums = {}
        for r in rows:
            sums[r.get("x", "")] = sums.get(r.get("x", ""), 0.0) + parse_float(r.get(series[0].get("y"), ""))
        for v in sums.values():
            miny, maxy = min(miny, v), max(maxy, v)
    # The drawing pass folds rows of a drawn series with "maxcount".
    if rows:
        for s in series:
            mc = s.get("maxcount")
            if s.get("type") == "frame" and mc and int(mc) < len(rows):
                n, yf, xf = int(mc), s.get("y"), s.get("x")
                rows.sort(key=lambda r: parse_float(r.get(yf, "")))
                rest = sum(parse_float(r.get(yf, "")) for r in rows[n:])
                folded = len(rows) - n
                rows = rows[:n + 1]
                rows[n] = dict(rows[n])
                rows[n][yf] = rest
                rows[n][xf] = "...(%d)" % folded
    xlist = {}
    if rows and series:
        last = series[-1]
        for r in rows:
            x = r.get(last.get("x"), "")
            xlist[x] = xlist.get(x, 0.0) + parse_float(str(r.get(last.get("y"), "")))
    return {"miny": miny, "maxy": maxy, "minx": minx, "maxx": maxx, "xlabelmaxwidth": labelw,
            "stacksums": list(stacksums.items()),
            "stackvalues": [(x, v[2], v[3]) for x, v in stackvalues.items()],
            "sumx": sumx, "rows": rows, "xlist": list(xlist.items())}


def close(a, b):
    if a is None or b is None:
        return a == b
    return abs(a - b) <= 1e-6 * max(1.0, abs(a), abs(b))


def compare(name, got, want):
    errors = []
    for key in ("miny", "maxy", "minx", "maxx"):
        g = got[key]
        w = want[key] if abs(want[key]) < BIG else None
        if not close(g, w):
            errors.append("%s: %s got %r want %r" % (name, key, g, w))
    if got["xlabelmaxwidth"] != want["xlabelmaxwidth"]:
        errors.append("%s: label width got %r want %r" % (name, got["xlabelmaxwidth"], want["xlabelmaxwidth"]))
    for key in ("stacksums", "stackvalues", "xlist"):
        g, w = got[key], want[key]
        if len(g) != len(w) or any(a[0] != b[0] or not all(close(p, q) for p, q in zip(a[1:], b[1:]))
                                   for a, b in zip(g, w)):
            errors.append("%s: %s got %r want %r" % (name, key, g, w))
    for s, w in zip(got["series"], want["sumx"]):
        g = {k: v for k, v in s.items() if k.startswith("sumx")}
        if g != w:
            errors.append("%s: totals got %r want %r" % (name, g, w))
    gy = [r.get("v0") for r in got["rows"]]
    wy = [r.get("v0") for r in want["rows"]]
    if len(gy) != len(wy) or not all(close(parse_float(str(a)), parse_float(str(b))) for a, b in zip(gy, wy)):
        errors.append("%s: rows got %r want %r" % (name, gy, wy))
    elif want["rows"] and str(want["rows"][-1].get("x", "")).startswith("...(") and \
            got["rows"][-1].get("x") != want["rows"][-1].get("x"):
        errors.append("%s: fold label got %r want %r" % (name, got["rows"][-1].get("x"), want["rows"][-1].get("x")))
    return errors


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    probe = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build", "bin", "reportprobe")
    rnd = random.Random(101)
    errors = []
    with tempfile.TemporaryDirectory() as tmp:
        for i in range(count):
            path = os.path.join(tmp, "chart%03d.xml" % i)
            with open(path, "w", encoding="utf-8") as f:
                f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + gen_source(rnd, i))
            out = subprocess.run([probe, "chartinfo", path], capture_output=True, text=True)
            if out.returncode != 0:
                errors.append("chart%03d: probe failed: %s" % (i, out.stderr.strip()))
                continue
            errs = compare("chart%03d" % i, json.loads(out.stdout), expected(path))
            if errs:
                with open(path, encoding="utf-8") as f:
                    errs.append("  source: " + f.read())
            errors += errs
    for e in errors:
        print(e)
    print("%d sources, %d disagreements" % (count, sum(1 for e in errors if not e.startswith("  "))))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
