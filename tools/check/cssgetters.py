#!/usr/bin/python3
"""Times reading 24 computed properties of every element of a styled python3-doc
page in the engine (bench_css BM_ReadGettersPydocPage) and in chromium
(chromium-headless-shell, getComputedStyle in a timed page script over the same
page with its own style sheets), in the same run, and prints the time per
property read of both.

    tools/check/cssgetters.py [path of bench_css]   (from the source root)
"""
import html
import json
import re
import shutil
import subprocess
import sys
import tempfile

PAGE = "/usr/share/doc/python3-doc/html/library/math.html"
BASE = "file:///usr/share/doc/python3-doc/html/library/"
GETTER_PROPERTIES = [
    "display", "float", "direction", "text-align", "vertical-align", "font-size", "line-height", "color",
    "background-color", "opacity", "width", "height", "margin-top", "margin-left", "padding-top", "padding-left",
    "border-top-width", "border-left-style", "border-top-left-radius", "transform", "box-shadow", "text-shadow",
    "overflow-x", "list-style-type",
]
ROUNDS = 20

SCRIPT = """<script>
const props = %s;
const els = Array.from(document.querySelectorAll('*'));
let sum = 0;
for (const e of els) { const cs = getComputedStyle(e); for (const p of props) sum += cs.getPropertyValue(p).length; }
const t0 = performance.now();
for (let r = 0; r < %d; ++r)
  for (const e of els) { const cs = getComputedStyle(e); for (const p of props) sum += cs.getPropertyValue(p).length; }
const ms = performance.now() - t0;
const out = document.createElement('pre'); out.id = 'timing';
out.textContent = JSON.stringify({elements: els.length, ns_per_read: ms * 1e6 / (%d * els.length * props.length), sum});
document.body.appendChild(out);
</script>"""


def chromium():
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    page = open(PAGE, encoding="utf-8").read()
    page = page.replace("<head>", '<head><base href="%s">' % BASE, 1)
    page = page.replace("</body>", SCRIPT % (json.dumps(GETTER_PROPERTIES), ROUNDS, ROUNDS) + "</body>", 1)
    with tempfile.NamedTemporaryFile("w", suffix=".html", delete=False, encoding="utf-8") as f:
        f.write(page)
        path = f.name
    dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
                          "--dump-dom", "file://" + path], capture_output=True, text=True, check=True).stdout
    m = re.search(r'<pre id="timing">(.*?)</pre>', dom, re.S)
    return json.loads(html.unescape(m.group(1)))


def engine(bench):
    out = subprocess.run([bench, "--benchmark_filter=BM_ReadGettersPydocPage|BM_FindTop10000Bands",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    return {b["name"]: b for b in json.loads(out)["benchmarks"]}


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bin/bench_css"
    e = engine(bench)
    c = chromium()
    ours = e["BM_ReadGettersPydocPage"]
    ours_ns = ours["ns_per_read"] * 1e9  # the inverted rate is reported in seconds
    print("getters, %d properties x %d elements of %s" % (len(GETTER_PROPERTIES), ours["elements"], PAGE))
    print("  engine   %.1f ns per property read" % ours_ns)
    print("  chromium %.1f ns per property read (%d elements)" % (c["ns_per_read"], c["elements"]))
    print("  ratio    x%.1f" % (c["ns_per_read"] / ours_ns))
    f = e["BM_FindTop10000Bands"]
    print("FindTop + AvailableWidth, 10,000 bands a side: %.0f ns" % f["real_time"])


if __name__ == "__main__":
    main()
