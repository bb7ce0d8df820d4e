#!/usr/bin/python3
"""Style recalculation of the markup benchmarks' 10 MB page in chromium (Debian
package chromium-headless-shell) beside ours (bench_render BM_CalcStyle10MB), in
the same run.

The page is the text bench/core/bench_html.cpp builds (the python3-doc pages in
path order, cut at 10 MB) with debian-reference.css appended as a style element.
An inline script at the end times, with performance.now(), a change of the
root's inline colour (inherited by every element, so every element's style is
computed again) followed by a getComputedStyle read of the last element; five
changes, the median is reported. (A class toggle on the root with a ".x *" rule,
as first tried, gave no measurable work: chromium did not restyle for it here.)

Run from the source root after building: /usr/bin/python3 tools/check/stylecalc_chromium.py [build]
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

SIZE = 10 << 20
DOCS = "/usr/share/doc/python3.11/html"
CSS = "/usr/share/debian-reference/debian-reference.css"

PROBE = """<style>%s</style>
<script>
const times = [];
const all = document.getElementsByTagName('*');
const last = all[all.length - 1];
getComputedStyle(last).color;
for (let i = 0; i < 5; ++i) {
  const t0 = performance.now();
  document.documentElement.style.color = i %% 2 ? 'red' : 'blue';
  getComputedStyle(last).color;
  times.push(performance.now() - t0);
}
const pre = document.createElement('pre');
pre.id = 'vm-times';
pre.textContent = JSON.stringify(times);
document.documentElement.appendChild(pre);
</script>"""


def bench_html():
    pages = []
    for root, _, files in os.walk(DOCS):
        pages += [os.path.join(root, f) for f in files if f.endswith(".html")]
    pages.sort(key=lambda p: p.split("/"))
    s = bytearray()
    for p in pages:
        if len(s) >= SIZE:
            break
        with open(p, "rb") as f:
            s += f.read()
    return bytes(s[:SIZE])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    with open(CSS, encoding="utf-8") as f:
        css = f.read()
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "page.html")
        with open(path, "wb") as f:
            f.write(bench_html() + (PROBE % css).encode())
        dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--window-size=1200,900",
                              "--dump-dom", "file://" + path], capture_output=True, text=True, check=True).stdout
    times = json.loads(re.search(r'<pre id="vm-times">(.*?)</pre>', dom, re.S).group(1))
    chromium = statistics.median(times)
    out = subprocess.run([os.path.join(build, "bin", "bench_render"), "--benchmark_filter=BM_CalcStyle10MB",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    ours = json.loads(out)["benchmarks"][0]["real_time"]
    print("chromium style recalc (median of 5): %.1f ms  %s" % (chromium, ["%.1f" % t for t in times]))
    print("ours CalcStyle of the whole tree:     %.1f ms" % ours)
    print("ratio ours/chromium: %.2f" % (ours / chromium))


if __name__ == "__main__":
    main()
