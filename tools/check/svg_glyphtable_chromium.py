#!/usr/bin/python3
"""The DejaVuSans glyph table (one cell per glyph, its outline as inline svg at
50 x 50, the table's style sheet) in chromium (Debian package
chromium-headless-shell) beside ours (bench_glyphwick_core), in the same run.

Ours: BM_GlyphTableParseAndStyle (parse and first style pass), BM_GlyphTableSizing
(every svg sized from its attributes and placed), BM_GlyphTableFirstDraw (the
first paint of a 1000 x 800 view), BM_GlyphTablePageDejaVu (parse and style
untimed, then CalcSize and the document's Draw of the same view). The bench writes the page it parses
(VM_GLYPHTABLE_HTML). Chromium: the same page text set as a container's
innerHTML and a forced layout (offsetHeight), timed in the page with
performance.now(); three fresh containers, the median is reported.

Run from the source root after building: /usr/bin/python3 tools/check/svg_glyphtable_chromium.py [build]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden"))
from chromium_page import pre_text  # noqa: E402

SHEET = """body {background: white}
.glyph {display: inline-block;
  width: 80px; height:80px;
  padding: 0px 0px;
  margin: 0px 0px;
  border: solid #eee 1px;
  text-align: center;
  position: relative;
  }
  .glyphname {color: gray; font-size: 13px; align: center; background: #eee}

  .glyph svg {margin: 10px 10px}

  .glyph:hover {background-color: #ddf}
    .glyph:hover .glyphname {background-color: #88a; color: white}

   .sym {position: absolute; right: 2px; bottom: 2px; font-size: 13px; color: navy;}"""

PROBE = """<!DOCTYPE html><html><head><style>%s</style></head><body>
<script>
const html = %s;
const times = [];
for (let i = 0; i < 3; ++i) {
  const box = document.createElement('div');
  document.body.appendChild(box);
  const t0 = performance.now();
  box.innerHTML = html;
  document.body.offsetHeight;
  times.push(performance.now() - t0);
  box.remove();
  document.body.offsetHeight;
}
const pre = document.createElement('pre');
pre.id = 'vm-times';
pre.textContent = JSON.stringify(times);
document.documentElement.appendChild(pre);
</script></body></html>"""


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    with tempfile.TemporaryDirectory() as tmp:
        table = os.path.join(tmp, "table.html")
        out = subprocess.run([os.path.join(build, "bin", "bench_glyphwick_core"),
                              "--benchmark_filter=BM_GlyphTable(ParseAndStyle|Sizing|FirstDraw|PageDejaVu)",
                              "--benchmark_format=json"], capture_output=True, text=True, check=True,
                             env=dict(os.environ, VM_GLYPHTABLE_HTML=table)).stdout
        ours = {b["name"]: b["real_time"] for b in json.loads(out)["benchmarks"]}
        with open(table, encoding="utf-8") as f:
            html = f.read()
    times = json.loads(pre_text(PROBE % (SHEET, json.dumps(html)), "vm-times", (1000, 800)))
    chromium = statistics.median(times)
    page = ours.pop("BM_GlyphTablePageDejaVu/iterations:3", None)
    total = sum(ours.values())
    print("chromium innerHTML + layout (median of 3): %.1f ms  %s" % (chromium, ["%.1f" % t for t in times]))
    for name, t in ours.items():
        print("ours %-28s %.1f ms" % (name, t))
    print("ours together: %.1f ms, ratio ours/chromium: %.2f" % (total, total / chromium))
    if page is not None:
        whole = page + ours.get("BM_GlyphTableParseAndStyle", 0)
        print("ours parse and style + CalcSize + Draw: %.1f ms, ratio ours/chromium: %.2f" % (whole, whole / chromium))


if __name__ == "__main__":
    main()
