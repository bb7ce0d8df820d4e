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
CPU time per iteration (parse, style, layout; the teardown is not timed),
median of RUNS runs taken in turn with chromium's loads.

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


class ChromiumPage:
    """A page written where chromium opens it; beside: the page's own path, whose
    folder and parent folder are linked around the copy, so relative links resolve."""

    def __init__(self, tmp, html_bytes, beside=None):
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
        self.path = os.path.join(folder, os.path.basename(beside) if beside else "page.html")
        with open(self.path, "wb") as f:
            f.write(html_bytes + PROBE.encode())
        self.times = []

    def load(self):
        """One load: milliseconds from navigation to the forced layout."""
        browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
        dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                              "--window-size=1000,768", "--dump-dom", "file://" + self.path],
                             capture_output=True, text=True, errors="replace", check=True).stdout
        m = re.search(r'<pre id="vm-time">([^<]*)</pre>', dom)
        if m:
            self.times.append(float(m.group(1)))

    def median(self):
        return statistics.median(self.times) if self.times else float("nan")


def ours_ms(build):
    out = subprocess.run([os.path.join(build, "bin", "bench_render"),
                          "--benchmark_filter=StyleLayout|ClassDescendantRules", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    return {b["name"]: b["cpu_time"] for b in json.loads(out)["benchmarks"]}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    with tempfile.TemporaryDirectory() as tmp:
        def page(name, html_bytes, beside=None):
            d = os.path.join(tmp, name)
            os.mkdir(d)
            return ChromiumPage(d, html_bytes, beside)

        empty = page("empty", b"<html><body></body></html>")
        pages = []
        for path, bench in ((CURSES, "BM_CursesPageStyleLayout"), (NODE_ALL, "BM_NodeAllPageStyleLayout/iterations:2")):
            if os.path.exists(path):
                with open(path, "rb") as f:
                    pages.append((os.path.basename(path), page(os.path.basename(path), f.read(), path), bench))
        pages.append((".cN p flat", page("flat", generated(False).encode()), "BM_ClassDescendantRules/2000/0"))
        pages.append((".cN p nested", page("nested", generated(True).encode()), "BM_ClassDescendantRules/2000/1"))
        # Ours and chromium's loads take turns, so that a machine whose speed
        # wanders slows both alike; each figure is the median of its runs.
        ours_runs = []
        for _ in range(RUNS):
            empty.load()
            for _, p, _ in pages:
                p.load()
            ours_runs.append(ours_ms(build))
        ours = {k: statistics.median(r.get(k, float("nan")) for r in ours_runs) for k in ours_runs[0]}
        empty_ours = ours["BM_EmptyPageStyleLayout"]
        empty_chromium = empty.median()
        print("empty page: ours %.1f ms, chromium %.1f ms (subtracted below)" % (empty_ours, empty_chromium))
        for name, p, bench in pages:
            o = ours.get(bench, float("nan")) - empty_ours
            c = p.median() - empty_chromium
            print("%-14s ours %8.1f ms  chromium %8.1f ms  ours/chromium %.2f" % (name, o, c, o / c if c > 0 else float("nan")))


if __name__ == "__main__":
    main()
