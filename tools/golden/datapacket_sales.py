#!/usr/bin/python3
"""Writes tests/reports/golden/datapacket_sales.tsv: what SQLite (python's sqlite3)
says about a script-made sales table, for the datapacket table tests to compare
with the totals, orders, filters, computed values, folded rows and cross-tabs the
engine makes of the same rows (tests/reports/datapacketsales_test.cpp builds the
rows with the same generator, SalesRows below).

Lines are "key<TAB>value"; numbers are plain decimals, sequences comma-joined.

    tools/golden/datapacket_sales.py
"""
import datetime
import os
import sqlite3

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "reports", "golden", "datapacket_sales.tsv")

ROWS = 5000
REGIONS = ["north", "south", "east", "west"]
PRODUCTS = ["apple", "Banana", "cherry", "date", "Elder"]
MASK = (1 << 64) - 1


def sales_rows(n=ROWS):
    """The generator the test repeats in C++: a 64-bit LCG, high bits."""
    state = 2024
    def r():
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) & MASK
        return state >> 33
    rows = []
    base = datetime.date(2022, 1, 1)
    for i in range(n):
        region = REGIONS[r() % 4]
        city = "%s-c%d" % (region, r() % 3)
        year = 2022 + r() % 3
        month = 1 + r() % 12
        product = PRODUCTS[r() % 5]
        cents = r() % 100000 - 5000
        quantity = 1 + r() % 50
        date = (base + datetime.timedelta(days=r() % 1000)).isoformat()
        time = "%02d:%02d" % (r() % 24, r() % 60)
        sign = "-" if cents < 0 else ""
        amount = "%s%d.%02d" % (sign, abs(cents) // 100, abs(cents) % 100)
        rows.append((i, region, city, year, month, product, amount, quantity, date, time))
    return rows


def num(x):
    """A float as the engine's "0.####" writes it (the test compares numbers)."""
    return repr(round(x, 4))


def main():
    db = sqlite3.connect(":memory:")
    db.execute("create table sales (id integer, region text, city text, year integer, month integer, "
               "product text, amount real, quantity integer, date text, time text)")
    db.executemany("insert into sales values (?,?,?,?,?,?,?,?,?,?)", sales_rows())
    q = db.execute
    out = []
    # Group totals by region (rows ordered by region), three levels each:
    # amount sum/min/max, quantity sum/avg/max, product count(distinct) within the group and count(*).
    for region, s, mn, mx, qs, qa, qm, n in q(
            "select region, sum(amount), min(amount), max(amount), sum(quantity), avg(quantity), max(quantity), "
            "count(*) from sales group by region order by region"):
        (distinct,) = q("select count(distinct lower(product)) from sales where region = ?", (region,)).fetchone()
        out.append(("group|%s|1" % region, "%s,%s,%d" % (num(s), num(qs), distinct)))
        out.append(("group|%s|2" % region, "%s,%s,%d" % (num(mn), num(qa), n)))
        out.append(("group|%s|3" % region, "%s,%s," % (num(mx), num(qm))))
    s, mn, mx, qs, qa, qm, n, d = q("select sum(amount), min(amount), max(amount), sum(quantity), avg(quantity), "
                                    "max(quantity), count(*), count(distinct lower(product)) from sales").fetchone()
    out.append(("all|1", "%s,%s,%d" % (num(s), num(qs), d)))
    out.append(("all|2", "%s,%s,%d" % (num(mn), num(qa), n)))
    out.append(("all|3", "%s,%s," % (num(mx), num(qm))))
    # Orders: every 100th value of the sorted column.
    def every100(sql):
        vals = [str(v[0]) for v in q(sql)]
        return ",".join(vals[::100])
    out.append(("order|^amount", every100("select amount from sales order by amount desc")))
    out.append(("order|date", every100("select date from sales order by date")))
    out.append(("order|product", every100("select lower(product) from sales order by product collate nocase")))
    # Filter and computed values.
    n, s3 = q("select count(*), sum(quantity * 3) from sales where quantity > 25").fetchone()
    out.append(("filter|quantity>25", "%d,%d" % (n, s3)))
    # Rows past the first 100 by id fold into one row holding their sums.
    n, s = q("select count(*), sum(amount) from (select amount from sales order by id limit -1 offset 100)").fetchone()
    out.append(("fold|100", "%d,%s" % (n, num(s))))
    # Cross-tab by month (1-12) per region: conditional sums, row total.
    for region in sorted(REGIONS):
        cells = []
        for m in range(1, 13):
            (v,) = q("select coalesce(sum(amount), 0) from sales where region = ? and month = ?", (region, m)).fetchone()
            cells.append(num(v))
        (t,) = q("select sum(amount) from sales where region = ?", (region,)).fetchone()
        out.append(("month|%s" % region, ",".join(cells) + ";" + num(t)))
    # Cross-tab by region,year per product: conditional quantity sums, row max.
    combos = [(r, y) for r in sorted(REGIONS) for y in (2022, 2023, 2024)]
    out.append(("regionyear|captions", ",".join("%s|%d" % c for c in combos)))
    for (product,) in q("select distinct product from sales order by product"):
        cells = []
        for r, y in combos:
            (v,) = q("select coalesce(sum(quantity), 0) from sales where product = ? and region = ? and year = ?",
                     (product, r, y)).fetchone()
            cells.append(v)
        out.append(("regionyear|%s" % product, ",".join(map(str, cells)) + ";" + str(max(cells))))
    with open(OUT, "w") as f:
        f.write("# Made by tools/golden/datapacket_sales.py from python's sqlite3; do not edit.\n")
        for k, v in out:
            f.write("%s\t%s\n" % (k, v))
    print("%s: %d lines" % (OUT, len(out)))


if __name__ == "__main__":
    main()
