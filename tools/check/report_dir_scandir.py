#!/usr/bin/python3
"""Checks the directory adapter against os.scandir and os.stat: a temporary folder
with files of several sizes and name cases, hidden files and subfolders is listed
by `reportprobe dir FOLDER/*` and by os.scandir sorted by the adapter's rule (files
before folders, names from Z to A without regard to case); names, extensions,
sizes, folder marks and modification times (local, to the second) must agree.

    tools/check/report_dir_scandir.py [path of reportprobe]   (from the source root)
"""
import json
import os
import subprocess
import sys
import tempfile
import time


def expected(folder):
    rows = []
    for e in os.scandir(folder):
        st = e.stat()
        is_dir = e.is_dir()
        # The run time's extension: from the last dot on, also for a name that
        # begins with its only dot (python's splitext leaves that one out).
        ext = e.name[e.name.rfind("."):] if "." in e.name else ""
        row = {"NAME": e.name, "PATH": folder + "/", "EXT": ext, "CHILDCOUNT": "1" if is_dir else "0",
               "TIME": time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(int(st.st_mtime)))}
        if is_dir:
            row["FILETYPE"] = "DIRECTORY"
        else:
            row["SIZE"] = str(st.st_size)
        rows.append(row)
    # Stable sorts: names descending without case, then CHILDCOUNT ascending.
    rows.sort(key=lambda r: r["NAME"].upper(), reverse=True)
    rows.sort(key=lambda r: r["CHILDCOUNT"])
    return rows


def main():
    probe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/reportprobe"
    with tempfile.TemporaryDirectory() as d:
        names = ["alpha.txt", "Beta.TXT", "gamma", "delta.tar.gz", ".hidden", "zeta.md", "Émile.txt", "x y.csv"]
        for i, n in enumerate(names):
            with open(os.path.join(d, n), "wb") as f:
                f.write(b"x" * (i * 1000 + 7))
        for n in ["sub", "Another", "zz.dir"]:
            os.mkdir(os.path.join(d, n))
        os.utime(os.path.join(d, "alpha.txt"), (1_600_000_000, 1_600_000_000))
        out = subprocess.run([probe, "dir", d + "/*"], check=True, stdout=subprocess.PIPE, text=True).stdout
        got = [json.loads(line) for line in out.splitlines()]
        want = expected(d)
    bad = 0
    for g, w in zip(got, want):
        if g != w:
            print("differs:\n  engine  %s\n  scandir %s" % (g, w))
            bad += 1
    if len(got) != len(want):
        print("engine lists %d entries, scandir %d" % (len(got), len(want)))
        bad += 1
    print("directory adapter against os.scandir: %s" % ("agree" if not bad else "%d differences" % bad))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
