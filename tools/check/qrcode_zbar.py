#!/usr/bin/python3
"""Reads the engine's QR codes back with zbar.

Numeric, alphanumeric, Latin-1, Cyrillic and CJK texts, and texts at the
capacity limit of version 40 for every level, are drawn by `reportprobe qrcodes`,
rasterised with rsvg-convert, given a white border and decoded with
`zbarimg --raw`; the text must come back. Texts one character past the limit
must fail with "Data too long".

    tools/check/qrcode_zbar.py [N] [PROBE]
"""
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

N = int(sys.argv[1]) if len(sys.argv) > 1 else 20
PROBE = sys.argv[2] if len(sys.argv) > 2 else "build/bin/reportprobe"
rng = random.Random(128)
LEVELS = ["low", "medium", "quartile", "high"]
ALNUM = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"
# Version 40 capacities (numeric, alphanumeric, bytes) per level.
CAPACITY = {"low": (7089, 4296, 2953), "medium": (5596, 3391, 2331),
            "quartile": (3993, 2420, 1663), "high": (3057, 1852, 1273)}


def pick(alphabet, n):
    return "".join(rng.choice(alphabet) for _ in range(n))


def cases():
    """(level, text, expected: the text or None for "Data too long")"""
    latin = "abcxyzäöüßéèçñÆØÅ¿¡ 0123"
    cyr = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяЖЩЯ "
    cjk = "中文字符测试漢字日本語한국어"
    for _ in range(N):
        lv = rng.choice(LEVELS)
        yield lv, pick("0123456789", rng.randint(1, 300)), True
        yield lv, pick(ALNUM, rng.randint(1, 200)), True
        yield lv, pick(latin, rng.randint(1, 100)), True
        yield lv, pick(cyr, rng.randint(1, 100)), True
        yield lv, pick(cjk, rng.randint(1, 60)), True
    for lv in LEVELS:
        n, a, b = CAPACITY[lv]
        yield lv, pick("0123456789", n), True
        yield lv, pick("0123456789", n + 1), False
        yield lv, pick(ALNUM, a), True
        yield lv, pick(ALNUM, a + 1), False
        yield lv, pick("abcdefghij", b), True
        yield lv, pick("abcdefghij", b + 1), False


def decode(svg):
    with open(svg, encoding="utf-8") as f:
        head = f.read(64)
    if head.startswith("error: "):
        return head
    with tempfile.TemporaryDirectory() as d:
        png, bordered = os.path.join(d, "a.png"), os.path.join(d, "b.png")
        subprocess.run(["rsvg-convert", "-w", "1200", "-b", "white", "-o", png, svg], check=True)
        subprocess.run(["convert", png, "-bordercolor", "white", "-border", "40", bordered], check=True)
        r = subprocess.run(["zbarimg", "--raw", "-q", "-Sdisable", "-Sqrcode.enable", bordered],
                           capture_output=True)
        return r.stdout.decode("utf-8", "replace").rstrip("\n")


def main():
    all_cases = list(cases())
    with tempfile.TemporaryDirectory() as work:
        lst = os.path.join(work, "list.tsv")
        with open(lst, "w", encoding="utf-8") as f:
            for lv, text, _ in all_cases:
                f.write("%s\t%s\n" % (lv, text))
        subprocess.run([PROBE, "qrcodes", lst, work], check=True)
        with concurrent.futures.ThreadPoolExecutor(3) as ex:
            got = list(ex.map(lambda i: decode(os.path.join(work, "%d.svg" % (i + 1))), range(len(all_cases))))
    bad = 0
    for (lv, text, fits), g in zip(all_cases, got):
        want = text if fits else "error: Data too long"
        if g != want:
            bad += 1
            print("MISMATCH %s %d chars %r...: got %r" % (lv, len(text), text[:20], g[:40]))
    print("%d passed, %d failed" % (len(all_cases) - bad, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
