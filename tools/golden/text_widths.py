#!/usr/bin/python3
"""Writes tests/fixtures/backends/text_widths.tsv: widths of lines of Latin,
Greek, Cyrillic, Hebrew and Arabic text in DejaVu Sans (fonts-dejavu-core) at
16 px as the sums of hb-shape's advances (libharfbuzz-bin), with the default
features, with liga=0 and with kern=0; and, for the left-to-right lines, the left
end of every cluster (the running sum of the advances before it).

Rows: "width", features, text, width; "left", features, text, then
UTF16_INDEX:X pairs separated by spaces.
"""
import json
import subprocess
import sys

from fontTools.ttLib import TTFont

OUT = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/backends/text_widths.tsv"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SIZE = 16
LINES = [
    ("ltr", "Affine fluffy waffles, AVATAR To Yo LT \"fi\" office"),
    ("ltr", "The quick brown fox jumps over the lazy dog 0123456789"),
    ("ltr", "Γαζέες καὶ μυρτιὲς δὲν θὰ βρῶ πιὰ στὸ χρυσαφὶ ξέφωτο"),
    ("ltr", "Съешь же ещё этих мягких французских булок, да выпей чаю"),
    ("rtl", "דג סקרן שט בים מאוכזב ולפתע מצא חברה"),
    ("rtl", "نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر"),
    ("ltr", "Spaces   inside and trailing   "),
]
FEATURES = ["", "liga=0", "kern=0"]

upem = TTFont(FONT)["head"].unitsPerEm


def shape(text, features):
    cmd = ["hb-shape", "--output-format=json", "--no-glyph-names"]
    if features:
        cmd.append("--features=" + features)
    cmd += [FONT, text]
    return json.loads(subprocess.check_output(cmd).decode())


def utf16_index(text):
    """Character index (hb-shape's clusters) to UTF-16 index."""
    out, u = {}, 0
    for i, ch in enumerate(text):
        out[i] = u
        u += 2 if ord(ch) > 0xFFFF else 1
    return out


with open(OUT, "w", encoding="utf-8") as out:
    for direction, text in LINES:
        for feat in FEATURES:
            glyphs = shape(text, feat)
            width = sum(g["ax"] for g in glyphs) * SIZE / upem
            esc = text.replace("\t", "\\t")
            out.write("width\t%s\t%s\t%.6f\n" % (feat, esc, width))
            if direction != "ltr":
                continue
            index = utf16_index(text)
            x, pairs, seen = 0, [], set()
            for g in glyphs:
                if g["cl"] not in seen:
                    seen.add(g["cl"])
                    pairs.append("%d:%.6f" % (index[g["cl"]], x * SIZE / upem))
                x += g["ax"]
            out.write("left\t%s\t%s\t%s\n" % (feat, esc, " ".join(pairs)))
