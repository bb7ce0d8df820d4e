#!/usr/bin/python3
"""Writes tests/fixtures/render/fixups_styles.txt: chromium's (Debian package
chromium-headless-shell) computed display and colour of every element with an id
in tests/fixtures/render/fixups.html (display corrections of positioned, floated,
flex and table boxes; one colour per structural pseudo-class rule), first as
loaded ("load"), then after the same inserts and removal the element test makes
("mutated"): a new p first in #three, a new p appended to #one, a new i#i2 before
#i1, a child into #e, and #p3 removed.

Lines: phase, id, display, colour as AARRGGBB hex, tab-separated.

Run from the source root: /usr/bin/python3 tools/golden/element_fixups.py
"""
import json
import re
import shutil
import subprocess
import tempfile

SRC = "tests/fixtures/render/fixups.html"
OUT = "tests/fixtures/render/fixups_styles.txt"

SCRIPT = """<script>
function probe(phase, out) {
  for (const e of document.querySelectorAll('[id]')) {
    const s = getComputedStyle(e);
    out.push([phase, e.id, s.display, s.color]);
  }
}
const out = [];
probe('load', out);
const p0 = document.createElement('p'); p0.id = 'p0'; document.getElementById('three').prepend(p0);
const q = document.createElement('p'); q.id = 'pq'; document.getElementById('one').append(q);
const i2 = document.createElement('i'); i2.id = 'i2';
document.getElementById('types').insertBefore(i2, document.getElementById('i1'));
document.getElementById('e').append(document.createElement('div'));
document.getElementById('p3').remove();
probe('mutated', out);
const pre = document.createElement('pre'); pre.id = 'cs-out'; pre.textContent = JSON.stringify(out);
document.documentElement.appendChild(pre);
</script>"""


def argb(css):
    m = re.match(r"rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)", css)
    r, g, b = (int(float(x)) for x in m.group(1, 2, 3))
    a = round(float(m.group(4)) * 255) if m.group(4) else 255
    return "%02X%02X%02X%02X" % (a, r, g, b)


def main():
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not browser:
        raise SystemExit("chromium-headless-shell is not installed")
    with open(SRC, encoding="utf-8") as f:
        page = f.read().replace("</body>", SCRIPT + "</body>")
    with tempfile.NamedTemporaryFile("w", suffix=".html", delete=False) as f:
        f.write(page)
        path = f.name
    dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--dump-dom", "file://" + path],
                         capture_output=True, text=True, check=True).stdout
    m = re.search(r'<pre id="cs-out">(.*?)</pre>', dom, re.S)
    data = json.loads(m.group(1).replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&"))
    with open(OUT, "w", encoding="utf-8") as f:
        for phase, ident, display, color in data:
            f.write("\t".join([phase, ident, display, argb(color)]) + "\n")


if __name__ == "__main__":
    main()
