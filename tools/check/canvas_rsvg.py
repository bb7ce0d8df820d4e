#!/usr/bin/python3
"""Draws real outlines through canvas-render and through rsvg-convert at the same
view box and counts the pixels that differ (ImageMagick compare -metric AE -fuzz 10%).

Outlines: DejaVuSans glyphs (fonts-dejavu-core) as path data from fontTools'
SVGPathPen, filled with both rules and stroked with each cap, join and dash style;
and the `d` paths of the Adwaita symbolic icons (adwaita-icon-theme), filled with
both rules and stroked with round joins.

Usage: canvas_rsvg.py CANVAS_RENDER [GLYPH_STEP] [ALLOWED]
Prints the worst cases and a summary; exits 1 when any case differs by more than
ALLOWED pixels (default 8).

With REF=chromium the reference is chromium-headless-shell's screenshot (an
independent rasteriser) on white, and only glyphs are drawn; its anti-aliasing
differs along every edge, so ALLOWED should be an edge allowance.
"""
import html
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTFont

TOOL = sys.argv[1]
STEP = int(sys.argv[2]) if len(sys.argv) > 2 else 7
ALLOWED = int(sys.argv[3]) if len(sys.argv) > 3 else 8
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
ICONS = "/usr/share/icons/Adwaita/scalable"
SIZE = 64
CHROMIUM = os.environ.get("REF") == "chromium"

CAPS = ["flat", "square", "round"]
SVG_CAPS = {"flat": "butt", "square": "square", "round": "round"}
DASHES = {"dash": [2, 2], "dot": [0, 2], "dashdot": [2, 2, 0, 2], "dashdotdot": [2, 2, 0, 2, 0, 2]}


def glyph_cases():
    font = TTFont(FONT)
    gs = font.getGlyphSet()
    upm = font["head"].unitsPerEm
    s = 48.0 / upm
    m = (s, 0, 0, -s, 8, 50)
    names = [n for n in font.getGlyphOrder() if n != ".notdef"][::STEP]
    cases = []
    for i, name in enumerate(names):
        pen = SVGPathPen(gs)
        gs[name].draw(pen)
        d = pen.getCommands()
        if not d:
            continue
        for rule in ("nonzero", "evenodd"):
            cases.append((f"{name}-{rule}", m, ("fill", rule), d))
        # One stroke style per glyph, turning through every cap, join and dash style.
        cap = CAPS[i % 3]
        join = ["miter", "bevel", "round"][(i // 3) % 3]
        dash = (["solid"] + list(DASHES))[(i // 9) % 5]
        cases.append((f"{name}-{cap}-{join}-{dash}", m, ("stroke", 1.5 / s, cap, join, dash), d))
    return cases


def icon_cases():
    d_attr = re.compile(r'\sd\s*=\s*(["\'])(.*?)\1', re.S)
    cases = []
    for root, _, files in os.walk(ICONS):
        for f in sorted(files):
            if not f.endswith("-symbolic.svg"):
                continue
            text = open(os.path.join(root, f), encoding="utf-8").read()
            if "transform" in text:
                continue  # paths under a transform are not drawn alone
            for k, mt in enumerate(d_attr.finditer(text)):
                d = " ".join(html.unescape(mt.group(2)).split())
                base = f"{f[:-4]}-{k}"
                m = (4, 0, 0, 4, 0, 0)
                cases.append((base + "-nonzero", m, ("fill", "nonzero"), d))
                cases.append((base + "-evenodd", m, ("fill", "evenodd"), d))
                cases.append((base + "-stroke", m, ("stroke", 0.5, "round", "round", "solid"), d))
    return cases


def scenario(m, op, d):
    lines = ["clear #ffffffff"] if CHROMIUM else []
    lines.append("transform %g %g %g %g %g %g" % m)
    if op[0] == "fill":
        lines.append(f"fill #ff000000 {op[1]} {d}")
    else:
        _, w, cap, join, dash = op
        lines.append(f"stroke #ff000000 width={w} cap={cap} join={join} miter=8 dash={dash} {d}")
    return "\n".join(lines) + "\n"


def svg(m, op, d):
    t = "matrix(%g %g %g %g %g %g)" % m
    if op[0] == "fill":
        style = f'fill="#000" fill-rule="{op[1]}"'
    else:
        _, w, cap, join, dash = op
        # Named dash styles get square dash caps; SVG has one cap for all ends.
        if dash != "solid":
            cap = "square"
        style = (f'fill="none" stroke="#000" stroke-width="{w}" stroke-linecap="{SVG_CAPS[cap]}" '
                 f'stroke-linejoin="{join}" stroke-miterlimit="4"')
        if dash != "solid":
            style += ' stroke-dasharray="%s"' % ",".join(str(x * w) for x in DASHES[dash])
    back = f'<rect width="{SIZE}" height="{SIZE}" fill="#fff"/>' if CHROMIUM else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
            f'viewBox="0 0 {SIZE} {SIZE}">{back}<path transform="{t}" {style} d="{d}"/></svg>')


def run(case, tmp):
    name, m, op, d = case
    base = os.path.join(tmp, re.sub(r"[^A-Za-z0-9_.-]", "_", name))
    with open(base + ".txt", "w") as f:
        f.write(scenario(m, op, d))
    with open(base + ".svg", "w") as f:
        f.write(svg(m, op, d))
    subprocess.run([TOOL, base + ".txt", base + ".png", "--size", f"{SIZE}x{SIZE}"], check=True)
    if CHROMIUM:
        subprocess.run(["chromium-headless-shell", "--headless", "--no-sandbox", "--hide-scrollbars",
                        "--force-device-scale-factor=1", f"--window-size={SIZE},{SIZE}",
                        "--screenshot=" + base + ".ref.png", "file://" + base + ".svg"],
                       check=True, capture_output=True)
    else:
        subprocess.run(["rsvg-convert", base + ".svg", "-o", base + ".ref.png"], check=True)
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", base + ".png", base + ".ref.png", "null:"],
                       capture_output=True, text=True)
    n = int(float(r.stderr.split()[0]))
    for ext in (".txt", ".svg", ".png", ".ref.png"):
        if n <= ALLOWED:
            os.remove(base + ext)
    return name, n


def main():
    tmp = tempfile.mkdtemp(prefix="canvas_rsvg_")
    cases = glyph_cases() + ([] if CHROMIUM else icon_cases())
    with ThreadPoolExecutor(4) as ex:
        results = list(ex.map(lambda c: run(c, tmp), cases))
    results.sort(key=lambda r: -r[1])
    for name, n in results[:15]:
        print(f"{n:5d}  {name}")
    bad = [r for r in results if r[1] > ALLOWED]
    total = sum(n for _, n in results)
    print(f"{len(results)} cases, {len(bad)} over {ALLOWED} pixels, {total} differing pixels in all; "
          f"kept in {tmp}")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
