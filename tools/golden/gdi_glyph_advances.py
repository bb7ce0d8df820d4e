#!/usr/bin/python3
"""Text extents of the GDI role against hb-shape: words of GPL-3 in DejaVu Sans
and Liberation Serif at 11, 16 and 24 px, each glyph's advance (hb-shape, default
features, font units) scaled to the size and rounded to whole pixels (halves away
from zero), then summed, as a hinted GDI font lays text out.

  tools/golden/gdi_glyph_advances.py --write tests/fixtures/backends/gdi_glyph_advances.txt

Rows (tab-separated, UTF-8): family, size in px, rounded sum, glyph count, word.
The backends tests read the table (tests/backends/metacanvasgdi_test.cpp):
GetTextExtentPoint32W and GetCharacterPlacementW must give the sum, and the
latter the glyph count.
"""
import argparse
import json
import math
import os
import re
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

TEXT = "/usr/share/common-licenses/GPL-3"
FONTS = [
    ("DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
    ("Liberation Serif", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"),
]
SIZES = [11, 16, 24]
WORDS = 150


def words():
    seen, out = set(), []
    with open(TEXT, encoding="utf-8") as f:
        for w in re.findall(r"[A-Za-z][A-Za-z'\-.,;:()\"]*", f.read()):
            if w not in seen:
                seen.add(w)
                out.append(w)
    # Long words first: they sum the most roundings.
    out.sort(key=lambda w: (-len(w), w))
    return out[:WORDS]


def shape(font, ws):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as t:
        t.write("\n".join(ws) + "\n")
        name = t.name
    try:
        out = subprocess.run(["hb-shape", "--output-format=json", "--no-glyph-names", "--text-file", name, font],
                             check=True, capture_output=True, text=True).stdout
    finally:
        os.unlink(name)
    return [[g["ax"] for g in json.loads(line)] for line in out.splitlines() if line.strip()]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--write", required=True)
    args = ap.parse_args()
    ws = words()
    rows = ["# GPL-3 words: hb-shape advances rounded per glyph at the size, summed; "
            "tools/golden/gdi_glyph_advances.py"]
    for family, path in FONTS:
        upem = TTFont(path)["head"].unitsPerEm
        for w, adv in zip(ws, shape(path, ws)):
            for size in SIZES:
                total = sum(math.floor(a * size / upem + 0.5) for a in adv)
                rows.append("%s\t%d\t%d\t%d\t%s" % (family, size, total, len(adv), w))
    with open(args.write, "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")
    print("%d rows written to %s" % (len(rows) - 1, args.write))


if __name__ == "__main__":
    sys.exit(main())
