#!/usr/bin/python3
"""Parse, style and layout of whole pages in chromium (Debian package
chromium-headless-shell) beside ours (bench_render's style-match benchmarks), in
the same run, each minus an empty page; prints ours / chromium.

Pages: python3-doc's library/curses.html and nodejs-doc's api/all.html with the
sheets they link (opened from a temporary folder that links the rest of their
documentation, so relative links resolve as they do there), and the generated
page of 2,000 ".cN p" rules over 2,000 paragraphs, flat and nested, built as the
benchmark builds it. Chromium's figure is performance.now() (time since
navigation) read after a forced layout (document.body.offsetHeight) by a script
at the page's end, median of RUNS loads at 1000 x 768. Ours is the benchmark's
CPU time per iteration (parse, style, layout; the teardown is not timed).

Run from the source root after building bench_render:
  /usr/bin/python3 tools/check/stylematch_chromium.py [build]
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

RUNS = 5
PROBE = """<script>
document.body.offsetHeight;
const t = performance.now();
const pre = document.createElement('pre');
pre.id = 'vm-time';
pre.textContent = t.toFixed(3);
document.documentElement.appendChild(pre);
</script>"""

CURSES = "/usr/share/doc/python3-doc/html/library/curses.html"
NODE_ALL = "/usr/share/doc/nodejs/api/all.html"


def generated(nested):
    css = "".join(".c%d p {margin-left:%dpx}\n" % (i, i % 50) for i in range(2000))
    body = "".join("<div class=c%d><p>Paragraph %d of the generated page.</p>%s" % (i, i, "" if nested else "</div>")
                   for i in range(2000))
    return "<html><head><style>%s</style></head><body>%s</body></html>" % (css, body)


def chromium_ms(html_bytes, beside=None):
    """Median milliseconds from navigation to the forced layout; beside: the page's
    own path, whose folder and parent folder are linked around the copy."""
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    times = []
    with tempfile.TemporaryDirectory() as tmp:
        folder = tmp
        if beside:
            here = os.path.dirname(beside)
            up = os.path.dirname(here)
            folder = os.path.join(tmp, os.path.basename(here))
            os.mkdir(folder)
            for n in os.listdir(up):
                if n != os.path.basename(here):
                    os.symlink(os.path.join(up, n), os.path.join(tmp, n))
            for n in os.listdir(here):
                if n != os.path.basename(beside):
                    os.symlink(os.path.join(here, n), os.path.join(folder, n))
        path = os.path.join(folder, os.path.basename(beside) if beside else "page.html")
        with open(path, "wb") as f:
            f.write(html_bytes + PROBE.encode())
        for _ in range(RUNS):
            dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                                  "--window-size=1000,768", "--dump-dom", "file://" + path],
                                 capture_output=True, text=True, errors="replace", check=True).stdout
            m = re.search(r'<pre id="vm-time">([^<]*)</pre>', dom)
            if m:
                times.append(float(m.group(1)))
    return statistics.median(times) if times else float("nan")


def ours_ms(build):
    out = subprocess.run([os.path.join(build, "bin", "bench_render"),
                          "--benchmark_filter=StyleLayout|ClassDescendantRules", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    return {b["name"]: b["cpu_time"] for b in json.loads(out)["benchmarks"]}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    ours = ours_ms(build)
    empty_ours = ours["BM_EmptyPageStyleLayout"]
    empty_chromium = chromium_ms(b"<html><body></body></html>")
    pages = []
    for path, bench in ((CURSES, "BM_CursesPageStyleLayout"), (NODE_ALL, "BM_NodeAllPageStyleLayout/iterations:2")):
        if os.path.exists(path):
            with open(path, "rb") as f:
                pages.append((os.path.basename(path), chromium_ms(f.read(), path), bench))
    pages.append((".cN p flat", chromium_ms(generated(False).encode()), "BM_ClassDescendantRules/2000/0"))
    pages.append((".cN p nested", chromium_ms(generated(True).encode()), "BM_ClassDescendantRules/2000/1"))
    print("empty page: ours %.1f ms, chromium %.1f ms (subtracted below)" % (empty_ours, empty_chromium))
    for name, chromium, bench in pages:
        o = ours.get(bench, float("nan")) - empty_ours
        c = chromium - empty_chromium
        print("%-14s ours %8.1f ms  chromium %8.1f ms  ours/chromium %.2f" % (name, o, c, o / c if c > 0 else float("nan")))


if __name__ == "__main__":
    main()
