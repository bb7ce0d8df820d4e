#!/usr/bin/python3
"""Golden table of text shaping: what hb-shape (libharfbuzz-bin) and fontTools
(python3-fonttools) give for a table of texts in installed fonts, so that the
font engine's tests compare with them without either tool.

    tools/golden/shaping.py [--build build]

Writes tests/fixtures/fonts/shaping.txt. Each case is also shaped by the font
engine (the otfshapetool helper of the build folder); a case where the two differ
must have its reason in REASONS below, and is written with it, so the test knows
the difference is meant. A difference without a reason stops the script.

Lines (fonts are paths below /usr/share/fonts; texts are code points in hex
joined by "."):
    font <path> <md5 of the file>           the font of the lines that follow
    kern <left> <right>:<value> ...        fontTools: every pair of every kern subtable
                                           with the value of the first that holds it
    advance <glyph> <advance>              fontTools hmtx
    gsub <options> <text> = <glyphs>       hb-shape --features=-kern, logical order
    advances <options> <text> = <x advances>   hb-shape, default features
    place <options> <text> = <glyph>@<x>,<y> ...   hb-shape (features as PLACE_CASES
                                           says): pen plus offset, y negated (points down);
                                           logical order, right to left measured from the
                                           run's left edge
    kerned <options> <text> = <glyph>@<x> ...   hb-shape, default features, in fonts with
                                           both a kern table and GPOS kerning: where each
                                           glyph starts; the engine's x must be within 1 unit
    ... | differs <reason>                 the engine differs by design
<options> are the engine's (see otfshapetool): -kern clears lfKern, -gpos lfGPOS, +init adds init,
"-" is none.
"""
import argparse
import hashlib
import os
import re
import subprocess
import sys

from fontTools.ttLib import TTFont

OUT = "tests/fixtures/fonts/shaping.txt"
ITEM = re.compile(r"(\d+)=(\d+)(?:@(-?\d+),(-?\d+))?(?:\+(-?\d+))?")

LIGA_WORDS = ["office fluffier", "affluent waffle", "fi fl ff ffi ffl", "The final offer"]
ARABIC_WORDS = ["\u0643\u062a\u0628", "\u0645\u062d\u0645\u062f", "\u0633\u0644\u0627\u0645",
                "\u0628\u064a\u062a", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "\u0628 \u0644",
                "\u0628\u0633\u0645 \u0627\u0644\u0644\u0647"]
KERN_WORDS = ["AVATAR", "Tower", "Voyage", "WAVE", "Type"]
HEBREW_MARKS = ["\u05dc\u05b8", "\u05d3\u05b8\u05d2", "\u05e9\u05b8\u05dc\u05d5\u05b9\u05dd", "\u05d1\u05b8"]
HEBREW_MIRRORED = ["(\u05e9\u05dc\u05d5\u05dd)", "[\u05d0] {\u05d1} <\u05d2>", "\u00ab\u05d0\u00bb \u2039\u05d1\u203a",
                   "\u05d0\u2264\u05d1 \u221a\u05d2 \u2211"]
ARABIC_MIRRORED = ["(\u0633\u0644\u0645)", "[\u0628\u064a\u062a] {\u0643\u062a\u0628}", "\u00ab\u0628\u00bb <\u0628>"]
MARK_TEXTS = ["q\u0301", "q\u0308", "q\u0323", "x\u0301", "x\u0323", "q\u0301x\u0323q"]

GSUB_CASES = [
    ("truetype/dejavu/DejaVuSans.ttf", "-kern", LIGA_WORDS),
    ("truetype/dejavu/DejaVuSerif.ttf", "-kern", LIGA_WORDS),
    ("truetype/freefont/FreeSans.ttf", "-kern", LIGA_WORDS),
    ("truetype/freefont/FreeSerif.ttf", "-kern", LIGA_WORDS),
    ("truetype/noto/NotoSans-Regular.ttf", "-kern", LIGA_WORDS),
    ("truetype/noto/NotoSerif-Regular.ttf", "-kern", LIGA_WORDS),
    ("opentype/fonts-hosny-amiri/Amiri-Regular.ttf", "-kern", LIGA_WORDS),
    ("opentype/fonts-hosny-amiri/Amiri-Regular.ttf", "-kern,+init", ARABIC_WORDS),
    ("truetype/noto/NotoSansArabic-Regular.ttf", "-kern,+init", ARABIC_WORDS),
    ("truetype/noto/NotoNaskhArabic-Regular.ttf", "-kern,+init", ARABIC_WORDS),
    ("truetype/dejavu/DejaVuSans.ttf", "-kern,+init", ARABIC_WORDS),
]
ADVANCE_CASES = [
    ("truetype/liberation2/LiberationSans-Regular.ttf", "-kern", KERN_WORDS),
    ("truetype/liberation2/LiberationSerif-Regular.ttf", "-kern", KERN_WORDS),
]
# (font, the engine's options, hb-shape's features, texts)
PLACE_CASES = [
    ("truetype/dejavu/DejaVuSans.ttf", "-kern", "-kern", MARK_TEXTS + ["q\u0301\u0323"]),
    ("truetype/dejavu/DejaVuSans.ttf", "-kern,-gpos", "-kern", ["AVATAR"]),
    ("truetype/dejavu/DejaVuSans.ttf", "-", "", ["AVATAR Tower"]),
    ("truetype/liberation2/LiberationSans-Regular.ttf", "-", "", ["AVATAR"]),
    ("truetype/liberation2/LiberationSans-Regular.ttf", "-kern", "", [" Tower", "WAVE Tower"]),
    ("truetype/noto/NotoSansHebrew-Regular.ttf", "-kern", "-kern", HEBREW_MARKS),
    # Right to left with spaces, digits and punctuation between the words.
    ("truetype/noto/NotoSansHebrew-Regular.ttf", "-", "", ["\u05e9\u05dc\u05d5\u05dd 12 \u05e2\u05d5\u05dc\u05dd.",
                                                           "(\u05d0) \u05d1"]),
    ("truetype/noto/NotoSansArabic-Regular.ttf", "+init", "", ["\u0628\u064a\u062a 25 \u0643\u062a\u0628",
                                                               "\u0633\u0644\u0645\u061f \u0628"]),
    ("truetype/dejavu/DejaVuSans.ttf", "+init", "", ["\u0628\u064a\u062a 3 \u0628\u0627\u0628"]),
    # Mirrored characters in right-to-left runs: the mirror character's glyph,
    # or the font's rtlm form (Amiri's radical).
    ("truetype/dejavu/DejaVuSans.ttf", "-", "", HEBREW_MIRRORED),
    ("truetype/freefont/FreeSerif.ttf", "-", "", HEBREW_MIRRORED),
    ("truetype/freefont/FreeSans.ttf", "-", "", HEBREW_MIRRORED),
    ("truetype/dejavu/DejaVuSans.ttf", "+init", "", ARABIC_MIRRORED),
    ("truetype/freefont/FreeSerif.ttf", "+init", "", ARABIC_MIRRORED),
    ("truetype/noto/NotoSansArabic-Regular.ttf", "+init", "", ["\u00ab\u0628\u064a\u062a\u00bb"]),
    ("truetype/noto/NotoNaskhArabic-Regular.ttf", "+init", "", ["\u00ab\u0628\u064a\u062a\u00bb"]),
    ("opentype/fonts-hosny-amiri/Amiri-Regular.ttf", "+init", "", ["(\u0628)", "\u00ab\u0628\u00bb", "\u221a\u0628",
                                                                   "[\u0628] {\u0628} <\u0628>"]),
]
# Fonts that kern in both a kern table and GPOS (FreeSans: GPOS kerns Cyrillic
# only, so Latin takes the kern table), and words with kerned pairs.
PAIR_FONTS = ["truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSans-Bold.ttf",
              "truetype/dejavu/DejaVuSerif.ttf", "truetype/liberation2/LiberationSans-Regular.ttf",
              "truetype/liberation2/LiberationSerif-Bold.ttf", "truetype/freefont/FreeSerif.ttf",
              "truetype/freefont/FreeSans.ttf"]
PAIR_WORDS = ["AVATAR", "WAVE", "Tower", "Voyage", "Type", "LTAV", "Yogurt", "P.A.", "Kyoto"]
# Fonts whose GPOS kerns under real scripts but not under DFLT (DejaVuSans, which
# kerns under DFLT too, for contrast), and texts whose kerned pairs start or end
# with a space, a digit or punctuation.
SCRIPT_FONTS = ["truetype/liberation2/LiberationSerif-Bold.ttf", "truetype/dejavu/DejaVuSans.ttf",
                "truetype/liberation2/LiberationSans-Regular.ttf", "truetype/freefont/FreeSerif.ttf"]
SCRIPT_WORDS = ["H A", "WAVE Toy: fjord", "A 1A 7 Y", "T. Y, V; \"AVA\"", "(Tea) 'V' L'A",
                "\u0413 \u0410", "\u0422\u0443\u0442: \u0423\u0414\u0410\u0420 1\u0413",
                "\u00ab\u0413\u0410\u0413\u0410\u00bb",
                "\u03a4 \u0391", "\u0391\u03a5\u03a4\u039f: \u03a4\u03b1", "\u0393 4 \u0391, \u03a5."]
KERN_FONTS = ["truetype/dejavu/DejaVuSans.ttf", "truetype/freefont/FreeSerif.ttf"]
ADVANCE_GLYPHS = {"truetype/dejavu/DejaVuSans.ttf": ["A", "V"]}

# Cases where the engine differs from hb-shape by design: (font, text) -> reason.
AMIRI = "opentype/fonts-hosny-amiri/Amiri-Regular.ttf"
MARK_LAST = ("a mark that ends a right-to-left run: the run is drawn from its width leftwards, so its last glyph "
             "starts at 0 and the whole run moves by the mark's offset; the places relative to each other are hb's")
LAM_ALEF = "per-glyph lookup order: the lam-alef ligature is tried at the lam before the alef has its final form"
RTL_PLACEMENT = ("an x placement is a pen move here (it moves the glyphs after it too): a right-to-left pair kerned by "
                 "placement and advance together (vav before final mem) shifts the glyphs before it by the placement; "
                 "order and runs are hb's")
REASONS = {(AMIRI, w): "Amiri's joining forms are multiple substitutions (GSUB 2), which are not applied"
           for w in ARABIC_WORDS}
REASONS.update({
    ("truetype/noto/NotoSansArabic-Regular.ttf", "\u0633\u0644\u0627\u0645"): LAM_ALEF,
    ("truetype/noto/NotoNaskhArabic-Regular.ttf", "\u0633\u0644\u0627\u0645"): LAM_ALEF,
    ("truetype/dejavu/DejaVuSans.ttf", "\u0633\u0644\u0627\u0645"): LAM_ALEF,
    ("truetype/noto/NotoNaskhArabic-Regular.ttf", "\u0628\u0633\u0645 \u0627\u0644\u0644\u0647"):
        "per-glyph lookup order and no mark skipping: the word ligature of allah is tried before its letters "
        "have their joining forms",
    ("truetype/dejavu/DejaVuSans.ttf", "q\u0301\u0323"):
        "no mark reordering or skipping: the marks keep their order and only the one right after the base is placed",
    ("truetype/noto/NotoSansHebrew-Regular.ttf", "\u05dc\u05b8"): MARK_LAST,
    ("truetype/noto/NotoSansHebrew-Regular.ttf", "\u05d1\u05b8"): MARK_LAST,
    ("truetype/noto/NotoSansHebrew-Regular.ttf", "\u05e9\u05dc\u05d5\u05dd 12 \u05e2\u05d5\u05dc\u05dd."):
        RTL_PLACEMENT,
})


def hexcodes(text):
    return ".".join("%x" % ord(c) for c in text)


def hb(font, text, features, positions):
    args = ["hb-shape", "--no-glyph-names", "--features=" + features, font, text]
    if not positions:
        args.insert(1, "--no-positions")
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout.strip()
    glyphs = []
    for item in out.strip("[]").split("|"):
        m = ITEM.fullmatch(item)
        glyphs.append({"gid": int(m[1]), "dx": int(m[3] or 0), "dy": int(m[4] or 0), "adv": int(m[5] or 0)})
    return glyphs


def direction(text):
    return "rtl" if any("\u0590" <= c <= "\u08ff" for c in text) else "ltr"


def ours(tool, font, options, texts):
    out = subprocess.run([tool, font, options] + texts, check=True, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        glyphs = []
        for item in line.split()[1:]:
            gid, _, rest = item.partition("@")
            xy, _, adv = rest.partition("+")
            x, y = xy.split(",")
            glyphs.append({"gid": int(gid), "x": int(x), "y": int(y), "adv": int(adv)})
        rows.append(glyphs)
    return rows


def md5(path):
    with open(path, "rb") as f:
        return hashlib.md5(f.read()).hexdigest()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    args = ap.parse_args()
    tool = os.path.join(args.build, "bin/otfshapetool")
    lines = ["# made by tools/golden/shaping.py"]
    unexplained = []
    current = [None]

    def font_line(rel):
        if current[0] != rel:
            current[0] = rel
            lines.append("font %s %s" % (rel, md5("/usr/share/fonts/" + rel)))

    def case(kind, rel, options, text, expect, mine):
        line = "%s %s %s = %s" % (kind, options or "-", hexcodes(text), expect)
        if expect != mine:
            reason = REASONS.get((rel, text)) or REASONS.get((rel, kind))
            if not reason:
                unexplained.append("%s: %s %r\n  hb:   %s\n  ours: %s" % (rel, kind, text, expect, mine))
                reason = "UNEXPLAINED"
            line += " | differs " + reason
        lines.append(line)

    for rel in KERN_FONTS:
        font_line(rel)
        font = TTFont("/usr/share/fonts/" + rel)
        pairs = {}
        for sub in font["kern"].kernTables:
            for (l, r), v in sub.kernTable.items():
                pairs.setdefault((font.getGlyphID(l), font.getGlyphID(r)), v)
        for left in sorted({l for l, _ in pairs}):
            rights = sorted(r for l, r in pairs if l == left)
            lines.append("kern %d %s" % (left, " ".join("%d:%d" % (r, pairs[(left, r)]) for r in rights)))
        for name in ADVANCE_GLYPHS.get(rel, []):
            lines.append("advance %d %d" % (font.getGlyphID(name), font["hmtx"][name][0]))

    for rel, options, texts in GSUB_CASES:
        font_line(rel)
        path = "/usr/share/fonts/" + rel
        mine = ours(tool, path, options, texts)
        for text, m in zip(texts, mine):
            ref = [g["gid"] for g in hb(path, text, "-kern", False)]
            if direction(text) == "rtl":
                ref.reverse()
            case("gsub", rel, options, text, " ".join(map(str, ref)), " ".join(str(g["gid"]) for g in m))

    for rel, options, texts in ADVANCE_CASES:
        font_line(rel)
        path = "/usr/share/fonts/" + rel
        mine = ours(tool, path, options, texts)
        for text, m in zip(texts, mine):
            ref = [g["adv"] for g in hb(path, text, "", True)]
            case("advances", rel, options, text, " ".join(map(str, ref)), " ".join(str(g["adv"]) for g in m))

    for rel, options, features, texts in PLACE_CASES:
        font_line(rel)
        path = "/usr/share/fonts/" + rel
        mine = ours(tool, path, options, texts)
        for text, m in zip(texts, mine):
            pen, ref = 0, []
            for g in hb(path, text, features, True):
                ref.append("%d@%d,%d" % (g["gid"], pen + g["dx"], -g["dy"]))
                pen += g["adv"]
            if direction(text) == "rtl":
                ref.reverse()  # hb-shape gives visual order
            case("place", rel, options, text, " ".join(ref), " ".join("%d@%d,%d" % (g["gid"], g["x"], g["y"]) for g in m))

    for rel, words in [(f, PAIR_WORDS) for f in PAIR_FONTS] + [(f, SCRIPT_WORDS) for f in SCRIPT_FONTS]:
        font_line(rel)
        path = "/usr/share/fonts/" + rel
        mine = ours(tool, path, "-", words)
        for text, m in zip(words, mine):
            pen, ref = 0, []
            for g in hb(path, text, "", True):
                ref.append((g["gid"], pen + g["dx"]))
                pen += g["adv"]
            got = [(g["gid"], g["x"]) for g in m]
            near = len(ref) == len(got) and all(a[0] == b[0] and abs(a[1] - b[1]) <= 1 for a, b in zip(ref, got))
            line = "kerned - %s = %s" % (hexcodes(text), " ".join("%d@%d" % g for g in ref))
            if not near:
                reason = REASONS.get((rel, text))
                if not reason:
                    unexplained.append("%s: kerned %r\n  hb:   %s\n  ours: %s" % (rel, text, ref, got))
                    reason = "UNEXPLAINED"
                line += " | differs " + reason
            lines.append(line)

    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    if unexplained:
        sys.stderr.write("differences without a reason:\n" + "\n".join(unexplained) + "\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
