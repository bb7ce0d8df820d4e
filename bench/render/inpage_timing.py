"""What the chromium sides of the layout benchmarks share: a script that times a
change and the forced layout after it inside the page with performance.now()
(20 changes, median), and one chromium-headless-shell run of a page that prints
that median.
"""
import os
import re
import shutil
import subprocess
import tempfile

RUNS = 20


def timing_script(setup, change):
    """The script to end the page with. setup: statements run once before timing
    (they may force a first layout); change: an expression or statement of run i
    whose layout is timed, forced by reading document.body.offsetHeight."""
    return """<script>
(function () {
  const times = [];
  %s
  document.body.offsetHeight;
  for (let i = 0; i < %d; i++) {
    const t0 = performance.now();
    %s;
    document.body.offsetHeight;
    times.push(performance.now() - t0);
  }
  times.sort((a, c) => a - c);
  const pre = document.createElement('pre');
  pre.id = 'dp-out';
  pre.textContent = times[times.length >> 1].toFixed(3);
  document.documentElement.appendChild(pre);
})();
</script>""" % (setup, RUNS, change)


def median_ms(html, css_from=None):
    """Loads html in chromium (1024 x 768) and answers the median milliseconds its
    timing script printed, or "?". The .css files of directory css_from are put
    beside the page."""
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    with tempfile.TemporaryDirectory() as tmp:
        if css_from:
            for n in os.listdir(css_from):
                if n.endswith(".css"):
                    shutil.copy(os.path.join(css_from, n), tmp)
        path = os.path.join(tmp, "page.html")
        with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(html)
        dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                              "--window-size=1024,768", "--dump-dom", "file://" + path],
                             capture_output=True, text=True, check=True).stdout
    m = re.search(r'<pre id="dp-out">([^<]*)</pre>', dom)
    return m.group(1) if m else "?"
