#!/usr/bin/python3
"""Checks the font engine's reading of OpenType fonts with CFF outlines against
fontTools (python3-fonttools), hb-view (libharfbuzz-bin) and ImageMagick.

    tools/check/cffcheck.py [--build build] [--no-render] [font.otf ...]

Without arguments the fonts of the check set below are used. The engine's helper
(build/bin/otfcheck) loads each font, which converts its CFF program to
TrueType outlines, and writes its glyph names, advances, character maps and the
font saved as TrueType. Then:
  - the glyph count is len(CharStrings); glyph names equal getGlyphOrder()
    (not for CID-keyed fonts); every advance equals the font's own hmtx;
  - every code of fontTools' getBestCmap maps to the same glyph;
  - outlines: per contour of fontTools' drawing of the CFF glyph (components
    decomposed), the saved glyph's on-curve points are the contour's start, the
    point at t = 0.5 and the end of each cubic segment (within 1 unit) and the
    end of each line (within 0.5);
  - fontTools decompiles every glyph of the saved file, which lists the glyphs
    in the original order;
  - hb-view --features=-kern,-liga draws a sample line with the source and the
    saved font alike (ImageMagick compare, RMSE below 0.02).
Prints one line per problem and a summary; exits 1 when a font failed.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont

FONTS = [
    "/usr/share/fonts/opentype/freefont/FreeSans.otf",
    "/usr/share/fonts/opentype/freefont/FreeSerif.otf",
    "/usr/share/fonts/opentype/freefont/FreeMono.otf",
    "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
    "/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf",
    "/usr/share/fonts/opentype/unifont/unifont.otf",
]
SAMPLE = "Hamburgefonstiv 0123456789 ÀÉÎõü ﬁ"



def reference_contours(glyphset, name):
    """Per contour the expected on-curve points: [(x, y, tolerance)]."""
    pen = DecomposingRecordingPen(glyphset)
    glyphset[name].draw(pen)
    contours, cur, last = [], None, None
    for op, args in pen.value:
        if op == "moveTo":
            cur = [(args[0][0], args[0][1], 0.5)]
            last = args[0]
        elif op == "lineTo":
            if args[0] != last:
                cur.append((args[0][0], args[0][1], 0.5))
            last = args[0]
        elif op == "curveTo":
            p0, (c1, c2, p3) = last, args
            mid = tuple((p0[k] + 3 * c1[k] + 3 * c2[k] + p3[k]) / 8 for k in (0, 1))
            cur += [(mid[0], mid[1], 1.0), (p3[0], p3[1], 1.0)]
            last = p3
        elif op in ("closePath", "endPath"):
            if cur and len(cur) > 1:
                contours.append(cur)
            cur = None
    return contours


def our_contours(glyf, name):
    g = glyf[name]
    if g.numberOfContours <= 0:
        return []
    coords, ends, flags = g.getCoordinates(glyf)
    out, start = [], 0
    for e in ends:
        out.append([coords[i] for i in range(start, e + 1) if flags[i] & 1])
        start = e + 1
    return out


def compare_outline(ref, ours):
    if len(ref) != len(ours):
        return "%d contours, fontTools %d" % (len(ours), len(ref))
    for rc, oc in zip(ref, ours):
        if len(rc) != len(oc):
            return "contour of %d on-curve points, fontTools %d" % (len(oc), len(rc))
        for (x, y, tol), (ox, oy) in zip(rc, oc):
            if abs(x - ox) > tol or abs(y - oy) > tol:
                return "point (%s, %s), fontTools (%.2f, %.2f)" % (ox, oy, x, y)
    return None


def render_diff(src, saved, work):
    a, b = os.path.join(work, "a.png"), os.path.join(work, "b.png")
    for font, out in ((src, a), (saved, b)):
        subprocess.run(["hb-view", "--features=-kern,-liga", "--font-size=48", "-o", out, font, SAMPLE],
                       check=True, capture_output=True)
    r = subprocess.run(["compare", "-metric", "RMSE", a, b, "null:"], capture_output=True, text=True)
    # "123.4 (0.00188)": the normalised value in brackets
    text = r.stderr.strip()
    return float(text.split("(")[1].rstrip(")")) if "(" in text else 1.0


def check_font(path, otfcheck, work, render):
    problems = []
    outdir = tempfile.mkdtemp(dir=work)
    r = subprocess.run([otfcheck, path, outdir], capture_output=True, text=True)
    if r.returncode != 0:
        return ["engine failed: " + r.stderr.strip()]
    with open(os.path.join(outdir, "names.txt"), encoding="latin-1") as f:
        names = f.read().split("\n")[:-1]
    with open(os.path.join(outdir, "advances.txt")) as f:
        advances = [int(x) for x in f.read().split()]
    orig = TTFont(path)
    order = orig.getGlyphOrder()
    cff = orig["CFF "].cff
    top = cff[cff.fontNames[0]]
    cid = hasattr(top, "ROS")
    if len(names) != len(top.CharStrings):
        problems.append("%d glyphs, CharStrings %d" % (len(names), len(top.CharStrings)))
    if not cid and names != order[:len(names)]:
        bad = next((i for i, (a, b) in enumerate(zip(names, order)) if a != b), None)
        problems.append("glyph names differ from glyph %s (%r, fontTools %r)" %
                        (bad, names[bad] if bad is not None else None, order[bad] if bad is not None else None))
    hmtx = orig["hmtx"]
    wrong = [i for i, g in enumerate(order) if i < len(advances) and advances[i] != hmtx[g][0]]
    if wrong:
        problems.append("%d advances differ (first glyph %d: %d, hmtx %d)" %
                        (len(wrong), wrong[0], advances[wrong[0]], hmtx[order[wrong[0]]][0]))

    saved_path = os.path.join(outdir, "saved.ttf")
    try:
        saved = TTFont(saved_path)
        glyf = saved["glyf"]
        saved_order = saved.getGlyphOrder()
        for g in saved_order:
            glyf[g].expand(glyf)
    except Exception as e:  # noqa: BLE001 - any failure of the reference reader counts
        return problems + ["fontTools cannot read the saved file: %r" % e]
    if not cid and saved_order != order:
        problems.append("saved file lists glyphs in another order")

    index = {g: i for i, g in enumerate(order)}
    saved_index = {g: i for i, g in enumerate(saved_order)}
    ref_map = {c: index[g] for c, g in orig.getBestCmap().items()}
    our_map = {c: saved_index[g] for c, g in saved.getBestCmap().items()}
    missing = [c for c in ref_map if our_map.get(c) != ref_map[c]]
    if missing:
        problems.append("%d of %d codes map differently (first U+%04X)" % (len(missing), len(ref_map), missing[0]))

    glyphset = orig.getGlyphSet()
    bad_outlines = []
    for i, g in enumerate(order):
        if i >= len(saved_order):
            break
        msg = compare_outline(reference_contours(glyphset, g), our_contours(glyf, saved_order[i]))
        if msg:
            bad_outlines.append("%s: %s" % (g, msg))
    if bad_outlines:
        problems.append("%d outlines differ (%s)" % (len(bad_outlines), bad_outlines[0]))

    if render:
        rmse = render_diff(path, saved_path, outdir)
        if rmse >= 0.02:
            problems.append("rendering differs: RMSE %.4f" % rmse)
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--no-render", action="store_true")
    ap.add_argument("fonts", nargs="*")
    args = ap.parse_args()
    otfcheck = os.path.join(args.build, "bin", "otfcheck")
    fonts = [f for f in (args.fonts or FONTS) if os.path.exists(f)]
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for path in fonts:
            problems = check_font(path, otfcheck, work, not args.no_render)
            print("%s %s%s" % ("FAIL" if problems else "ok  ", path, (": " + "; ".join(problems)) if problems else ""))
            failed += bool(problems)
    print("%d fonts checked, %d failed" % (len(fonts), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
