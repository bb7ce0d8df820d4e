#!/usr/bin/python3
"""Writes tests/fixtures/render/minmax/minmax.html and, from chromium
(chromium-headless-shell), the golden table tests/fixtures/render/minmax.txt
that MinMaxGolden.* reads: the min-content and max-content widths of boxes
holding GPL-3 paragraphs in each white-space mode, in DejaVu Sans and Liberation
Serif at 16 px, and of small structures (block children, padding and borders,
fixed widths, inline blocks, line breaks).

Each case is a div with an id; chromium's figures are its content width under
"width: min-content" and under "width: max-content".

Rows (tab-separated): ID MIN MAX

Run from the source root: /usr/bin/python3 tools/golden/minmax_widths.py
"""
import html
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import browser  # noqa: E402

PAGE = "tests/fixtures/render/minmax/minmax.html"
OUT = "tests/fixtures/render/minmax.txt"
MODES = ("normal", "nowrap", "pre", "pre-wrap", "pre-line")

PROBE = """<script>
const out = [];
for (const e of document.querySelectorAll('div[id]')) {
  const r = {};
  for (const k of ['min', 'max']) {
    e.style.width = k + '-content';
    const s = getComputedStyle(e);
    r[k] = e.getBoundingClientRect().width - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight)
           - parseFloat(s.borderLeftWidth) - parseFloat(s.borderRightWidth);
  }
  e.style.width = '';
  out.push([e.id, r.min, r.max]);
}
const pre = document.createElement('pre');
pre.id = 'mm-out';
pre.textContent = JSON.stringify(out);
document.body.appendChild(pre);
</script>"""


def paragraphs():
    """Three GPL-3 paragraphs with their own line breaks: short, long, and one
    holding long words and a URL."""
    with open("/usr/share/common-licenses/GPL-3", encoding="utf-8") as f:
        paras = [p.strip("\n") for p in re.split(r"\n\s*\n", f.read()) if p.strip()]
    pick = [paras[1], paras[9]] + [p for p in paras if "https://" in p][-1:]
    return [html.escape(p) for p in pick]


def page():
    rows = []
    for font, key in (("DejaVu Sans", "dv"), ("Liberation Serif", "ls")):
        for i, p in enumerate(paragraphs()):
            for mode in MODES:
                rows.append("<div id=%s%d-%s style=\"font-family:'%s';white-space:%s\">%s</div>"
                            % (key, i, mode, font, mode, p))
    short = "GNU General Public License"
    rows += [
        # Block children: the widest child, not their sum.
        "<div id=blocks><p>%s</p><p>Everyone is permitted to copy</p></div>" % short,
        "<div id=nested><div><div><p>%s</p></div></div></div>" % short,
        # Padding, borders and margins of a block child add to both widths.
        "<div id=edges><p style='padding:0 7px;border:3px solid;margin:0 5px'>%s</p></div>" % short,
        # A block child with a width of its own gives that width.
        "<div id=fixed><p style='width:150px'>%s</p></div>" % short,
        "<div id=fixedwide><p style='width:40px'>%s</p><p>copy</p></div>" % short,
        # A percentage width says nothing of the content.
        "<div id=percent><p style='width:50%%'>%s</p></div>" % short,
        # Inline blocks are atomic: their min-content is their own.
        "<div id=inlineblock>free <span style='display:inline-block'>software for all</span> users</div>",
        # Forced breaks end a line for the max-content width.
        "<div id=breaks>the freedom<br>to share and change all versions<br>of a program</div>",
        # Text then a block child, then text.
        "<div id=mixed>some text<p>a paragraph of words</p>more</div>",
        "<div id=trailing><span>ends in a space </span><p>x</p></div>",
    ]
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><style>html,body{margin:0;padding:0}"
            "body{font-size:16px;font-family:'DejaVu Sans'}p{margin:0}"
            "</style></head><body>\n" + "\n".join(rows) + "\n</body></html>\n")


def main():
    os.makedirs(os.path.dirname(PAGE), exist_ok=True)
    text = page()
    with open(PAGE, "w", encoding="utf-8") as f:
        f.write(text)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "minmax.html")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace("</body>", PROBE + "</body>"))
        dom = subprocess.run([browser(), "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                              "--window-size=1200,800", "--dump-dom", "file://" + path],
                             capture_output=True, text=True, check=True).stdout
    m = re.search(r'<pre id="mm-out">(.*?)</pre>', dom, re.S)
    rows = json.loads(html.unescape(m.group(1)))
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("# id\tmin-content\tmax-content (chromium, tools/golden/minmax_widths.py)\n")
        for id_, mn, mx in rows:
            f.write("%s\t%.2f\t%.2f\n" % (id_, mn, mx))
    print("%d rows" % len(rows))


if __name__ == "__main__":
    main()
