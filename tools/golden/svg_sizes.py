#!/usr/bin/python3
"""Sizes chromium (chromium-headless-shell) gives inline svg elements for the
combinations of width, height, viewBox and preserveAspectRatio: the
getBoundingClientRect width and height of each svg, alone in a 400 px wide
block, with no margin, border or padding.

Lines: the svg's attributes, a tab, then the width and the height in pixels.

Run from the source root: /usr/bin/python3 tools/golden/svg_sizes.py
"""
import os

from chromium_page import pre_text

OUT = "tests/fixtures/svg/sizes.txt"
CASES = [
    '',
    'width="120"',
    'height="80"',
    'width="50" height="50"',
    'width="50" height="50" viewBox="0 0 1000 2000"',
    'width="50" height="50" viewBox="0 0 1000 2000" preserveAspectRatio="none"',
    'width="100" viewBox="0 0 100 50"',
    'width="90" viewBox="0,0,30,60"',
    'height="100" viewBox="0 0 100 50"',
    'height="90" viewBox="-5 -5 30 60" preserveAspectRatio="xMinYMin slice"',
    'viewBox="0 0 100 50"',
    'viewBox="10 10 20 10" style="display:inline-block"',
    'viewBox="0 0 100 50" style="display:block"',
    'style="width:70px" viewBox="0 0 10 20"',
    'style="height:35px" viewBox="0 0 10 20"',
    'style="width:64px;height:32px" viewBox="0 0 10 20"',
    'width="200" height="100" viewBox="10 10 20 10"',
]

SCRIPT = """<script>
const out = [];
for (const s of document.querySelectorAll('svg')) {
  const r = s.getBoundingClientRect();
  out.push(r.width + ' ' + r.height);
}
const pre = document.createElement('pre');
pre.id = 'sizes';
pre.textContent = out.join(';');
document.body.appendChild(pre);
</script>"""


def main():
    body = "".join('<div style="width:400px"><svg %s></svg></div>' % c for c in CASES)
    page = "<!DOCTYPE html><html><body style=\"margin:0\">%s%s</body></html>" % (body, SCRIPT)
    sizes = pre_text(page, "sizes").split(";")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        for c, wh in zip(CASES, sizes):
            f.write("%s\t%s\n" % (c, wh))


if __name__ == "__main__":
    main()
