#!/usr/bin/python3
"""Golden table of glyph pictures: TOTFGlyph.AsSVG of every glyph of
DejaVuSans.ttf, written only after each picture has been found equal, pixel for
pixel, to the reference picture of fontTools' outline (the comparison of
tools/check/glyphcheck.py: rsvg-convert and ImageMagick's compare).

    tools/golden/glyphsvg.py [--build build] [--jobs 4]

Writes tests/fixtures/fonts/dejavusans_glyphsvg.txt:
    font <md5 of the font file>
    digest <glyph index> <first 8 hex digits of the md5 of the AsSVG text>   (every glyph)
    svg <glyph index> <name> <the AsSVG text>   (a chosen set of glyphs)
The chosen set holds the glyphs whose outlines exercise the rules of drawing:
composites (with several components, and nested ones), contours that start
off the curve (ending on and off it), contours of a single point, contours of
off-curve points only, and a few plain letters.
"""
import argparse
import hashlib
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check"))
import glyphcheck  # noqa: E402

FONT = glyphcheck.DEFAULT_FONT
OUT = "tests/fixtures/fonts/dejavusans_glyphsvg.txt"
PLAIN = [".notdef", "space", "A", "a", "g", "O", "S", "aacute", "Aring", "uni01FA", "ccedilla", "Ohorn"]


def chosen(font):
    glyf = font["glyf"]
    order = font.getGlyphOrder()
    picks = {n: "plain" for n in PLAIN if n in glyf}
    wanted = {"components>=3": 4, "nested": 4, "start off, end on": 5, "start off, end off": 5,
              "single point": 4, "all off": 3}
    found = {k: 0 for k in wanted}

    def take(kind, name):
        if found[kind] < wanted[kind] and name not in picks:
            picks[name] = kind
            found[kind] += 1

    for name in order:
        g = glyf[name]
        if g.isComposite():
            if len(g.components) >= 3:
                take("components>=3", name)
            if any(glyf[c.glyphName].isComposite() for c in g.components):
                take("nested", name)
            continue
        if g.numberOfContours <= 0:
            continue
        start = 0
        for end in g.endPtsOfContours:
            flags = [f & 1 for f in g.flags[start:end + 1]]
            if end == start:
                take("single point", name)
            elif not any(flags):
                take("all off", name)
            elif not flags[0]:
                take("start off, end on" if flags[-1] else "start off, end off", name)
            start = end + 1
    return picks


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    tool = os.path.join(args.build, "bin", "otfglyphtool")
    font, order, texts, diffs, _ = glyphcheck.compare_pictures(tool, FONT, jobs=args.jobs)
    bad = [(order[i], d) for i, d in enumerate(diffs) if d]
    if bad:
        sys.exit("pictures differ from the reference: %s" % ", ".join("%s %d" % b for b in bad[:20]))
    with open(FONT, "rb") as f:
        font_md5 = hashlib.md5(f.read()).hexdigest()
    picks = chosen(font)
    lines = ["font %s" % font_md5]
    for i, text in enumerate(texts):
        lines.append("digest %d %s" % (i, hashlib.md5(text.encode("utf-8")).hexdigest()[:8]))
    for i, name in enumerate(order):
        if name in picks:
            lines.append("svg %d %s %s" % (i, name, texts[i]))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("%s: %d glyphs, %d pictures in full (%s)" % (OUT, len(texts), len(picks),
                                                       ", ".join(sorted(set(picks.values())))))


if __name__ == "__main__":
    main()
