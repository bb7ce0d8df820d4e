#!/usr/bin/env bash
# Makes the PDF fixtures of the page-rendering checks (tests/fixtures/pdf/render/)
# from Debian's tools, then tools/golden/pdf_render.py writes their golden tables.
# Needs: groff ghostscript pango1.0-tools fonts-dejavu fonts-cantarell libreoffice
# qpdf poppler-utils.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=tests/fixtures/pdf
out=tests/fixtures/pdf/render
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SOURCE_DATE_EPOCH=1700000000 GS_OPTIONS=-dDeterministic

# Scripts through pango (cairo's output, DejaVu Sans and Cantarell).
printf 'Latin: The quick brown fox jumps over the lazy dog.\nCyrillic: Съешь же ещё этих мягких французских булок.\nGreek: Ξεσκεπάζω την ψυχοφθόρα βδελυγμία.\n' > "$tmp/scripts.txt"
pango-view --no-display --font="DejaVu Sans 11" -o "$out/pango-scripts.pdf" "$tmp/scripts.txt"
printf 'Cantarell: office affluent fjord, naïve café.\nSecond line of Cantarell text.\n' > "$tmp/cantarell.txt"
pango-view --no-display --font="Cantarell 13" -o "$out/pango-cantarell2.pdf" "$tmp/cantarell.txt"

# The office suite with links, in Liberation fonts.
cat > "$tmp/links.html" <<'EOF2'
<html><body>
<h2>Links from the office suite</h2>
<p>The <a href="https://example.org/a?b=1&amp;c=%22q%22">first link</a> goes outside, and this is plain text after it.</p>
<p>Second paragraph with <b>bold</b>, <i>italic</i> and a <a href="mailto:someone@example.org">mail link</a>.</p>
<p>Кириллица и ελληνικά в одном абзаце.</p>
</body></html>
EOF2
(cd "$tmp" && soffice --headless --convert-to pdf links.html > /dev/null 2>&1)
qpdf --deterministic-id "$tmp/links.pdf" "$out/libreoffice-links.pdf" || [ $? -eq 3 ]

# A Type 3 font of PostScript procedures beside Times text.
cat > "$tmp/type3.ps" <<'EOF2'
%!PS
/Boxes 8 dict def
Boxes begin
  /FontType 3 def
  /FontMatrix [0.001 0 0 0.001 0 0] def
  /FontBBox [0 0 750 750] def
  /Encoding 256 array def
  0 1 255 { Encoding exch /.notdef put } for
  Encoding 65 /box put
  Encoding 66 /bar put
  /BuildChar { 1000 0 0 0 750 750 setcachedevice exch begin Encoding exch get
    /box eq { 0 0 750 750 rectfill } { 300 0 150 750 rectfill } ifelse end } def
end
/BoxFont Boxes definefont pop
/Times-Roman findfont 14 scalefont setfont
72 700 moveto (Times text before the boxes) show
/BoxFont findfont 14 scalefont setfont
72 680 moveto (ABAB) show
/Times-Roman findfont 14 scalefont setfont
72 660 moveto (and Times text after them.) show
showpage
EOF2
ps2pdf "$tmp/type3.ps" "$out/ps2pdf-type3.pdf"

# Text inside a form (qpdf's overlay), a page turned by 90 degrees, and object
# streams.
qpdf --deterministic-id "$src/pdfmarks.pdf" --overlay "$src/groff.pdf" --to=1-2 -- "$out/overlay.pdf" || [ $? -eq 3 ]
qpdf --deterministic-id "$src/groff.pdf" --rotate=+90:1 -- "$out/rotated.pdf" || [ $? -eq 3 ]
qpdf --deterministic-id --object-streams=generate "$out/libreoffice-links.pdf" "$out/libreoffice-objstm.pdf" || [ $? -eq 3 ]
ls -l "$out"
