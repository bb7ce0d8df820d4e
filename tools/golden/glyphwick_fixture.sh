#!/bin/sh
# Makes the small font Glyphwick's window tests open: DejaVu Sans cut down to a
# few letters, keeping its legacy kern table, a composite glyph (Aacute, made of
# A and acute) and glyph names; prints the figures the tests compare with.
set -e
out=tests/fixtures/app/dejavu-subset.ttf
/usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
  --text="AÁTVWYaeHiov .-" --legacy-kern --glyph-names --notdef-outline --no-hinting \
  --output-file="$out"
/usr/bin/python3 - "$out" <<'PY'
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
order = f.getGlyphOrder()
pairs = sum(1 for t in f['kern'].kernTables for k in t.kernTable if k[0] == 'A')
print("glyphs", len(order), "A", order.index('A'), "Aacute", order.index('Aacute'),
      "components", [c.glyphName for c in f['glyf']['Aacute'].components], "a", order.index('a'),
      "kern pairs of A", pairs)
PY
