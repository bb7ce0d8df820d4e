#!/usr/bin/python3
"""The glyph tables (DejaVuSans, 6,253 cells; DroidSansFallbackFull, about 49,000
cells, a 20 MB page) in ours (bench_glyphwick_core) and in chromium (Debian
package chromium-headless-shell, driven over DevTools on a pipe by
bench/render/cdp_pipe.py, so that the page keeps running and paints as in a
window) at 1146 x 877, in the same run:

- what lies under the pointer at the same 200 points: chromium's
  document.elementFromPoint, each call timed alone in the page with
  performance.now() (three passes after a warm-up call; median and 90th
  percentile), beside ours: BM_GlyphTableMouseMove* (OnMouseMove with its hover
  restyles), BM_GlyphTableHoverWalk* (the hover walk alone), BM_GlyphTableHitTest*
  (down through the elements' HitTest);
- getBoundingClientRect of every element (median of three passes) beside
  BM_GlyphTableBoundingRects*;
- from the start of navigation to the first paint of the table: the page's
  "first-paint" entry (chromium may paint before the whole page is parsed) and the
  end of the first frame after the load event (the whole table laid out and
  painted), median of RUNS loads, each of its own copy of the page, after a
  warm-up load; beside BM_LargeFontToTheTablesFirstPaint (the 49k font opened
  through the window's dialog up to the end of the table's first paint: font,
  page text, parse, style, layout, paint) and BM_LargeFontToTheTablesFirstPicture
  (wall-clock ms from the open to the end of the panel's first picture, a prefix
  of the page, and to the end of the whole table's first paint, with the CPU ms
  of all threads beside; medians).

With --first-paint only the large page's first-paint figures are taken (ours
pinned to core 6 with taskset when it is there).

With --memory only the memory of the large table: ours, the peak resident MB of
BM_LargeFontTableMemory (the window opening the font up to the table's first
paint, in a process of its own), beside a fresh chromium that loads the same
page once up to the frame after its load event: the peak resident MB (VmHWM) of
its renderer, and of all its processes together.

The pages are the ones the benchmarks write (VM_GLYPHTABLE_HTML,
VM_GLYPHTABLE_HTML_LARGE) under the table's own style sheet. The load average is
printed before and after.

Run from the source root after building:
  /usr/bin/python3 tools/check/hit_speed_chromium.py [--first-paint | --memory] [build]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench", "render"))
from cdp_pipe import Chromium  # noqa: E402
from svg_glyphtable_chromium import SHEET  # noqa: E402

RUNS = 3
VIEW = (1146, 877)

PAGE = "<!DOCTYPE html><html><head><style>%s</style></head><body>%s</body></html>"

FIRST_PAINT = """new Promise(done => {
  const finish = () => requestAnimationFrame(() => setTimeout(() => {
    const paint = performance.getEntriesByType('paint').find(e => e.name == 'first-paint');
    done({frame: performance.now(), firstPaint: paint ? paint.startTime : null, url: location.href,
          cells: document.getElementsByClassName('glyph').length});
  }, 0));
  if (document.readyState == 'complete') finish(); else addEventListener('load', finish);
})"""

QUERIES = """(() => {
  const points = %s;
  document.body.offsetHeight;
  document.elementFromPoint(1, 1);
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
  const all = document.getElementsByTagName('*');
  for (let pass = 0; pass < 3; ++pass) {
    const t0 = performance.now();
    let sum = 0;
    for (const e of all) sum += e.getBoundingClientRect().left;
    rects.push(performance.now() - t0);
  }
  return {times, onCells, rects, elements: all.length};
})()"""


def percentile(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * q))]


def load():
    return "%.1f %.1f %.1f" % os.getloadavg()


def view_tab(browser):
    """A tab of the view's size at scale 1; answers its session."""
    session = browser.page()
    browser.send("Page.enable", {}, session)
    browser.send("Emulation.setDeviceMetricsOverride",
                 {"width": VIEW[0], "height": VIEW[1], "deviceScaleFactor": 1, "mobile": False}, session)
    return session


def peak_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def process_tree(root):
    """root and its descendants, with their command lines."""
    children = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(d))
            except (OSError, IndexError, ValueError):
                pass
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                out.append((pid, f.read().replace(b"\0", b" ").decode(errors="replace")))
        except OSError:
            continue
        todo += children.get(pid, [])
    return out


def memory(build, tmp):
    page = os.path.join(tmp, "droid.html")
    bench = os.path.join(build, "bin", "bench_glyphwick_core")
    subprocess.run([bench, "--benchmark_filter=BM_GlyphTableHitTestDroidFallback"], capture_output=True, check=True,
                   env=dict(os.environ, VM_GLYPHTABLE_HTML_LARGE=page))
    if not os.path.exists(page):
        raise SystemExit("DroidFallback: font not installed")
    out = subprocess.run([bench, "--benchmark_filter=BM_LargeFontTableMemory", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    ours = json.loads(out)["benchmarks"][0]
    with open(page, encoding="utf-8") as f:
        html = f.read()
    path = os.path.join(tmp, "droid-chromium.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(PAGE % (SHEET, html))
    browser = Chromium(["--window-size=%d,%d" % VIEW])
    try:
        session = view_tab(browser)
        browser.send("Page.navigate", {"url": "file://" + path}, session)
        got = browser.evaluate(session, FIRST_PAINT)
        procs = [(pid, cmd, peak_mb(pid)) for pid, cmd in process_tree(browser.proc.pid)]
    finally:
        browser.close()
    renderer = max((m for _, cmd, m in procs if "--type=renderer" in cmd), default=0.0)
    total = sum(m for _, _, m in procs)
    print("DroidFallback: %d cells, page %.1f MB" % (got["cells"], len(html.encode()) / 1e6))
    print("DroidFallback: chromium peak resident: renderer %.0f MB, all %d processes %.0f MB"
          % (renderer, len(procs), total))
    print("DroidFallback: ours peak resident %.0f MB (resident after the open %.0f MB); ours/chromium renderer %.2f"
          % (ours["peak_mb"], ours["resident_mb"], ours["peak_mb"] / max(renderer, 1e-6)))


def ours_figures(build, pages, points_file, first_paint_only):
    pin = ["taskset", "-c", "6"] if first_paint_only and shutil.which("taskset") else []
    # The hit test writes the large page for chromium.
    wanted = "BM_LargeFontToTheTablesFirstPaint|BM_GlyphTableHitTestDroidFallback" if first_paint_only else \
        "BM_GlyphTable(MouseMove|HoverWalk|HitTest|BoundingRects)|BM_LargeFontToTheTablesFirstPaint"
    env = dict(os.environ, VM_GLYPHTABLE_HTML=pages["DejaVu"], VM_GLYPHTABLE_HTML_LARGE=pages["DroidFallback"],
               VM_HIT_POINTS=points_file)
    figures = {}
    # The first picture in a process of its own, as a program opens its first font:
    # the large documents of the benchmarks before it leave a heap of freed pieces
    # that slows every allocation after them (about 2x on this open).
    for f in (wanted, "BM_LargeFontToTheTablesFirstPicture"):
        out = subprocess.run(pin + [os.path.join(build, "bin", "bench_glyphwick_core"), "--benchmark_filter=" + f,
                                    "--benchmark_format=json"], capture_output=True, text=True, check=True,
                             env=env).stdout
        figures.update({b["name"].split("/")[0]: b for b in json.loads(out)["benchmarks"]})
    return figures


def chromium_figures(browser, session, tmp, font, html, points, queries=True):
    body = PAGE % (SHEET, html)
    loads = []
    for run in range(RUNS + 1):
        path = os.path.join(tmp, "%s-%d.html" % (font, run))
        with open(path, "w", encoding="utf-8") as f:
            f.write(body)
        browser.send("Page.navigate", {"url": "file://" + path}, session)
        got = browser.evaluate(session, FIRST_PAINT)
        if not got["url"].endswith(os.path.basename(path)):
            raise SystemExit("timed another page: " + got["url"])
        os.unlink(path)
        if run:  # the first load warms the renderer up
            loads.append(got)
    return loads, browser.evaluate(session, QUERIES % json.dumps(points)) if queries else None


def print_queries(font, q, ours, npoints):
    t = q["times"]
    print("%s: chromium elementFromPoint: median %.4f ms, p90 %.4f ms (%d of %d points on cells)"
          % (font, statistics.median(t), percentile(t, 0.9), q["onCells"], npoints))
    for what in ("MouseMove", "HoverWalk", "HitTest"):
        b = ours.get("BM_GlyphTable%s%s" % (what, font))
        if b and "median_ms" in b:
            print("%s: ours %-9s median %.4f ms, p90 %.4f ms (%d points on cells), ours/chromium %.2f"
                  % (font, what, b["median_ms"], b["p90_ms"], b["on_cells"],
                     b["median_ms"] / max(statistics.median(t), 1e-6)))
    b = ours.get("BM_GlyphTableBoundingRects%s" % font)
    rects = statistics.median(q["rects"])
    print("%s: getBoundingClientRect of every element: chromium %.2f ms (%d elements)%s"
          % (font, rects, q["elements"],
             ", ours %.2f ms (%d elements), ours/chromium %.2f"
             % (b["real_time"], b["elements"], b["real_time"] / rects) if b else ""))


def main():
    args = [a for a in sys.argv[1:] if a not in ("--first-paint", "--memory")]
    first_paint_only = "--first-paint" in sys.argv[1:]
    build = args[0] if args else "build"
    print("load average before: " + load())
    if "--memory" in sys.argv[1:]:
        with tempfile.TemporaryDirectory() as tmp:
            memory(build, tmp)
        print("load average after: " + load())
        return
    with tempfile.TemporaryDirectory() as tmp:
        pages = {"DejaVu": os.path.join(tmp, "dejavu.html"), "DroidFallback": os.path.join(tmp, "droid.html")}
        points_file = os.path.join(tmp, "points.txt")
        ours = ours_figures(build, pages, points_file, first_paint_only)
        if first_paint_only:
            pages = {"DroidFallback": pages["DroidFallback"]}
        with open(points_file) as f:
            points = [[int(v) for v in line.split()] for line in f if line.strip()]
        browser = Chromium(["--window-size=%d,%d" % VIEW])
        try:
            session = view_tab(browser)
            for font, page in pages.items():
                if not os.path.exists(page):
                    print("%s: font not installed" % font)
                    continue
                with open(page, encoding="utf-8") as f:
                    html = f.read()
                loads, q = chromium_figures(browser, session, tmp, font, html, points, not first_paint_only)
                print("%s: %d cells, page %.1f MB" % (font, loads[0]["cells"], len(html.encode()) / 1e6))
                if q:
                    print_queries(font, q, ours, len(points))
                fp = [l["firstPaint"] for l in loads if l["firstPaint"] is not None]
                frame = statistics.median(l["frame"] for l in loads)
                print("%s: chromium navigation to first paint: median %.0f ms; to the frame after load: median "
                      "%.0f ms (runs %s)" % (font, statistics.median(fp) if fp else float("nan"), frame,
                                             " ".join("%.0f" % l["frame"] for l in loads)))
                if font == "DroidFallback" and "BM_LargeFontToTheTablesFirstPaint" in ours:
                    b = ours["BM_LargeFontToTheTablesFirstPaint"]
                    print("%s: ours open to first paint %.0f ms (CPU %.0f ms), ours/chromium frame after load %.2f"
                          % (font, b["real_time"], b["cpu_time"], b["real_time"] / frame))
                b = ours.get("BM_LargeFontToTheTablesFirstPicture")
                if font == "DroidFallback" and b and "first_picture_ms" in b and fp:
                    print("%s: ours open to the first picture %.0f ms (CPU %.0f ms; ours/chromium "
                          "first paint %.2f), to the whole table painted %.0f ms (CPU %.0f ms; ours/chromium frame "
                          "after load %.2f)"
                          % (font, b["first_picture_ms"], b.get("first_picture_cpu_ms", 0),
                             b["first_picture_ms"] / statistics.median(fp), b["whole_ms"], b.get("whole_cpu_ms", 0),
                             b["whole_ms"] / frame))
        finally:
            browser.close()
    print("load average after: " + load())


if __name__ == "__main__":
    main()
