#!/usr/bin/env bash
# Makes the small PDF fixtures of the PDF tests from Debian's tools (groff,
# ghostscript, pango-view, img2pdf, tiff2pdf, rsvg-convert, qpdf), each also
# flattened to a classic cross-reference table with direct lengths
# ("<name>-flat.pdf"). Then tools/golden/pdf_objects.py writes the golden tables.
# Needs: groff ghostscript pango1.0-tools img2pdf libtiff-tools librsvg2-bin qpdf.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=tests/fixtures/pdf
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SOURCE_DATE_EPOCH=1700000000 GS_OPTIONS=-dDeterministic

cat > "$tmp/doc.ms" <<'EOF'
.TL
A small document
.AU
Vellumary tests
.NH
First heading
.PP
Plain text with (parentheses), a backslash \e and accents: caf\['e] na\[:i]ve.
.NH
Second heading
.PP
.B "Bold words"
and
.I "italic words"
on a second page.
.bp
.PP
The last page.
EOF
groff -ms -Tpdf "$tmp/doc.ms" > "$out/groff.pdf"
groff -ms -Tps "$tmp/doc.ms" > "$tmp/doc.ps"
ps2pdf -dPDFSETTINGS=/prepress "$tmp/doc.ps" "$out/ps2pdf.pdf"

printf 'Pango text in DejaVu Sans: €, ü, Ω, 中\n' > "$tmp/p1.txt"
pango-view --no-display --font="DejaVu Sans 12" -o "$out/pango-dejavu.pdf" "$tmp/p1.txt"
printf 'Pango text in Cantarell: fi fl, café\n' > "$tmp/p2.txt"
pango-view --no-display --font="Cantarell 14" -o "$out/pango-cantarell.pdf" "$tmp/p2.txt"

# A 24x16 RGB PNG and an 8x8 grey TIFF, written by hand.
/usr/bin/python3 - "$tmp" <<'EOF'
import struct, sys, zlib
d = sys.argv[1]
w, h = 24, 16
raw = b"".join(b"\0" + bytes(v for x in range(w) for v in (x * 10 % 256, y * 15 % 256, (x + y) * 5 % 256)) for y in range(h))
def chunk(t, b):
    return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
open(f"{d}/img.png", "wb").write(png)
pix = bytes((x * 32 + y * 4) % 256 for y in range(8) for x in range(8))
entries = [(256, 3, 1, 8), (257, 3, 1, 8), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
           (273, 4, 1, 8 + 2 + 12 * 11 + 4), (277, 3, 1, 1), (278, 3, 1, 8), (279, 4, 1, 64),
           (282, 5, 1, 0), (283, 5, 1, 0)]
ifd_size = 2 + 12 * len(entries) + 4
res_off = 8 + ifd_size + 64
body = b""
for tag, typ, cnt, val in entries:
    if tag in (282, 283):
        val = res_off
    if typ == 3:
        body += struct.pack("<HHIHH", tag, typ, cnt, val, 0)
    else:
        body += struct.pack("<HHII", tag, typ, cnt, val)
tiff = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(entries)) + body + b"\0\0\0\0" + pix + \
    struct.pack("<II", 72, 1)
open(f"{d}/img.tif", "wb").write(tiff)
EOF
img2pdf --producer="" --creationdate=@1700000000 --moddate=@1700000000 -o "$out/img2pdf.pdf" "$tmp/img.png"
tiff2pdf -o "$out/tiff2pdf.pdf" "$tmp/img.tif"

cat > "$tmp/pic.svg" <<'EOF'
<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80" viewBox="0 0 120 80">
  <defs><linearGradient id="g"><stop offset="0" stop-color="#c33"/><stop offset="1" stop-color="#33c"/></linearGradient></defs>
  <rect x="5" y="5" width="110" height="70" rx="9" fill="url(#g)" stroke="#000" stroke-width="2"/>
  <circle cx="60" cy="40" r="20" fill="#fff" fill-opacity="0.5"/>
  <text x="60" y="46" font-family="DejaVu Sans" font-size="14" text-anchor="middle">SVG</text>
</svg>
EOF
rsvg-convert -f pdf -o "$out/rsvg.pdf" "$tmp/pic.svg"

for f in groff ps2pdf pango-dejavu pango-cantarell img2pdf tiff2pdf rsvg; do
  qpdf --object-streams=disable --deterministic-id "$out/$f.pdf" "$out/$f-flat.pdf" || [ $? -eq 3 ]
done
ls -l "$out"

# Object streams, a linearized file, hand-written filters and outlines, an
# incremental update and damaged copies.
for f in groff ps2pdf pango-dejavu; do
  qpdf --object-streams=generate --deterministic-id "$out/$f.pdf" "$out/$f-objstm.pdf" || [ $? -eq 3 ]
done
qpdf --linearize --deterministic-id "$out/groff.pdf" "$out/groff-linear.pdf" || [ $? -eq 3 ]
cat > "$tmp/marks.ps" <<'EOF2'
%!PS
/Helvetica findfont 14 scalefont setfont
[/Title (Outline from pdfmarks) /DOCINFO pdfmark
[/Count 1 /Title (First page) /Page 1 /View [/XYZ null null null] /OUT pdfmark
[/Title (Nested, second page) /Page 2 /OUT pdfmark
[/Title (Third page) /Page 3 /OUT pdfmark
72 700 moveto (Page one) show showpage
72 700 moveto (Page two) show showpage
72 700 moveto (Page three) show showpage
EOF2
ps2pdf "$tmp/marks.ps" "$out/pdfmarks.pdf"
/usr/bin/python3 tools/golden/pdf_variants.py
ls -l "$out"
