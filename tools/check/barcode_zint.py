#!/usr/bin/python3
"""Compares the engine's bars with zint's for the symbologies zbar cannot read.

2 of 5 industrial and matrix, MSI with its modulo-10 check, PostNet and the 2- and 5-digit
add-ons: `reportprobe barcodes` and `zint --notext --filetype=svg` draw the same
texts; the sequences of bars and spaces must match once widths are ranked
(narrow, wide, ...; bars and spaces ranked apart, since the two programs use
other wide-to-narrow ratios) and full and short bars told apart.

    tools/check/barcode_zint.py [N] [PROBE]
"""
import os
import random
import re
import subprocess
import sys
import tempfile

N = int(sys.argv[1]) if len(sys.argv) > 1 else 50
PROBE = sys.argv[2] if len(sys.argv) > 2 else "build/bin/reportprobe"
rng = random.Random(127)
RECT = re.compile(r'<rect x="([\d.]+)" y="([\d.]+)" width="([\d.]+)" height="([\d.]+)"')
SUB = re.compile(r"M(-?\d+) (-?\d+) h(-?\d+) v(-?\d+) h-?\d+ z")


def ranked(elements):
    """[(kind, width, short)] -> a text of kind+rank(+s)."""
    out = []
    for kind in "bs":
        widths = sorted({round(w, 2) for k, w, _ in elements if k == kind})
        rank = {w: i for i, w in enumerate(widths)}
        for i, (k, w, short) in enumerate(elements):
            if k == kind:
                out.append((i, "%s%d%s" % (k, rank[round(w, 2)], "s" if short else "")))
    return " ".join(t for _, t in sorted(out))


def bars_to_elements(bars):
    bars.sort()
    el = []
    for i, (x, w, short) in enumerate(bars):
        if i:
            gap = x - (bars[i - 1][0] + bars[i - 1][1])
            if gap > 1e-6:
                el.append(("s", gap, False))
        el.append(("b", w, short))
    return el


def zint_elements(number, text, extra):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "z.svg")
        subprocess.run(["zint", "--barcode=%d" % number, "--notext", "--filetype=svg", "-o", out, "-d", text] + extra,
                       check=True, capture_output=True)
        svg = open(out).read()
    rects = [tuple(float(v) for v in m) for m in RECT.findall(svg)]
    rects = [r for r in rects if not (r[0] == 0 and r[1] == 0 and 'fill="#FFFFFF"' in svg and r is rects[0])]
    top = min(r[1] for r in rects)
    return bars_to_elements([(x, w, y > top + 1e-6) for x, y, w, h in rects])


def our_elements(svg):
    bars = [(int(x), int(w), int(y) > 0) for x, y, w, v in SUB.findall(svg)]
    return bars_to_elements([(float(x), float(w), s) for x, w, s in bars])


def digits(n):
    return "".join(rng.choice("0123456789") for _ in range(n))


def cases():
    for _ in range(N):
        yield "bkCode25industrial", 0, digits(rng.randint(1, 15)), 7, [], None
        yield "bkCode25matrix", 0, digits(rng.randint(1, 15)), 2, [], None
        yield "bkCodeMSI", 1, digits(rng.randint(1, 15)), 47, ["--vers=1"], None
        t = digits(rng.choice([5, 9, 11]))
        # zint adds PostNet's check digit; the engine draws the text as given.
        yield "bkCodePostNet", 0, t + str((10 - sum(map(int, t)) % 10) % 10), 40, [], t
        yield "bkCodeUPC_Supp2", 0, digits(2), 13, [], None
        yield "bkCodeUPC_Supp5", 0, digits(5), 13, [], None


def main():
    all_cases = list(cases())
    bad = 0
    with tempfile.TemporaryDirectory() as work:
        lst = os.path.join(work, "list.tsv")
        with open(lst, "w") as f:
            for kind, check, text, _, _, _ in all_cases:
                f.write("%s\t%d\t%s\n" % (kind, check, text))
        subprocess.run([PROBE, "barcodes", lst, work], check=True)
        for i, (kind, check, text, number, extra, ztext) in enumerate(all_cases):
            ours = ranked(our_elements(open(os.path.join(work, "%d.svg" % (i + 1))).read()))
            theirs = ranked(zint_elements(number, ztext or text, extra))
            if ours != theirs:
                bad += 1
                if bad <= 6:
                    print("MISMATCH %s %s\n  ours %s\n  zint %s" % (kind, text, ours, theirs))
    print("%d passed, %d failed" % (len(all_cases) - bad, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
