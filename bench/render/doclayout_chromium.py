#!/usr/bin/python3
"""Chromium's side of BM_LayoutCh01Resize (doclayout_bench.cpp): debian-reference's
ch01 with its tables taken out, laid out at 800 px, then timed inside the page with
performance.now() around a width change to 600 px and a forced layout (and back,
20 times); prints the median milliseconds of one relayout.

  /usr/bin/python3 bench/render/doclayout_chromium.py [page.html]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SCRIPT = """<script>
(function () {
  const b = document.body, times = [];
  b.style.width = '800px'; b.offsetHeight;
  for (let i = 0; i < 20; i++) {
    const t0 = performance.now();
    b.style.width = (i % 2 ? 800 : 600) + 'px';
    b.offsetHeight;
    times.push(performance.now() - t0);
  }
  times.sort((a, c) => a - c);
  const pre = document.createElement('pre');
  pre.id = 'dp-out';
  pre.textContent = times[times.length >> 1].toFixed(3);
  document.documentElement.appendChild(pre);
})();
</script>"""


def tables_out(text):
    while True:
        m = re.search(r"<table\b.*?</table>", text, re.S)
        if not m:
            return text
        text = text[:m.start()] + text[m.end():]


def main():
    page = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/debian-reference/ch01.en.html"
    with open(page, encoding="utf-8", errors="surrogateescape") as f:
        text = tables_out(f.read())
    text = text.replace("</body>", SCRIPT + "</body>")
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.dirname(os.path.abspath(page))
        for n in os.listdir(src):
            if n.endswith(".css"):
                shutil.copy(os.path.join(src, n), tmp)
        path = os.path.join(tmp, "page.html")
        with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(text)
        dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                              "--window-size=1024,768", "--dump-dom", "file://" + path],
                             capture_output=True, text=True, check=True).stdout
    m = re.search(r'<pre id="dp-out">([^<]*)</pre>', dom)
    print("chromium relayout 800<->600 px: %s ms" % (m.group(1) if m else "?"))


if __name__ == "__main__":
    main()
