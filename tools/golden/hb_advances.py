#!/usr/bin/python3
"""Block widths of text against hb-shape: every distinct word of GPL-3 in DejaVu
Sans and Liberation Serif at 16 px, as docprobe's blocks (the default canvas)
against hb-shape's advance sums (default features) in font units scaled to 16 px.

  tools/golden/hb_advances.py [--docprobe build/bin/docprobe]
  tools/golden/hb_advances.py --write tests/fixtures/render/word_widths.txt

Prints, per font, how many words there are, how many lie within 0.5 px and the
worst few; exits 1 when any word is off by more than 0.5 px. With --write it
writes hb-shape's widths as the table the render tests read instead (rows:
family, width in px, word; tab-separated, UTF-8).
"""
import argparse
import html
import json
import os
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

TEXT = "/usr/share/common-licenses/GPL-3"
FONTS = [
    ("DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
    ("Liberation Serif", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"),
]
SIZE = 16


def words():
    with open(TEXT, encoding="utf-8") as f:
        seen, out = set(), []
        for w in f.read().split():
            if w not in seen:
                seen.add(w)
                out.append(w)
        return out


def hb_widths(path, ws):
    upem = TTFont(path)["head"].unitsPerEm
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
        f.write("\n".join(ws) + "\n")
        name = f.name
    try:
        out = subprocess.run(["hb-shape", "--no-glyph-names", "--no-clusters", "--text-file=" + name, path],
                             check=True, capture_output=True, text=True).stdout.splitlines()
    finally:
        os.unlink(name)
    res = []
    for line in out:
        total = sum(int(g.split("+")[1].split("|")[0]) for g in line.strip("[]").split("|") if "+" in g)
        res.append(total * SIZE / upem)
    return res


def our_widths(docprobe, family, ws):
    body = "".join("<p>%s</p>" % html.escape(w) for w in ws)
    page = ("<!DOCTYPE html><html><head><style>body{margin:0;font:%dpx '%s';white-space:nowrap}"
            "p{margin:0}</style></head><body>%s</body></html>" % (SIZE, family, body))
    with tempfile.NamedTemporaryFile("w", suffix=".html", delete=False, encoding="utf-8") as f:
        f.write(page)
        name = f.name
    try:
        out = subprocess.run([docprobe, "blocks", "--width", "100000", name], check=True, capture_output=True,
                             text=True).stdout
    finally:
        os.unlink(name)
    res = []
    for t in json.loads(out)["texts"]:
        res.append(sum(b["width"] for b in t["blocks"] if "Text" in b["flags"].split()))
    return res


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--docprobe", default="build/bin/docprobe")
    ap.add_argument("--write", metavar="TABLE")
    a = ap.parse_args()
    ws = words()
    if a.write:
        with open(a.write, "w", encoding="utf-8") as f:
            f.write("# GPL-3 words at %d px: hb-shape advance sums (default features); tools/golden/hb_advances.py\n"
                    % SIZE)
            for family, path in FONTS:
                for w, h in zip(ws, hb_widths(path, ws)):
                    f.write("%s\t%.4f\t%s\n" % (family, h, w))
        return
    bad = 0
    for family, path in FONTS:
        hb = hb_widths(path, ws)
        ours = our_widths(a.docprobe, family, ws)
        if len(hb) != len(ws) or len(ours) != len(ws):
            print("%s: counts differ (words %d, hb %d, ours %d)" % (family, len(ws), len(hb), len(ours)))
            bad += 1
            continue
        diffs = sorted(((abs(o - h), w, o, h) for w, o, h in zip(ws, ours, hb)), reverse=True)
        within = sum(1 for d in diffs if d[0] <= 0.5)
        print("%s: %d words, %d within 0.5 px, worst: %s" % (
            family, len(ws), within, ", ".join("%s %.2f/%.2f" % (w, o, h) for _, w, o, h in diffs[:5])))
        bad += len(ws) - within
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
