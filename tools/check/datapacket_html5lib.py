#!/usr/bin/python3
"""Checks datapacket tables written by `reportprobe table` against SQLite
(python's sqlite3) over the script-made sales table of
tools/golden/datapacket_sales.py (5,000 rows): every output is parsed with html5lib
into an lxml tree and read by XPath.

- group totals (one group-totals row per level after each region, the rows
  ordered by the packet's order option) and the whole-table rows in the footer
  equal SQLite's GROUP BY sums, minimums, maximums, averages and counts after the
  "0.####" format;
- a cross-tab by month range 1-12 (one value per region and month, summed by
  SQLite's GROUP BY first) has F cells equal to the conditional sums and FTOTAL
  cells equal to the row sums;
- a cross-tab by region,year has a two-level header: one cell per region spanning
  its three years, the key column spanning both rows, then the years; its cells
  equal the conditional sums and FTOTAL the row maximum;
- every output parses without html5lib errors beyond the missing document type.

With --screenshot OUT.png, a grouped report with detail tables is rendered by
`reportprobe render` and photographed by headless chromium.

    tools/check/datapacket_html5lib.py [path of reportprobe] [--screenshot OUT.png]
"""
import importlib.util
import os
import sqlite3
import subprocess
import sys
import tempfile

import html5lib

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("sales", os.path.join(HERE, "..", "golden", "datapacket_sales.py"))
sales = importlib.util.module_from_spec(spec)
spec.loader.exec_module(sales)

FIELDS = ("id", "region", "city", "year", "month", "product", "amount", "quantity", "date", "time")


def attr(v):
    return str(v).replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;")


def packet(meta, rows):
    body = "".join("<R %s/>" % " ".join('%s="%s"' % (k, attr(v)) for k, v in r.items()) for r in rows)
    return "<datapacket>%s<rowdata>%s</rowdata></datapacket>" % (meta, body)


def table(probe, text, tmp):
    path = os.path.join(tmp, "packet.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    out = subprocess.run([probe, "table", path], check=True, stdout=subprocess.PIPE).stdout.decode("utf-8")
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("lxml"), namespaceHTMLElements=False)
    doc = parser.parse(out)
    errors = [e for e in parser.errors if e[1] != "expected-doctype-but-got-start-tag"]
    return doc, errors


def near(a, b):
    return abs(float(a or 0) - float(b or 0)) < 0.00011


def main():
    args = [a for a in sys.argv[1:]]
    shot = None
    if "--screenshot" in args:
        i = args.index("--screenshot")
        shot = args[i + 1]
        del args[i:i + 2]
    probe = args[0] if args else "build/bin/reportprobe"
    rows = [dict(zip(FIELDS, r)) for r in sales.sales_rows()]
    db = sqlite3.connect(":memory:")
    db.execute("create table s (%s)" % ", ".join(FIELDS))
    db.executemany("insert into s values (%s)" % ",".join("?" * len(FIELDS)),
                   [tuple(float(v) if k == "amount" else v for k, v in r.items()) for r in rows])
    q = db.execute
    bad = []
    with tempfile.TemporaryDirectory() as tmp:
        # Group totals by region.
        meta = ('<metadata group="region" alltotals="true"><sql order="region"/><fields><field name="region"/>'
                '<field name="city"/><field name="amount" total="sum" total2="min" total3="max"/>'
                '<field name="quantity" total="sum" total2="avg" total3="max"/>'
                '<field name="product" total="count(*)"/></fields></metadata>')
        doc, errors = table(probe, packet(meta, rows), tmp)
        bad += ["groups: %s" % (e,) for e in errors]
        body = doc.xpath("//tbody/tr")
        groups = [tr.xpath("string(td)") for tr in body if tr.get("class") == "group"]
        want = q("select region, sum(amount), min(amount), max(amount), sum(quantity), avg(quantity), "
                 "max(quantity), count(*) from s group by region order by region").fetchall()
        if groups != [w[0] for w in want]:
            bad.append("group rows %s" % groups)
        totals = [tr for tr in body if (tr.get("class") or "").startswith("total")]
        for g, w in enumerate(want):
            t1, t2, t3 = totals[3 * g:3 * g + 3]
            cell = lambda tr, f: tr.xpath("string(td[@field='%s'])" % f)
            checks = [(cell(t1, "amount"), w[1]), (cell(t2, "amount"), w[2]), (cell(t3, "amount"), w[3]),
                      (cell(t1, "quantity"), w[4]), (cell(t2, "quantity"), w[5]), (cell(t3, "quantity"), w[6]),
                      (cell(t1, "product"), w[7])]
            bad += ["group %s: %s != %s" % (w[0], a, b) for a, b in checks if not near(a, b)]
        foot = doc.xpath("//tfoot/tr")
        w = q("select sum(amount), min(amount), max(amount), count(*) from s").fetchone()
        got = [foot[0].xpath("string(td[@field='amount'])"), foot[1].xpath("string(td[@field='amount'])"),
               foot[2].xpath("string(td[@field='amount'])"), foot[0].xpath("string(td[@field='product'])")]
        bad += ["footer: %s != %s" % (a, b) for a, b in zip(got, w) if not near(a, b)]
        if foot[-1].get("class") != "total_all":
            bad.append("last footer row class %s" % foot[-1].get("class"))

        # Cross-tab by month.
        cross = [{"k": r, "FIELD": m, "VALUE": repr(v)} for r, m, v in
                 q("select region, month, sum(amount) from s group by region, month order by region, month")]
        meta = ('<metadata transform="1-12"><fields><field name="k"/><field name="*" total="sum"/></fields>'
                '</metadata>')
        doc, errors = table(probe, packet(meta, cross), tmp)
        bad += ["month: %s" % (e,) for e in errors]
        for tr in doc.xpath("//tbody/tr"):
            region = tr.xpath("string(td[@field='k'])")
            for m in range(1, 13):
                (v,) = q("select coalesce(sum(amount), 0) from s where region = ? and month = ?", (region, m)).fetchone()
                if not near(tr.xpath("string(td[@field='F%d'])" % m), v):
                    bad.append("month %s F%d" % (region, m))
            (t,) = q("select sum(amount) from s where region = ?", (region,)).fetchone()
            if not near(tr.xpath("string(td[@field='FTOTAL'])"), t):
                bad.append("month %s FTOTAL" % region)
        if len(doc.xpath("//tbody/tr")) != 4:
            bad.append("month rows %d" % len(doc.xpath("//tbody/tr")))

        # Cross-tab by region and year.
        cross = [{"p": p, "region": r, "year": y, "VALUE": v} for p, r, y, v in
                 q("select product, region, year, sum(quantity) from s group by product, region, year")]
        meta = ('<metadata transform="region,year" totals="false"><fields><field name="p"/><field name="*" '
                'total="sum" totalcolumn="max" caption=""/></fields></metadata>')
        doc, errors = table(probe, packet(meta.replace(' caption=""', ""), cross), tmp)
        bad += ["region,year: %s" % (e,) for e in errors]
        head = doc.xpath("//thead/tr")
        top = [(th.xpath("string()"), th.get("colspan"), th.get("rowspan")) for th in head[0].xpath("th")]
        want_top = [("p", None, "2")] + [(r, "3", None) for r in sorted(sales.REGIONS)] + [("FTOTAL", None, "2")]
        if top != want_top:
            bad.append("header row 1 %s" % top)
        years = [th.xpath("string()") for th in head[1].xpath("th")]
        if years != ["2022", "2023", "2024"] * 4:
            bad.append("header row 2 %s" % years)
        combos = [(r, y) for r in sorted(sales.REGIONS) for y in (2022, 2023, 2024)]
        for tr in doc.xpath("//tbody/tr"):
            product = tr.xpath("string(td[@field='p'])")
            cells = []
            for c, (r, y) in enumerate(combos):
                (v,) = q("select coalesce(sum(quantity), 0) from s where product = ? and region = ? and year = ?",
                         (product, r, y)).fetchone()
                cells.append(v)
                if not near(tr.xpath("string(td[@field='F%d'])" % c), v):
                    bad.append("region,year %s F%d" % (product, c))
            if not near(tr.xpath("string(td[@field='FTOTAL'])"), max(cells)):
                bad.append("region,year %s FTOTAL" % product)

        if shot:
            report = os.path.join(tmp, "report.html")
            detail = ('<detail><metadata><sql filter="quantity &gt; 45"/><fields><field name="product"/>'
                      '<field name="quantity"/></fields></metadata><rowdata>%s</rowdata></detail>' %
                      "".join('<R product="%s" quantity="%d"/>' % (r["product"], r["quantity"]) for r in rows[:40]))
            with open(report, "w", encoding="utf-8") as f:
                f.write("<!DOCTYPE html><html><head><style>table{border-collapse:collapse}td,th{border:1px solid #999;"
                        "padding:2px 6px}tr.group td{background:#dde}tr.total td{font-weight:bold}</style></head><body>"
                        + packet('<metadata group="region" header="true"><sql order="region" maxcount="12"/>'
                                 '<fields><field name="region"/><field name="city"/><field name="amount" total="sum" '
                                 'format="#,0.00"/></fields></metadata>', rows[:30]).replace("</datapacket>", detail + "</datapacket>")
                        + "</body></html>")
            html = subprocess.run([probe, "render", report], check=True, stdout=subprocess.PIPE).stdout
            out = os.path.join(tmp, "out.html")
            with open(out, "wb") as f:
                f.write(html)
            subprocess.run(["chromium-headless-shell", "--no-sandbox", "--screenshot=" + os.path.abspath(shot),
                            "--window-size=900,1400", "file://" + out], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            print("screenshot:", shot)
    for b in bad[:40]:
        print("BAD", b)
    print("%s (%d problems)" % ("ok" if not bad else "FAILED", len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
