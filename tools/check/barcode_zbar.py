#!/usr/bin/python3
"""Reads the engine's barcodes back with zbar.

For each symbology zbar knows, N random valid texts (default 200) are drawn by
`reportprobe barcodes`, rasterised with rsvg-convert -w 800, given a white
border with ImageMagick and decoded with `zbarimg --raw` (only that symbology
enabled, with EAN-13 for UPC-A). The decoded text must be the expected one: the text with its check
digit where the symbology's reader reports it, extended forms through the
full-ASCII table.

    tools/check/barcode_zbar.py [N] [PROBE]
"""
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

N = int(sys.argv[1]) if len(sys.argv) > 1 else 200
PROBE = sys.argv[2] if len(sys.argv) > 2 else "build/bin/reportprobe"
rng = random.Random(103)

C39 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"
C93 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"


def mod10(s):
    total, w = 0, 3
    for c in reversed(s):
        total += int(c) * w
        w = 4 - w
    return str((10 - total % 10) % 10)


def c39check(s):
    return C39[sum(C39.index(c) for c in s) % 43]


def full_ascii(c, code93=False):
    o = ord(c)
    if o == 0:
        r = "%U"
    elif o <= 26:
        r = "$" + chr(64 + o)
    elif o <= 31:
        r = "%" + chr(65 + o - 27)
    elif o == 32:
        r = " "
    elif o <= 47:
        r = "/" + chr(65 + o - 33)
    elif o <= 57:
        r = c
    elif o == 58:
        r = "/Z"
    elif o <= 63:
        r = "%" + chr(70 + o - 59)
    elif o == 64:
        r = "%V"
    elif o <= 90:
        r = c
    elif o <= 95:
        r = "%" + chr(75 + o - 91)
    elif o == 96:
        r = "%W"
    elif o <= 122:
        r = "+" + chr(65 + o - 97)
    else:
        r = "%" + chr(80 + o - 123)
    return r


def digits(n):
    return "".join(rng.choice("0123456789") for _ in range(n))


def upce_expand(d, ns):
    last = d[5]
    if last in "012":
        body = d[0:2] + last + "0000" + d[2:5]
    elif last == "3":
        body = d[0:3] + "00000" + d[3:5]
    elif last == "4":
        body = d[0:4] + "00000" + d[4]
    else:
        body = d[0:5] + "0000" + last
    return ns + body


def cases():
    """(kind, check, text, zbar symbology, accepted decodings)"""
    for _ in range(N):
        t = digits(12)
        yield "bkCodeEAN13", 1, t, "ean13", {t + mod10(t)}
        t = digits(7)
        yield "bkCodeEAN8", 1, t, "ean8", {t + mod10(t)}
        t = digits(12)
        a = t[:11] + mod10(t[:11])
        yield "bkCodeUPC_A", 1, t, "ean13,upca", {a, "0" + a}
        d = digits(6)
        a = upce_expand(d, "0")
        c = mod10(a)
        yield "bkCodeUPC_E0", 1, d + "0", "upce", {"0" + d + c, a + c}
        t = "".join(rng.choice(C39) for _ in range(rng.randint(1, 20)))
        yield "bkCode39", 1, t, "code39", {t + c39check(t), t}
        t = "".join(chr(rng.randint(32, 126)) for _ in range(rng.randint(1, 12)))
        e = "".join(full_ascii(c) for c in t)
        yield "bkCode39Extended", 1, t, "code39", {e + c39check(e), t + c39check(e), e, t}
        t = "".join(rng.choice(C93) for _ in range(rng.randint(1, 20)))
        yield "bkCode93", 0, t, "code93", {t}
        t = "".join(chr(rng.randint(32, 126)) for _ in range(rng.randint(1, 12)))
        yield "bkCode93Extended", 0, t, "code93", {t}
        t = "".join(chr(rng.randint(32, 95)) for _ in range(rng.randint(1, 20)))
        yield "bkCode128A", 0, t, "code128", {t}
        t = "".join(chr(rng.randint(32, 126)) for _ in range(rng.randint(1, 20)))
        yield "bkCode128B", 0, t, "code128", {t}
        t = digits(2 * rng.randint(1, 12))
        yield "bkCode128C", 0, t, "code128", {t}
        t = digits(rng.randint(1, 20))
        full = t + mod10(t)
        for kind in ("bkCodeEAN128B", "bkCodeEAN128C"):
            z = full if kind == "bkCodeEAN128B" or len(full) % 2 == 0 else "0" + full
            yield kind, 1, t, "code128", {z, "]C1" + z, "\x1d" + z}
        t = digits(2 * rng.randint(3, 12))
        yield "bkCode25interleaved", 0, t, "i25", {t}
        t = "".join(rng.choice("0123456789-$:/.+") for _ in range(rng.randint(4, 20)))
        yield "bkCodeCodabar", 0, t, "codabar", {"A" + t + "B", t}


def decode(svg, sym):
    with tempfile.TemporaryDirectory() as d:
        png, bordered = os.path.join(d, "a.png"), os.path.join(d, "b.png")
        subprocess.run(["rsvg-convert", "-w", "800", "-b", "white", "-o", png, svg], check=True)
        subprocess.run(["convert", png, "-bordercolor", "white", "-border", "40", bordered], check=True)
        enable = ["-S%s.enable" % s for s in sym.split(",")]
        r = subprocess.run(["zbarimg", "--raw", "-q", "-Sdisable"] + enable + [bordered],
                           capture_output=True, text=True, errors="replace")
        return r.stdout.rstrip("\n")


def main():
    all_cases = list(cases())
    with tempfile.TemporaryDirectory() as work:
        lst = os.path.join(work, "list.tsv")
        with open(lst, "w", encoding="utf-8") as f:
            for kind, check, text, _, _ in all_cases:
                f.write("%s\t%d\t%s\n" % (kind, check, text))
        subprocess.run([PROBE, "barcodes", lst, work], check=True)
        with concurrent.futures.ThreadPoolExecutor(3) as ex:
            got = list(ex.map(lambda i: decode(os.path.join(work, "%d.svg" % (i + 1)), all_cases[i][3]),
                              range(len(all_cases))))
    per_kind, bad = {}, 0
    for (kind, check, text, sym, ok), g in zip(all_cases, got):
        n, b = per_kind.get(kind, (0, 0))
        if g not in ok:
            b += 1
            bad += 1
            if b <= 3:
                print("MISMATCH %s %r: zbar %r, expected one of %r" % (kind, text, g, sorted(ok)))
        per_kind[kind] = (n + 1, b)
    for kind, (n, b) in per_kind.items():
        print("%-22s %4d texts, %d not read back" % (kind, n, b))
    print("%d passed, %d failed" % (len(all_cases) - bad, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
