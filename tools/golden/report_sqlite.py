#!/usr/bin/python3
"""Writes tests/reports/golden/sqlite_table.sql (a table with integer, real, text,
date, time, datetime and blob columns, nulls among them) and
tests/reports/golden/sqlite_rows.tsv: for each query, the rows that `sqlite3 -json`
(sqlite3) gives, as the datapacket attributes the adapter must write: upper-cased
column names in name order, numbers as SQLite writes them (floats in their shortest
form), nulls and empty texts left out, blobs
in Base64 with CR LF after every 76 characters (python's base64).

    tools/golden/report_sqlite.py
"""
import base64
import json
import os
import random
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GOLDEN = os.path.join(ROOT, "tests", "reports", "golden")

QUERIES = [
    "select * from t order by id",
    "select id, name, amount * 2 as twice from t where amount > 10 order by amount, id",
    "select day, count(*) as n, sum(qty) as total from t group by day order by day",
]


def table_sql():
    rng = random.Random(99)
    names = ["alpha", "Beta & co", "<gamma>", "delta \"q\"", "ümlaut", "", "tab\there"]
    lines = ["create table t (id integer, qty integer, amount real, name text, day date, at time, "
             "stamp datetime, data blob);"]
    for i in range(1, 41):
        def maybe(v):
            return "null" if rng.random() < 0.15 else v
        amount = rng.choice(["%d.%02d" % (rng.randint(0, 999), rng.randint(0, 99)), "0.5", "-3.25", "1234.5678"])
        name = rng.choice(names).replace("'", "''")
        day = "2024-%02d-%02d" % (rng.randint(1, 12), rng.randint(1, 28))
        at = "%02d:%02d:%02d" % (rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59))
        blob = "x'" + bytes(rng.randrange(256) for _ in range(rng.choice([0, 3, 60, 100]))).hex() + "'"
        lines.append("insert into t values (%d, %s, %s, %s, %s, %s, %s, %s);" % (
            i, maybe(str(rng.randint(-50, 500))), maybe(amount), maybe("'%s'" % name), maybe("'%s'" % day),
            maybe("'%s'" % at), maybe("'%s %s'" % (day, at)), maybe(blob)))
    return "\n".join(lines) + "\n"


class Float(str):
    """A number token that JSON wrote with a fraction or an exponent."""


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def main():
    sql = table_sql()
    with open(os.path.join(GOLDEN, "sqlite_table.sql"), "w", encoding="utf-8", newline="\n") as f:
        f.write(sql)
    out = ["# query, then its rows as NAME=value pairs; made by tools/golden/report_sqlite.py"]
    for q in QUERIES:
        # Blobs as hex through a second query, since -json writes them in its own way.
        text = subprocess.run(["sqlite3", "-json", ":memory:"], input=(sql + q + ";\n").encode(), check=True,
                              stdout=subprocess.PIPE).stdout.decode("utf-8", "replace")
        rows = json.loads(text or "[]", parse_float=Float, parse_int=str, strict=False)
        hexes = None
        if "data" in (rows[0] if rows else {}):
            hq = q.replace("select *", "select hex(data) as h")
            hexes = json.loads(subprocess.run(["sqlite3", "-json", ":memory:"], input=sql + hq + ";\n", check=True,
                                              stdout=subprocess.PIPE, text=True).stdout)
        out.append("Q\t" + q)
        for i, r in enumerate(rows):
            attrs = {}
            for k, v in r.items():
                if v is None:
                    continue
                if k == "data":
                    b = bytes.fromhex(hexes[i]["h"])
                    v = base64.encodebytes(b).decode().replace("\n", "\r\n").rstrip("\r\n") if b else ""
                    if not v:
                        continue
                # sqlite3 writes 17 digits; the run time the shortest text that reads
                # back the same for these values, and a whole float without ".0".
                if isinstance(v, Float):
                    v = repr(float(v))
                    if v.endswith(".0"):
                        v = v[:-2]
                # An empty text gets no attribute.
                if v:
                    attrs[k.upper()] = v
            out.append("\t".join(esc("%s=%s" % (k, attrs[k])) for k in sorted(attrs)))
    with open(os.path.join(GOLDEN, "sqlite_rows.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    print("written", len(out), "lines")


if __name__ == "__main__":
    main()
