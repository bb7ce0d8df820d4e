#!/usr/bin/python3
"""Glyph pictures and point edits of the font engine against fontTools
(python3-fonttools), rsvg-convert (librsvg2-bin) and ImageMagick's compare.

    tools/check/glyphcheck.py [--build build] [--scale 8] [--jobs 4] [--limit N] [font]

The font defaults to DejaVuSans.ttf. Two checks:

1. Pictures. The engine's helper (build/bin/otfglyphtool) writes
   TOTFGlyph.AsSVG of every glyph (view box: units per em by ascender minus
   descender). The reference picture of each glyph has the same view box and
   size and one nonzero path: fontTools' pen output of the glyph's stored
   outline (components decomposed by fontTools' pens), y flipped about the
   ascender. Both are rasterised
   by rsvg-convert at 1/scale of a font unit per pixel and compared with
   `compare -metric AE` (differing pixels, no fuzz). SVG names the view box
   attribute "viewBox": the engine writes it in lower case for the HTML
   document of the glyph table, so the script renames it before rasterising.
   Prints the differing pixels per glyph class (empty, simple, composite).
   Components scaled by a transform land on fractions of a unit, and path data
   write moves and lines with two decimals: in fonts that have such components
   (not DejaVuSans) those glyphs differ by an anti-aliasing level or two along
   a few edges.

2. A saved edit. The helper moves one point of glyph "a" (TOTFGlyph.MovePoint)
   and saves the font; `ttx -t glyf` of the saved file must show that point
   moved by exactly the delta and every other point unchanged, and every other glyph keep its points or
   components;
   fontTools must decompile every glyph of the saved font, and head's
   indexToLocFormat must match the size of loca.

Exits 1 when a check fails.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SVG_NS = ' xmlns="http://www.w3.org/2000/svg"'


class StoredOutlines:
    """Glyphs drawn from their stored coordinates. fontTools' own glyph set moves
    a glyph by its hmtx side bearing minus its xMin (where the two disagree), a
    placement step of the rasteriser, not part of the outline."""

    class Glyph:
        def __init__(self, glyf, name):
            self.glyf, self.name = glyf, name

        def draw(self, pen):
            self.glyf[self.name].draw(pen, self.glyf)

    def __init__(self, glyf):
        self.glyf = glyf

    def __getitem__(self, name):
        return StoredOutlines.Glyph(self.glyf, name)

    def __contains__(self, name):
        return name in self.glyf


def reference_svg(glyphset, name, ascender, view_w, view_h, px_w, px_h):
    pen = SVGPathPen(glyphset, ntos=lambda v: repr(float(v)))
    glyphset[name].draw(TransformPen(pen, (1, 0, 0, -1, 0, ascender)))
    return ('<svg%s width="%d" height="%d" viewBox="0 0 %d %d"><path fill-rule="nonzero" d="%s"/></svg>'
            % (SVG_NS, px_w, px_h, view_w, view_h, pen.getCommands()))


def rasterise_and_compare(base_a, base_b):
    """Differing pixels of two SVG files (base + ".svg") rasterised by rsvg-convert."""
    for base in (base_a, base_b):
        subprocess.run(["rsvg-convert", "-b", "white", "-o", base + ".png", base + ".svg"], check=True)
    r = subprocess.run(["compare", "-metric", "AE", base_a + ".png", base_b + ".png", "null:"],
                       capture_output=True, text=True)
    if r.returncode > 1:
        raise RuntimeError("compare failed for %s: %s" % (base_a, r.stderr))
    return int(float(r.stderr.split()[0]))


SHEET_COLUMNS = 10
SHEET_GLYPHS = 100


def compare_sheet(work, first, ours, refs, px_w, px_h):
    """Differing pixels per glyph of one sheet of glyph pictures. The pictures
    are laid out on a grid at whole-pixel places, each an svg element of its
    own, so a sheet rasterises every glyph as a picture of its own would be;
    only sheets that differ are done again glyph by glyph."""
    rows = -(-len(ours) // SHEET_COLUMNS)
    bases = []
    for label, texts in (("ours", ours), ("ref", refs)):
        parts = ['<svg%s width="%d" height="%d">' % (SVG_NS, SHEET_COLUMNS * px_w, rows * px_h)]
        for k, text in enumerate(texts):
            x, y = (k % SHEET_COLUMNS) * px_w, (k // SHEET_COLUMNS) * px_h
            parts.append(text.replace("<svg", '<svg x="%d" y="%d"' % (x, y), 1).replace(SVG_NS, "", 1))
        parts.append("</svg>")
        base = os.path.join(work, "%s-sheet-%d" % (label, first))
        with open(base + ".svg", "w") as f:
            f.write("".join(parts))
        bases.append(base)
    if rasterise_and_compare(*bases) == 0:
        return [0] * len(ours)
    out = []
    for k in range(len(ours)):
        pair = []
        for label, texts in (("ours", ours), ("ref", refs)):
            base = os.path.join(work, "%s-%d" % (label, first + k))
            with open(base + ".svg", "w") as f:
                f.write(texts[k])
            pair.append(base)
        out.append(rasterise_and_compare(*pair))
    return out


def glyph_class(glyf, name):
    g = glyf[name]
    return "composite" if g.isComposite() else ("empty" if g.numberOfContours == 0 else "simple")


def compare_pictures(tool, font_path, scale=8, jobs=4, limit=None):
    """The engine's AsSVG text of every glyph (attributes " ", as a copied glyph
    has them) and the differing pixels of each against its reference picture."""
    font = TTFont(font_path)
    order = font.getGlyphOrder()[:limit]
    upm = font["head"].unitsPerEm
    asc, desc = font["hhea"].ascent, font["hhea"].descent
    view_w, view_h = upm, asc - desc
    px_w, px_h = -(-view_w // scale), -(-view_h // scale)
    glyphset = StoredOutlines(font["glyf"])
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, "ours"))
        subprocess.run([tool, "svg", font_path, os.path.join(work, "ours"), " "], check=True)
        texts, ours, refs = [], [], []
        for i, name in enumerate(order):
            with open(os.path.join(work, "ours", "%d.svg" % i)) as f:
                texts.append(f.read())
            sized = '<svg %s width="%d" height="%d" ' % (SVG_NS, px_w, px_h)
            ours.append(texts[-1].replace("<svg ", sized, 1).replace(" viewbox=", " viewBox=", 1))
            refs.append(reference_svg(glyphset, name, asc, view_w, view_h, px_w, px_h))
        starts = range(0, len(order), SHEET_GLYPHS)
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            sheets = pool.map(lambda s: compare_sheet(work, s, ours[s:s + SHEET_GLYPHS], refs[s:s + SHEET_GLYPHS],
                                                      px_w, px_h), starts)
            results = [d for sheet in sheets for d in sheet]
    return font, order, texts, results, (px_w, px_h)


def check_pictures(tool, font_path, scale, jobs, limit):
    font, order, _, results, (px_w, px_h) = compare_pictures(tool, font_path, scale, jobs, limit)
    classes = {}
    for i, name in enumerate(order):
        classes.setdefault(glyph_class(font["glyf"], name), []).append((name, results[i]))
    failed = False
    print("pictures of %s at %dx%d pixels (1/%d unit per pixel):" % (os.path.basename(font_path), px_w, px_h, scale))
    for cls in ("simple", "composite", "empty"):
        rows = classes.get(cls, [])
        bad = [(n, d) for n, d in rows if d]
        failed |= bool(bad)
        print("  %-9s %5d glyphs, %d differing pixels in all, %d glyphs differ%s"
              % (cls, len(rows), sum(d for _, d in rows), len(bad),
                 (": " + ", ".join("%s %d" % x for x in bad[:10])) if bad else ""))
    return not failed


def ttx_points(ttx_file, name):
    """The points of one glyph in a ttx dump: [(x, y, on)], in order."""
    root = ET.parse(ttx_file).getroot()
    for g in root.iter("TTGlyph"):
        if g.get("name") == name:
            return [(int(p.get("x")), int(p.get("y")), int(p.get("on"))) for p in g.iter("pt")]
    raise KeyError(name)


def own_points(font, g):
    """What a glyph stores of its outline: its points, or its components by
    glyph index with their placement."""
    if g.isComposite():
        return [(font.getGlyphID(c.glyphName), getattr(c, "x", None), getattr(c, "y", None),
                 getattr(c, "firstPt", None), getattr(c, "secondPt", None), str(getattr(c, "transform", None)))
                for c in g.components]
    if g.numberOfContours <= 0:
        return []
    return (list(g.coordinates), list(g.endPtsOfContours), [f & 1 for f in g.flags])


def check_saved_edit(tool, font_path, glyph_name="a", point=3, dx=37, dy=-21):
    font = TTFont(font_path)
    index = font.getGlyphID(glyph_name)
    ok = True
    with tempfile.TemporaryDirectory() as work:
        saved = os.path.join(work, "saved.ttf")
        subprocess.run([tool, "move", font_path, str(index), str(point), str(dx), str(dy), saved], check=True)
        dumps = {}
        for label, path in (("original", font_path), ("saved", saved)):
            out = os.path.join(work, label + ".ttx")
            subprocess.run([sys.executable, "-m", "fontTools.ttx", "-q", "-t", "glyf", "-o", out, path], check=True)
            dumps[label] = out
        before, after = ttx_points(dumps["original"], glyph_name), ttx_points(dumps["saved"], glyph_name)
        want = list(before)
        x, y, on = want[point]
        want[point] = (x + dx, y + dy, on)
        if after != want:
            ok = False
            print("  moved glyph: points differ from the expected edit")
        else:
            print("  ttx -t glyf: point %d of \"%s\" moved by (%d, %d), its other %d points unchanged"
                  % (point, glyph_name, dx, dy, len(after) - 1))
        # Every other glyph keeps its points, and every glyph decompiles.
        orig, back = TTFont(font_path), TTFont(saved)
        order, back_order = orig.getGlyphOrder(), back.getGlyphOrder()
        changed = []
        for i, name in enumerate(order):
            g0, g1 = orig["glyf"][name], back["glyf"][back_order[i]]
            g1.expand(back["glyf"])
            if i == index:
                continue
            if own_points(orig, g0) != own_points(back, g1):
                changed.append(name)
        if changed:
            ok = False
            print("  other glyphs changed: %s" % ", ".join(changed[:10]))
        else:
            print("  fontTools decompiles all %d glyphs of the saved font; no other glyph changed" % len(order))
        fmt = back["head"].indexToLocFormat
        loca_size = len(back.reader["loca"])
        entry = 2 if fmt == 0 else 4
        if loca_size != entry * (len(order) + 1):
            ok = False
            print("  indexToLocFormat %d does not match loca of %d bytes" % (fmt, loca_size))
        else:
            print("  indexToLocFormat %d matches loca of %d bytes" % (fmt, loca_size))
    return ok


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--scale", type=int, default=8)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--limit", type=int, default=None, help="only the first N glyphs' pictures")
    ap.add_argument("font", nargs="?", default=DEFAULT_FONT)
    args = ap.parse_args()
    tool = os.path.join(args.build, "bin", "otfglyphtool")
    ok = check_pictures(tool, args.font, args.scale, args.jobs, args.limit)
    print("saved edit:")
    ok = check_saved_edit(tool, args.font) and ok
    print("OK" if ok else "FAILED")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
