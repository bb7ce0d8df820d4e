#!/usr/bin/python3
"""Full layout beside chromium (chromium-headless-shell), in the same run: the
pages of bench_glyphwick_core's BM_Layout* benchmarks (20,000 text-free boxes;
the DejaVuSans glyph table), which the bench writes with their sheets
(VM_LAYOUT_PAGES). In chromium each page's body sits in a display:none box; in
the page, performance.now() around showing it and an offsetHeight read gives the
first layout (style and layout of the subtree, as ours is timed from an unstyled
document), then around a body width change (784 and 984 px: the 800 and 1000 px
views less the body's margins) and an offsetHeight read, 20 times, the median.

Run from the source root after building: /usr/bin/python3 bench/glyphwick_core/layout_chromium.py [build]
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "golden"))
from chromium_page import pre_text  # noqa: E402

PROBE = """<!DOCTYPE html><html><head><style>@CSS@</style></head><body><div id=vm-root style="display:none">@BODY@</div>
<script>
const root = document.getElementById('vm-root'), b = document.body;
b.offsetHeight;
let t0 = performance.now();
root.style.display = '';
b.offsetHeight;
const first = performance.now() - t0, again = [];
for (let i = 0; i < 20; i++) {
  t0 = performance.now();
  b.style.width = (i % 2 ? 984 : 784) + 'px';
  b.offsetHeight;
  again.push(performance.now() - t0);
}
const pre = document.createElement('pre');
pre.id = 'vm-times';
pre.textContent = JSON.stringify({first: first, again: again, height: document.documentElement.scrollHeight});
document.documentElement.appendChild(pre);
</script></body></html>"""


def body_of(html):
    m = re.search(r"<body[^>]*>(.*)</body>", html, re.S)
    return m.group(1) if m else html


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    with tempfile.TemporaryDirectory() as tmp:
        out = subprocess.run([os.path.join(build, "bin", "bench_glyphwick_core"), "--benchmark_filter=BM_Layout",
                              "--benchmark_format=json"], capture_output=True, text=True, check=True,
                             env=dict(os.environ, VM_LAYOUT_PAGES=tmp)).stdout
        ours = {b["name"].split("/")[0]: b for b in json.loads(out)["benchmarks"]}
        pages = {}
        for name in ("boxes", "glyphs"):
            with open(os.path.join(tmp, name + ".html"), encoding="utf-8") as f:
                html = f.read()
            with open(os.path.join(tmp, name + ".css"), encoding="utf-8") as f:
                css = f.read()
            pages[name] = json.loads(pre_text(PROBE.replace("@CSS@", css).replace("@BODY@", body_of(html)), "vm-times", (1000, 800),
                                              ["--hide-scrollbars"]))
    rows = [("20,000 boxes", "boxes", "BM_Layout20kBoxes"), ("glyph table", "glyphs", "BM_LayoutGlyphTable")]
    for label, page, bench in rows:
        ch = pages[page]
        first, again = ours[bench + "First"], ours[bench + "NewWidth"]
        ch_again = statistics.median(ch["again"])
        print("%s: first layout ours %.1f ms (layout alone %.1f) chromium %.1f ms (%.1fx); new width ours %.1f ms "
              "chromium %.1f ms (%.1fx); heap %.0f bytes per element; heights ours %d chromium %d"
              % (label, first["real_time"], first["layout_ms"], ch["first"], first["real_time"] / ch["first"],
                 again["real_time"], ch_again, again["real_time"] / ch_again, first["heap_per_element"],
                 first["height"], ch["height"]))


if __name__ == "__main__":
    main()
