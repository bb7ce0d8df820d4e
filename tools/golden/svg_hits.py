#!/usr/bin/python3
"""Which points of DejaVuSans glyphs hit their outline, as chromium
(chromium-headless-shell) answers SVGGeometryElement.isPointInFill.

Glyphs "a", "g", "&", "%" and "@" of fonts-dejavu-core's DejaVuSans.ttf, path
data from fontTools' SVGPathPen with y turned downwards (y' = ascender - y), each
as the one path of a 200 x 200 svg whose viewBox is the glyph's box. Points: the
centres of a 64 x 64 grid over that box, in font units. Points within 2 font
units of the outline (isPointInStroke with stroke-width 4) are marked "n" and not
compared; the others are "1" (inside) or "0".

Lines: "glyph NAME", "box X Y W H", "d PATHDATA", then 64 rows of 64 characters.

Run from the source root: /usr/bin/python3 tools/golden/svg_hits.py
"""
import os

from chromium_page import pre_text
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

OUT = "tests/fixtures/svg/glyph_hits.txt"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CHARS = "ag&%@"
GRID = 64

SCRIPT = """<script>
const out = [];
for (const p of document.querySelectorAll('path')) {
  const [x, y, w, h] = p.parentNode.getAttribute('viewBox').split(' ').map(Number);
  const rows = [];
  for (let j = 0; j < %d; j++) {
    let row = '';
    for (let i = 0; i < %d; i++) {
      const pt = new DOMPoint(x + (i + 0.5) * w / %d, y + (j + 0.5) * h / %d);
      row += p.isPointInStroke(pt) ? 'n' : p.isPointInFill(pt) ? '1' : '0';
    }
    rows.push(row);
  }
  out.push(rows.join(','));
}
const pre = document.createElement('pre');
pre.id = 'hits';
pre.textContent = out.join(';');
document.body.appendChild(pre);
</script>""" % (GRID, GRID, GRID, GRID)


def main():
    font = TTFont(FONT)
    gs = font.getGlyphSet()
    cmap = font.getBestCmap()
    asc = font["hhea"].ascent
    glyphs = []
    for ch in CHARS:
        name = cmap[ord(ch)]
        pen = SVGPathPen(gs)
        gs[name].draw(TransformPen(pen, (1, 0, 0, -1, 0, asc)))
        g = font["glyf"][name]
        box = (g.xMin, asc - g.yMax, g.xMax - g.xMin, g.yMax - g.yMin)
        glyphs.append((name, box, pen.getCommands()))
    body = "".join(
        '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="%d %d %d %d">'
        '<path stroke-width="4" d="%s"/></svg>' % (box + (d,)) for _, box, d in glyphs)
    grids = pre_text("<!DOCTYPE html><html><body>%s%s</body></html>" % (body, SCRIPT), "hits").split(";")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        for (name, box, d), grid in zip(glyphs, grids):
            f.write("glyph %s\nbox %d %d %d %d\nd %s\n" % ((name,) + box + (d,)))
            f.write("\n".join(grid.split(",")) + "\n")


if __name__ == "__main__":
    main()
