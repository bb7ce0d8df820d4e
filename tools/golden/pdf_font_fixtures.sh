#!/usr/bin/env bash
# Makes the PDF fixtures of the embedded-font checks (tests/fixtures/pdf/fonts/):
# Type 1 programs embedded by groff (Times, Symbol), a CID-keyed CFF
# program from pango (FreeSerif), an OpenType program as FontFile3 around a
# subset of FreeSans, and TrueType subsets from the office suite (Liberation
# and DejaVu). tools/golden/pdf_fonts.py then writes their golden tables.
# Needs: groff ghostscript pango1.0-tools fonts-freefont-otf libreoffice
# fonts-liberation2 fonts-dejavu python3-fonttools qpdf.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=tests/fixtures/pdf/fonts
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SOURCE_DATE_EPOCH=1700000000

printf '.ft TR\nTimes from the URW fonts: The quick brown fox.\n.br\n.ft S\nabgd \\(*a\\(*b\\(*g\n' > "$tmp/urw.tr"
groff -Tpdf -P-e "$tmp/urw.tr" > "$tmp/urw.pdf" 2>/dev/null
qpdf --deterministic-id "$tmp/urw.pdf" "$out/groff-urw.pdf" || [ $? -eq 3 ]

printf 'FreeSerif through pango: Hamburgefonstiv, ΑΒΓ, Жжж.\n' > "$tmp/serif.txt"
pango-view --no-display --font="FreeSerif 12" -o "$out/pango-freeserif.pdf" "$tmp/serif.txt"

# An OpenType program under FontFile3: a subset of FreeSans, written by hand.
/usr/bin/python3 - "$tmp" <<'EOF2'
import sys
from fontTools import subset
tmp = sys.argv[1]
opts = subset.Options()
opts.name_IDs = ["*"]
opts.notdef_outline = True
font = subset.load_font("/usr/share/fonts/opentype/freefont/FreeSans.otf", opts)
s = subset.Subsetter(opts)
s.populate(text="OpenType FontFile3 in FreeSans")
s.subset(font)
subset.save_font(font, tmp + "/sans.otf", opts)
prog = open(tmp + "/sans.otf", "rb").read()
upem = font["head"].unitsPerEm
cmap = font.getBestCmap()
widths = [round(font["hmtx"][cmap[c]][0] * 1000 / upem) if c in cmap else 0 for c in range(32, 127)]
content = b"BT /F1 14 Tf 72 720 Td (OpenType FontFile3 in FreeSans) Tj ET"
objs = [
    b"<</Type/Catalog/Pages 2 0 R>>",
    b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
    b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>",
    b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream",
    b"<</Type/Font/Subtype/TrueType/BaseFont/ABCDEF+FreeSans/FirstChar 32/LastChar 126/Widths["
    + b" ".join(b"%d" % w for w in widths) + b"]/Encoding/WinAnsiEncoding/FontDescriptor 6 0 R>>",
    b"<</Type/FontDescriptor/FontName/ABCDEF+FreeSans/Flags 32/FontBBox[-600 -300 1300 1000]/ItalicAngle 0"
    b"/Ascent 900/Descent -200/CapHeight 700/StemV 80/FontFile3 7 0 R>>",
    b"<</Subtype/OpenType/Length %d>>stream\n" % len(prog) + prog + b"\nendstream",
]
pdf = b"%PDF-1.7\n"
offsets = []
for i, o in enumerate(objs, 1):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n" % i + o + b"\nendobj\n"
xref = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
pdf += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(tmp + "/otf.pdf", "wb").write(pdf)
EOF2
qpdf --deterministic-id "$tmp/otf.pdf" "$out/fontfile3-opentype.pdf" || [ $? -eq 3 ]

cat > "$tmp/fonts.html" <<'EOF2'
<html><body>
<h3>Fonts of the office suite</h3>
<p style="font-family:'Liberation Sans'">Liberation Sans from the office suite, and <b>bold</b>.</p>
<p style="font-family:'DejaVu Sans'">DejaVu Sans: Кириллица, ελληνικά, €.</p>
<p style="font-family:'Liberation Mono'">Liberation Mono 0123456789.</p>
</body></html>
EOF2
(cd "$tmp" && soffice --headless --convert-to pdf fonts.html > /dev/null 2>&1)
qpdf --deterministic-id "$tmp/fonts.pdf" "$out/libreoffice-fonts.pdf" || [ $? -eq 3 ]
ls -l "$out"
