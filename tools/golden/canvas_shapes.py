#!/usr/bin/python3
"""Writes tests/fixtures/draw/shapes/NAME.png: rsvg-convert's rendering (librsvg2-bin)
of SVG documents that draw, with SVG's own shapes, the geometry the canvas's
default shape operations promise. tests/draw/shapes_test.cpp draws the same
scenes on the Cairo test canvas and counts the pixels that differ by more than
10 % (ImageMagick's `compare -metric AE -fuzz 10%`).

The SVG side is written from the rules of each operation, not from the canvas
code: arcs are placed by polar angles, rounded rectangles grow by half a pixel,
the check box, its tick and the wavy line follow their stated coordinates.

Usage: tools/golden/canvas_shapes.py [OUTDIR]
"""
import math
import os
import subprocess
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/draw/shapes"
W, H = 100, 60


def stroke(color, width, extra=""):
    return (f'fill="none" stroke="{color}" stroke-width="{width}" '
            f'stroke-linecap="butt" stroke-linejoin="miter" stroke-miterlimit="10" {extra}')


def line(x1, y1, x2, y2, color, width):
    return f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" {stroke(color, width)}/>'


def polar_point(x, y, w, h, angle):
    """The point of the ellipse in box (x, y, w, h) on the ray from its centre at
    the polar angle (degrees, towards positive y)."""
    rx, ry = w / 2, h / 2
    cx, cy = x + rx, y + ry
    a = math.radians(angle)
    r = rx * ry / math.hypot(ry * math.cos(a), rx * math.sin(a))
    return cx + r * math.cos(a), cy + r * math.sin(a)


def arc(x, y, w, h, start, sweep, color, width):
    x0, y0 = polar_point(x, y, w, h, start)
    x1, y1 = polar_point(x, y, w, h, start + sweep)
    large = 1 if abs(sweep) > 180 else 0
    clockwise = 1 if sweep > 0 else 0
    return (f'<path d="M{x0:.6f} {y0:.6f} A{w / 2} {h / 2} 0 {large} {clockwise} {x1:.6f} {y1:.6f}" '
            f'{stroke(color, width)}/>')


def check(left, top, right, bottom, checked, hover, disabled):
    color = "#AAAAAA" if disabled else "#000050" if hover else "#000000"
    out = [f'<rect x="{left + 1}" y="{top + 1}" width="{right - left - 2}" height="{bottom - top - 2}" '
           f'{stroke(color, 1)}/>']
    if checked:
        out.append(line(left + 4, bottom - 8, left + 6, bottom - 5, color, 2))
        out.append(line(left + 6, bottom - 5, left + 11, top + 3, color, 2))
    return out


def round_rect_fill(left, top, right, bottom, rx, ry, color):
    # The box grows by half a pixel on every side; the corners keep the radii.
    return (f'<rect x="{left - 0.5}" y="{top - 0.5}" width="{right - left + 1}" height="{bottom - top + 1}" '
            f'rx="{rx}" ry="{ry}" fill="{color}"/>')


def wavy_points(x1, y1, x2):
    # Written out from the rule: up at x + 3, down at x + 6, stopping at x2.
    pts = [(x1, y1 + 1)]
    x = x1
    while x < x2:
        pts.append((min(x + 3, x2), y1 - 1))
        x += 6
        if x - 3 < x2:
            pts.append((min(x, x2), y1 + 1))
    return pts


def polyline(pts, color, width):
    p = " ".join(f"{x},{y}" for x, y in pts)
    return f'<polyline points="{p}" {stroke(color, width)}/>'


SCENES = {
    "lines": [
        line(10, 10.5, 90, 10.5, "#000000", 1),
        line(10, 20, 90, 50, "#CC0000", 3),
        line(50, 5, 52, 55, "#0000CC", 2),
    ],
    "rectangles": [
        f'<rect x="10" y="10" width="50" height="30" {stroke("#0000CC", 2)}/>',
        '<rect x="65.5" y="15.25" width="25" height="35" fill="#00AA00"/>',
    ],
    "ellipses": [
        f'<ellipse cx="33" cy="26" rx="25" ry="20" {stroke("#000000", 2)}/>',
        '<ellipse cx="77" cy="32" rx="15" ry="22" fill="#CC0000"/>',
    ],
    "arcs": [
        arc(5, 5, 50, 50, 30, 200, "#000000", 2),
        arc(50, 10, 45, 30, -45, 120, "#0000CC", 3),
        arc(20, 20, 70, 35, 200, -100, "#CC0000", 1),
    ],
    "roundfill": [
        round_rect_fill(10, 8, 60, 52, 10, 6, "#3366CC"),
        round_rect_fill(70, 10, 90, 50, 4, 12, "#CC6633"),
    ],
    "checks": (check(10, 10, 26, 26, False, False, False) + check(40, 10, 56, 26, True, True, False) +
               check(70, 10, 86, 26, True, False, True) + check(10.5, 35.5, 26.5, 51.5, True, False, False)),
    "wavy": [
        polyline(wavy_points(10, 20, 90), "#000000", 1),
        polyline(wavy_points(10.5, 40, 77), "#CC0000", 2),
    ],
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, body in SCENES.items():
        svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">'
               + "".join(body) + "</svg>\n")
        png = os.path.join(OUT, name + ".png")
        subprocess.run(["rsvg-convert", "-b", "white", "-o", png], input=svg.encode(), check=True)
        print(png)


if __name__ == "__main__":
    main()
