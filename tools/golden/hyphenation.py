#!/usr/bin/python3
"""Writes the hyphenation dictionaries the tests load and the break positions
expected of them, from python3-pyphen with the hyphen-en-us and hyphen-ru
patterns.

English: every 80th word of /usr/share/dict/words (wamerican), saved as UTF-8
with a byte order mark. Russian: every 240th word of the hunspell-ru word list,
saved as UTF-16LE with a byte order mark. Words whose upper case repeats an
earlier word's are left out (the dictionary keys by upper case). Expected
positions are pyphen's positions() plus one; the tables also carry the upper-
and title-case forms as python writes them.

Run from the repository root: tools/golden/hyphenation.py [STEP_EN STEP_RU OUTDIR]
(the full check: tools/golden/hyphenation.py 1 1 /tmp/hyph)
"""
import os
import sys

import pyphen


def words_en():
    with open("/usr/share/dict/words", encoding="utf-8") as f:
        return [w.strip() for w in f if w.strip()]


def words_ru():
    out = []
    with open("/usr/share/hunspell/ru_RU.dic", encoding="utf-8") as f:
        next(f)  # the count
        for line in f:
            w = line.split("/")[0].strip()
            if w and w.isalpha():
                out.append(w)
    return out


def write(outdir, name, words, dic, encoding, step):
    hy = pyphen.Pyphen(filename=dic)
    seen = set()
    picked = []
    for w in words[::step]:
        u = w.upper()
        if u in seen or len(u) != len(w) or len(w.title()) != len(w):
            continue
        seen.add(u)
        picked.append(w)
    with open(os.path.join(outdir, name + ".txt"), "w", encoding=encoding, newline="\r\n") as f:
        f.write("\ufeff")
        for w in picked:
            f.write("%s %s\n" % (w, hy.inserted(w)))
    with open(os.path.join(outdir, name + ".tsv"), "w", encoding="utf-8", newline="\n") as f:
        for w in picked:
            pos = [p + 1 for p in hy.positions(w)] if len(w) > 3 else []
            f.write("%s\t%s\t%s\t%s\n" % (w, w.upper(), w.title(), " ".join(map(str, pos))))
    print("%s: %d words" % (name, len(picked)), file=sys.stderr)


def main():
    step_en = int(sys.argv[1]) if len(sys.argv) > 1 else 80
    step_ru = int(sys.argv[2]) if len(sys.argv) > 2 else 240
    outdir = sys.argv[3] if len(sys.argv) > 3 else "tests/fixtures/draw"
    os.makedirs(outdir, exist_ok=True)
    write(outdir, "hyphen_en", words_en(), "/usr/share/hyphen/hyph_en_US.dic", "utf-8", step_en)
    write(outdir, "hyphen_ru", words_ru(), "/usr/share/hyphen/hyph_ru_RU.dic", "utf-16-le", step_ru)


main()
