#!/usr/bin/python3
"""Writes tests/charts/golden/legend_widths.tsv: the advance width of legend
labels in Liberation Sans (what "Arial" resolves to here) at several font sizes,
summed from hb-shape's glyph advances in font units and scaled to pixels.

Run: /usr/bin/python3 tools/golden/chart_legend_widths.py (needs libharfbuzz-bin
and fonts-liberation2)."""
import json
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
UPEM = 2048

LABELS = [
    "Revenue by quarter",
    "A rather long legend label of the chart",
    "North & South / 1,234.5",
    "Wide WWW mmm",
    "iiii llll ....",
    "Über Straße café",
    "12345 67890",
    "Sales 2026 (estimated)",
]
SIZES = [10, 13, 16, 24]


def advance(text):
    out = subprocess.run(["hb-shape", "--output-format=json", FONT, text],
                         check=True, capture_output=True, text=True).stdout
    return sum(g["ax"] for g in json.loads(out))


def main():
    path = os.path.join(ROOT, "tests", "charts", "golden", "legend_widths.tsv")
    with open(path, "w", encoding="utf-8") as f:
        f.write("# size\twidth (px, 2 decimals)\tlabel; written by tools/golden/chart_legend_widths.py\n")
        for size in SIZES:
            for label in LABELS:
                f.write("%d\t%.2f\t%s\n" % (size, advance(label) * size / UPEM, label))
    print(path)


if __name__ == "__main__":
    main()
