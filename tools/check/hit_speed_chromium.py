#!/usr/bin/python3
"""What lies under the pointer on the glyph tables (DejaVuSans, 6,253 cells;
DroidSansFallbackFull, about 49,000), ours (bench_glyphwick_core) beside chromium
(Debian package chromium-headless-shell) at the same 200 points of a 1146 x 877
view, in the same run.

Ours, per point (median and 90th percentile): BM_GlyphTableMouseMove* (the
document's OnMouseMove with its hover restyles), BM_GlyphTableHoverWalk* (the
hover walk alone), BM_GlyphTableHitTestDejaVu (down through the elements'
HitTest); BM_GlyphTableBoundingRectsDejaVu (GetBoundingClientRect of every
element). Chromium: the page the bench writes (VM_GLYPHTABLE_HTML,
VM_GLYPHTABLE_HTML_LARGE) with the table's style sheet, laid out, then
document.elementFromPoint at each point timed alone with performance.now()
(three passes, median and 90th percentile of all), and getBoundingClientRect of
every element (median of three passes).

Run from the source root after building: /usr/bin/python3 tools/check/hit_speed_chromium.py [build]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden"))
from chromium_page import pre_text  # noqa: E402
from svg_glyphtable_chromium import SHEET  # noqa: E402

PROBE = """<!DOCTYPE html><html><head><style>%s</style></head><body>%s
<script>
const points = %s;
document.body.offsetHeight;
const times = [];
let onCells = 0;
for (let pass = 0; pass < 3; ++pass)
  for (const [x, y] of points) {
    const t0 = performance.now();
    const e = document.elementFromPoint(x, y);
    times.push(performance.now() - t0);
    if (pass == 0 && e && e.closest('.glyph')) ++onCells;
  }
const rects = [];
const all = document.body.getElementsByTagName('*');
for (let pass = 0; pass < 3; ++pass) {
  const t0 = performance.now();
  let sum = 0;
  for (const e of all) sum += e.getBoundingClientRect().left;
  rects.push(performance.now() - t0);
}
const pre = document.createElement('pre');
pre.id = 'vm-times';
pre.textContent = JSON.stringify({times, onCells, rects, elements: all.length});
document.documentElement.appendChild(pre);
</script></body></html>"""


def percentile(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * q))]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    with tempfile.TemporaryDirectory() as tmp:
        pages = {"DejaVu": os.path.join(tmp, "dejavu.html"), "DroidFallback": os.path.join(tmp, "droid.html")}
        points_file = os.path.join(tmp, "points.txt")
        out = subprocess.run([os.path.join(build, "bench", "bench_glyphwick_core"),
                              "--benchmark_filter=BM_GlyphTable(MouseMove|HoverWalk|HitTest|BoundingRects)",
                              "--benchmark_format=json"], capture_output=True, text=True, check=True,
                             env=dict(os.environ, VM_GLYPHTABLE_HTML=pages["DejaVu"],
                                      VM_GLYPHTABLE_HTML_LARGE=pages["DroidFallback"],
                                      VM_HIT_POINTS=points_file)).stdout
        ours = {b["name"].split("/")[0]: b for b in json.loads(out)["benchmarks"]}
        with open(points_file) as f:
            points = [[int(v) for v in line.split()] for line in f if line.strip()]
        for font, page in pages.items():
            if not os.path.exists(page):
                print("%s: font not installed" % font)
                continue
            with open(page, encoding="utf-8") as f:
                html = f.read()
            got = json.loads(pre_text(PROBE % (SHEET, html, json.dumps(points)), "vm-times", (1146, 877)))
            t = got["times"]
            print("%s: chromium elementFromPoint: median %.4f ms, p90 %.4f ms (%d of %d points on cells)"
                  % (font, statistics.median(t), percentile(t, 0.9), got["onCells"], len(points)))
            for what in ("MouseMove", "HoverWalk", "HitTest"):
                b = ours.get("BM_GlyphTable%s%s" % (what, font))
                if b and "median_ms" in b:
                    print("%s: ours %-9s median %.4f ms, p90 %.4f ms (%d points on cells), ratio to chromium %.1f"
                          % (font, what, b["median_ms"], b["p90_ms"], b["on_cells"],
                             b["median_ms"] / max(statistics.median(t), 1e-6)))
            if font == "DejaVu":
                b = ours.get("BM_GlyphTableBoundingRectsDejaVu")
                print("%s: getBoundingClientRect of every element: chromium %.2f ms (%d elements)%s"
                      % (font, statistics.median(got["rects"]), got["elements"],
                         ", ours %.2f ms (%d elements)" % (b["real_time"], b["elements"]) if b else ""))


if __name__ == "__main__":
    main()
