#!/usr/bin/env bash
# Glyphwick in a real window under Xvfb, driven with xdotool like a user: caption,
# size and centring; fonts (TTF, OTF, a WOFF made by fontTools, a PDF's fonts)
# opened through the toolbar and the GTK file chooser; the glyph table's pictures
# against fontTools (ink exactly where an outline is) and rsvg-convert (the glyph's
# own svg); the kerning box of "A" against fontTools' kern pairs (placed by
# docprobe boxes of the editor's page); an outline point hovered and dragged, the
# font saved through the GTK save dialog and read back by fontTools; Copy as SVG
# read with xclip; sample text typed into the toolbar's field against hb-shape;
# the PDF's font list clicked; a large font's table shown from a prefix of its
# page and answering wheel notches while the rest is laid out, timed beside
# FontForge's GUI opening the same font (the times are printed), its first picture
# equal to the whole table's top; a cut font file refused with a
# message, the window usable after it; the window closed through the window
# manager's close, the program ending with status 0. Screenshots and the saved font
# are kept in $BUILD/glyphwick_xvfb/ (readme.png is the README's picture).
# Needs xvfb, xdotool, xclip, imagemagick, librsvg2-bin, python3-fonttools,
# python3-pil, poppler-utils, libharfbuzz-bin, fontforge (for the large font's
# bounds) and a build in build/
# (or BUILD=dir; a sanitizer build checks the program's log for reports too).
# Usage: tools/check/glyphwick_xvfb.sh
XVFB_TARGETS="glyphwick glyphpage docprobe wmclose" XVFB_OUT=glyphwick_xvfb XVFB_TOOLS="xclip rsvg-convert pdffonts hb-shape"
source "$(dirname "$0")/xvfb_common.sh"
PY=/usr/bin/python3
[ -n "${XVFB_TRACE:-}" ] && set -x
PIX="$PY tools/check/glyphwick_pixels.py"
DEJAVU=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
OTF=/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf
LIBERATION=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
PDF="$PWD/tests/fixtures/pdf/fonts/libreoffice-fonts.pdf"
# docprobe draws a page as the panels do: their font (Tahoma at a 14-pixel cell)
# is the pages' default font, where a page alone gets Times New Roman at 16 px
# (the cells' characters came out in another face).
PANEL_FONT=(--font Tahoma --font-size 14)
rm -rf "$OUT/home" "$OUT"/*.png "$OUT"/saved*.ttf
mkdir -p "$OUT/home"
$PY -c "from fontTools.ttLib import TTFont; f = TTFont('$LIBERATION'); f.flavor = 'woff'; f.save('$OUT/liberation.woff')"

# A fresh home: no recent files in the chooser, no settings of an earlier run.
HOME="$OUT/home" "$BUILD/bin/glyphwick" > "$OUT/run.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --name "Typequarry demo" | head -1)
sleep 1
check "caption" "$(xdotool getwindowname "$wid")" "Vellumary: Typequarry demo"
geo=$(xdotool getwindowgeometry "$wid" | tr "\n" " " | tr -s " ")
check "size and centring" "$geo" "Window $wid Position: 227,161 (screen: 0) Geometry: 1146x877 "
WX=227 WY=161
# The toolbar is as tall as its content (the face that stands in for Tahoma sets
# it): its bottom is the first row of the empty glyph table's white.
TB=$(import -window root -crop 1x120+$((WX + 230))+$WY +repage txt:- | awk -F'[,:]' 'NR > 1 && /#FFFFFF/ { print $2; exit }')
TB=${TB:-33}
# Both silver edges of the "Open file" button lie inside the toolbar.
check "the toolbar holds its buttons whole" \
  "$(import -window root -crop 1x$TB+$((WX + 15))+$WY +repage txt:- | grep -c "#C0C0C0")" "2"
echo "     toolbar height $TB px"
# The panels in screen pixels (the vertical bars of 16 px left out); the editor
# keeps its height at the bottom, the table takes what the toolbar leaves.
TH=$((877 - TB - 482))
TABLE="$((WX + 227)) $((WY + TB)) 903 $TH"
LIST="$((WX + 0)) $((WY + TB)) 209 $((877 - TB))"
EDITOR="$((WX + 227)) $((WY + 399)) 903 478"
shot() { sleep "${2:-0.5}"; import -window root "$OUT/$1.png"; }
# until_px X Y COLOUR [SECONDS]: waits until the screen pixel has the colour (a
# busy program leaves the screen as it was, a closed dialog's pixels included).
until_px() {
  local i
  for i in $(seq $((${4:-90} * 2))); do
    import -window root -crop 1x1+$1+$2 "$OUT/probe.png" 2>/dev/null
    [ "$(px "$OUT/probe.png" 0 0)" = "$3" ] && return 0
    sleep 0.5
  done
  echo "     (waited in vain for $3 at $1,$2)"
  return 1
}
# The glyph table shows cells: the first cell's name band and its neighbour's
# left border.
until_table() {
  until_px $((WX + 230)) $((WY + TB + 7)) "srgb(238,238,238)" && until_px $((WX + 227 + 82)) $((WY + TB + 67)) "srgb(238,238,238)"
}
click() { xdotool mousemove $((WX + $1)) $((WY + $2)) click 1; }
# The toolbar's middle row, where its buttons and field are.
TBY=$((TB / 2))

# chooser TITLE PATH: types PATH into the GTK chooser titled TITLE.
chooser() {
  local d
  d=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
  [ -n "$d" ] || { echo "no \"$1\" dialog"; return 1; }
  xdotool windowfocus --sync "$d"
  sleep 0.5
  xdotool key ctrl+l
  sleep 0.3
  # A save dialog offers the last name, partly selected: replace all of it.
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  sleep 0.5
  # Return again while the chooser stays (a completion popup may take the first).
  for _ in 1 2 3; do
    sleep 0.5
    xdotool key Return
    for _ in $(seq 15); do
      xdotool search --onlyvisible --name "^$1\$" >/dev/null || return 0
      sleep 0.2
    done
  done
  echo "the \"$1\" dialog stays"
  return 1
}
# open_font PATH: the toolbar's "Open file", then the chooser; waits for a paint.
open_font() {
  click 50 $TBY
  chooser Open "$1"
}

# --- A TrueType font -----------------------------------------------------------------
open_font "$DEJAVU"
until_table
shot ttf
ink() { $PIX ink "$OUT/$1.png" $TABLE "$2" | tee -a "$OUT/ink.txt" | sed "s/^0 cells.*/no cells/; s/.*mismatches: //"; }
: > "$OUT/ink.txt"
check "TTF: table ink = fontTools outlines" "$(ink ttf "$DEJAVU")" "none"

# --- The editor: pick "A", hover and drag a point, copy as SVG, save --------------------
# "A" is glyph 36 of DejaVu Sans: row 3, column 3 of 11 in the table.
read -r ax ay < <($PIX cells "$OUT/ttf.png" $TABLE | sed -n 37p)
xdotool mousemove $((ax + 25)) $((ay + 25)) click 1
# The editor's svg: its advance box is white on the page's #f5f5f5.
until_px $((WX + 227 + 451)) $((WY + 399 + 150)) "srgb(255,255,255)"
shot editor 1
$PIX editor "$OUT/editor.png" $EDITOR "$DEJAVU" A > "$OUT/points.txt"
# The kerning box: its pictures placed by docprobe on the editor's own page at the
# panel's client size, each against fontTools' pair drawn with and without its
# kern value (the pairs below the panel's bottom are not in view).
"$BUILD/bin/glyphpage" "$DEJAVU" editor 36 "$OUT/editor-page"
"$BUILD/bin/docprobe" boxes "${PANEL_FONT[@]}" --width 903 --height 478 --select svg --css "$OUT/editor-page.css" \
  "$OUT/editor-page.html" | $PY -c 'import json, sys; json.dump({"elements": json.load(sys.stdin)["elements"][1:]}, sys.stdout)' \
  > "$OUT/kernpairs.json"
$PIX kernpairs "$OUT/editor.png" $((WX + 227)) $((WY + 399)) 478 "$OUT/kernpairs.json" "$DEJAVU" A > "$OUT/kernpairs.txt"
read -r n b shown bad < <(awk 'NR == 1 { n = $2; b = $4 } NR > 1 { shown++; if ($(NF-2) != 0 || $NF <= $(NF-2)) bad++ }
                              END { print n, b, shown + 0, bad + 0 }' "$OUT/kernpairs.txt")
check "kerning box of A: a picture per fontTools pair, those in view at advance + kern" \
  "$b pictures, $bad of $shown in view off" "$n pictures, 0 of $shown in view off"
# The kerning box is placed absolutely and reaches far below the view: the page's
# scroll height takes in its last picture.
read -r sh last < <("$BUILD/bin/docprobe" scroll "${PANEL_FONT[@]}" --width 903 --height 478 --css "$OUT/editor-page.css" \
  "$OUT/editor-page.html" | $PY -c 'import json, math, sys; k = json.load(open(sys.argv[1]))["elements"]
print(json.load(sys.stdin)["height"], math.ceil(max(e["y"] + e["h"] for e in k)))' "$OUT/kernpairs.json")
check "kerning box of A: the last picture within the page's scroll height" \
  "$([ "$sh" -ge "$last" ] && echo reachable || echo "$last below $sh")" "reachable"
scale=$(sed -n "s/^scale //p" "$OUT/points.txt")
# Sample text typed into the toolbar's field: the editor shows it shaped at 40 px as
# hb-shape places the glyphs (kerning included), until a glyph is clicked again.
SAMPLE="AVATAR Type"
click 700 $TBY
sleep 0.3
xdotool type --delay 60 "$SAMPLE"
xdotool mousemove $((WX + 700)) $((WY + 300))
# A slow (sanitizer) build may show the run a little later: a few looks.
for _ in 1 2 3 4 5; do
  shot sample 1
  read -r _ kerned _ unkerned < <($PIX sample "$OUT/sample.png" $((WX + 227 + 50)) $((WY + 399 + 50)) "$DEJAVU" "$SAMPLE")
  [ "$kerned" = 0 ] && break
done
check "sample text = hb-shape's run (and not the unkerned one)" "$kerned $([ "$unkerned" -gt 500 ] && echo differs)" "0 differs"
echo "     pixels apart: kerned $kerned, unkerned $unkerned"
# A glyph clicked in the table takes the editor back.
xdotool mousemove $((ax + 25)) $((ay + 25)) click 1
until_px $((WX + 227 + 451)) $((WY + 399 + 150)) "srgb(255,255,255)" 10
check "a glyph click after the sample text shows the glyph" "$(px "$OUT/probe.png" 0 0)" "srgb(255,255,255)"
# Point 0 (the inner apex) alone within 30 px.
read -r k px0 py0 < <(sed -n 2p "$OUT/points.txt")
xdotool mousemove $((px0 + 1)) "$py0"
sleep 0.2
xdotool mousemove "$px0" "$py0"
sleep 1
shot hover
# The square is a few pixels wide: its middle pixel is yellow, partly covered.
yellow() { px "$OUT/hover.png" "$1" "$2" | tr -d "srgb()" | awk -F, '{ print ($1 > 150 && $2 > 150 && $3 < $1 - 60) ? "yellow" : $0 }'; }
check "hovered point turns yellow" "$(yellow "$px0" "$py0")" "yellow"
# The buttons' hover ("transition: all 0.3s ease" to #eee), sampled on screen from
# the moment the pointer jumps onto them: white, steps in between, then #eee.
hover() {
  $PIX hover "$@" 1000 > "$OUT/hover-$1-$2.txt"
  awk 'NR == 1 { first = $2 } { last = $2; t = $1; n++ }
       END { print first, last, (n > 4 ? "steps" : "jumps"); printf "%d changes, the last at %d ms\n", n - 1, t > "/dev/stderr" }' \
    "$OUT/hover-$1-$2.txt"
}
read -r bx by bh < <("$BUILD/bin/docprobe" boxes "${PANEL_FONT[@]}" --width 903 --height 478 --select .copysvg --css "$OUT/editor-page.css" \
  "$OUT/editor-page.html" | sed -n 's/.*"x": \([0-9.]*\), "y": \([0-9.]*\), "w": [0-9.]*, "h": \([0-9.]*\).*/\1 \2 \3/p' | cut -d. -f1)
ey=$((WY + 399 + by + bh / 2))
check "the editor's button eases to its hover colour" "$(hover $((WX + 227 + bx + 4)) $ey $((WX + 227 + bx + 40)) $ey)" \
  "255,255,255 238,238,238 steps"
check "the toolbar's button eases to its hover colour" "$(hover $((WX + 15)) $((WY + TBY)) $((WX + 50)) $((WY + TBY)))" \
  "255,255,255 238,238,238 steps"
# Copy as SVG: the button at the editor's top left.
click 305 439
sleep 1
targets=$(xclip -selection clipboard -t TARGETS -o | grep -cxE "text/html|UTF8_STRING|HTML Format")
check "clipboard targets" "$targets" "3"
xclip -selection clipboard -t text/html -o > "$OUT/copied.svg"
# The glyph's picture by fontTools, framed as the program frames it (units per em
# wide, ascender - descender high, y down from the ascender).
$PY - "$DEJAVU" A "$OUT/fonttools.svg" <<'EOF'
import sys
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1]); gs = f.getGlyphSet(); hh = f["hhea"]
pen = SVGPathPen(gs)
gs[sys.argv[2]].draw(TransformPen(pen, (1, 0, 0, -1, 0, hh.ascent)))
open(sys.argv[3], "w").write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d"><path d="%s"/></svg>'
                             % (f["head"].unitsPerEm, hh.ascent - hh.descent, pen.getCommands()))
EOF
sed 's/viewbox=/viewBox=/; s/<svg /<svg xmlns="http:\/\/www.w3.org\/2000\/svg" /' "$OUT/copied.svg" > "$OUT/copied-ns.svg"
rsvg-convert -w 200 -h 233 --keep-aspect-ratio -b white "$OUT/copied-ns.svg" -o "$OUT/copied.png"
rsvg-convert -w 200 -h 233 --keep-aspect-ratio -b white "$OUT/fonttools.svg" -o "$OUT/fonttools.png"
check "copied SVG draws as fontTools' A" "$($PIX diff "$OUT/copied.png" "$OUT/fonttools.png")" "0"
# The table's cells against rsvg-convert of the same glyph's svg at 50 x 50.
sed 's/<svg /<svg width="50" height="50" /' "$OUT/copied-ns.svg" > "$OUT/cell.svg"
rsvg-convert -b white "$OUT/cell.svg" -o "$OUT/cell-rsvg.png"
$PIX crop "$OUT/ttf.png" $TABLE 36 "$OUT/cell-ours.png"
d=$($PIX diff "$OUT/cell-ours.png" "$OUT/cell-rsvg.png")
check "table cell of A = rsvg-convert (edges aside: at most 50 of 2500 pixels apart)" "$([ "$d" -le 50 ] && echo yes || echo "no: $d")" "yes"
# Drag point 0 by (37, -23) px.
xdotool mousemove "$px0" "$py0" mousedown 1
for i in $(seq 1 10); do
  xdotool mousemove $((px0 + 37 * i / 10)) $((py0 - 23 * i / 10))
  sleep 0.03
done
xdotool mouseup 1
shot dragged 1.5
$PIX editor "$OUT/dragged.png" $EDITOR "$DEJAVU" A > /dev/null
# The outline's point square is now drawn at the drop.
# A point's square (cyan, blue edge; a few pixels wide) at the drop.
blue() { px "$OUT/dragged.png" "$1" "$2" | tr -d "srgb()" | awk -F, '{ print ($1 < 80 && $3 > 200) ? "square" : $0 }'; }
check "point drawn at the drop" "$(blue $((px0 + 37)) $((py0 - 23)))" "square"
# Save as TTF through the GTK save dialog.
click 146 $TBY
chooser "Save As" "$OUT/saved.ttf" || chooser Save "$OUT/saved.ttf"
sleep 1
dx=$($PY -c "print(round(37 / $scale))")
dy=$($PY -c "print(round(23 / $scale))")
moved=""
for ex in 0 -1 1; do
  for ey in 0 -1 1; do
    r=$($PIX moved "$DEJAVU" "$OUT/saved.ttf" A 0 $((dx + ex)) $((dy + ey)) 2>&1)
    [ "$r" = "as expected" ] && moved="point 0 of A moved by ($((dx + ex)), $((dy + ey))), nothing else"
  done
done
check "saved font: only the dragged point moved (~($dx, $dy) units)" "${moved:0:22}" "point 0 of A moved by "
echo "     $moved"; echo "     table cell of A: $d pixels apart from rsvg-convert"

# --- A CFF OpenType font and a WOFF ----------------------------------------------------
open_font "$OTF"
until_table
shot otf 2
check "OTF: table ink = fontTools outlines" "$(ink otf "$OTF")" "none"
open_font "$OUT/liberation.woff"
until_table
shot woff 2
check "WOFF: table ink = fontTools outlines" "$(ink woff "$OUT/liberation.woff")" "none"

# --- The fonts of a PDF ------------------------------------------------------------------
# blocks SHOT: the middle row of each font block in the list (window coordinates):
# each block is framed by two silver border rows.
blocks() {
  convert "$1" -crop 1x$((877 - TB))+$((WX + 190))+$((WY + TB)) +repage txt:- | awk -F'[,:]' '/#C0C0C0/ { print $2 }' |
    awk -v top=$TB 'NR % 2 == 1 { a = $1 } NR % 2 == 0 { print top + int((a + $1) / 2) }'
}
# pdf_fonts PDF: opens the PDF and clicks each font block in turn: one block per
# embedded font (Type 3 aside), the clicked block alone selected (#eef once the
# pointer is away), its glyph table with fontTools' glyph count of the program
# (when the table holds it all: 44 cells).
pdf_fonts() {
  local pdf=$1 name i y prev="" want cells got
  name=$(basename "$pdf" .pdf)
  open_font "$pdf"
  until_px $((WX + 20)) $((WY + TB + 7)) "srgb(255,255,255)"
  shot "$name" 2
  want=$(pdffonts "$pdf" | tail -n +3 | awk '$(NF-4) == "yes" && !($2 == "Type" && $3 == "3")' | wc -l)
  mapfile -t ys < <(blocks "$OUT/$name.png")
  check "$name: one block per embedded font ($want)" "${#ys[@]}" "$want"
  mapfile -t golden < <(grep "^font " "tests/pdf/golden/fonts/$name.txt")
  for i in "${!ys[@]}"; do
    y=${ys[$i]}
    click 100 "$y"
    xdotool mousemove $((WX + 600)) $((WY + 600))
    until_px $((WX + 190)) $((WY + y)) "srgb(238,238,255)" 10
    shot "$name-$i" 1
    read -r _ obj _ count <<< "${golden[$i]}"
    got="$(px "$OUT/$name-$i.png" $((WX + 190)) $((WY + y)))"
    [ -n "$prev" ] && got="$got, $(px "$OUT/$name-$i.png" $((WX + 190)) $((WY + prev)))"
    check "$name: font $obj clicked is the one selected" "$got" \
      "srgb(238,238,255)$([ -n "$prev" ] && echo ", srgb(255,255,255)")"
    cells=$($PIX count "$OUT/$name-$i.png" $TABLE)
    if [ "$count" -le 44 ]; then
      check "$name: font $obj shows fontTools' $count glyphs" "$cells" "$count"
    else
      check "$name: font $obj fills the table ($count glyphs)" "$([ "$cells" -ge 33 ] && echo filled || echo "$cells cells")" "filled"
    fi
    prev=$y
  done
}
pdf_fonts "$PWD/tests/fixtures/pdf/fonts/groff-urw.pdf"
pdf_fonts "$PDF"
# A font of the PDF (the last of the office suite's, selected last) with sample
# text, saved as TTF: fontTools opens it with the program's glyphs.
click 700 $TBY
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 60 "Typeset"
xdotool mousemove $((WX + 700)) $((WY + 300))
shot pdf-sample 1
click 146 $TBY
chooser "Save As" "$OUT/saved-pdf.ttf" || chooser Save "$OUT/saved-pdf.ttf"
sleep 1
read -r _ _ _ count <<< "$(grep "^font " tests/pdf/golden/fonts/libreoffice-fonts.txt | tail -1)"
check "a PDF's font saved as TTF: fontTools reads its $count glyphs" \
  "$($PY -c "from fontTools.ttLib import TTFont; print(TTFont('$OUT/saved-pdf.ttf')['maxp'].numGlyphs)" 2>&1 | tail -1)" "$count"

# --- A large font: the window answers while the table is laid out ---------------------
# DroidSansFallbackFull (about 49,000 glyphs, a 32 MB page) takes seconds to lay
# out whole; the table shows its first rows at once as a live page and lays out
# the rest between events. FontForge's GUI opens the same font first, in this
# run: the ms from its start to its glyph grid drawn set the bounds. From the
# Return that chooses the font: the table's first picture; wheel notches over
# it one at a time (down and up in turn), each timed from the press to the
# repaint, while the rest is laid out and after (the scroll bar's thumb
# shrinking, or no longer moving with the notches, marks the whole table in
# place). The first picture equals the whole
# table's top (taken at the end, the pointer away), which equals docprobe png of
# the page (made in one piece) at the panel's size and in its font.
# The same for unifont.otf (fonts-unifont, about 57,000 glyphs with CFF outlines,
# converted as their pictures are drawn). The kernel's record of the peak is
# reset before each font is chosen, but what the program still holds of the
# earlier font counts in the later one's figure.
large_font() {
  local FONT=$1 TAG=$2
  TABLE_CROP=903x$TH+$((WX + 227))+$((WY + TB))
  table_shot() { import -window root -crop "$TABLE_CROP" +repage "$OUT/$1.png"; }
  mkdir -p "$OUT/home-ff"
  t0=$(date +%s.%N)
  HOME="$OUT/home-ff" fontforge -nosplash "$FONT" > "$OUT/fontforge.log" 2>&1 &
  ffpid=$!
  read -r ff ffwid < <($PIX fontforge "$t0" "$(basename "$FONT")" 120)
  echo "     FontForge's glyph grid drawn ${ff} ms after its start"
  [ -n "$ffwid" ] && "$BUILD/bin/wmclose" "$ffwid"
  for _ in $(seq 100); do kill -0 $ffpid 2>/dev/null || break; sleep 0.2; done
  kill -0 $ffpid 2>/dev/null && { echo "     (FontForge stayed open: ended)"; kill $ffpid; }
  wait $ffpid 2>/dev/null
  rm -f "$OUT/t0" "$OUT"/$TAG-*.png
  $PIX largetable $((WX + 227)) $((WY + TB)) 903 $TH $((WX + 227 + 903 + 8)) "$OUT/t0" "$OUT/$TAG-first.png" 60 \
    > "$OUT/$TAG-times.txt" &
  sampler=$!
  # The peak so far (an earlier large font) does not count for this one.
  echo 5 > /proc/$pid/clear_refs 2>/dev/null
  click 50 $TBY
  d=$(timeout 10 xdotool search --sync --onlyvisible --name "^Open\$" | head -1)
  xdotool windowfocus --sync "$d"
  sleep 0.5
  xdotool key ctrl+l
  sleep 0.3
  xdotool type --delay 20 "$FONT"
  sleep 1
  # The pointer where the table's cells will be (off the sampled column), the
  # keyboard still in the chooser; the font is chosen by the Return that closes
  # it (a completion popup may take the first).
  xdotool mousemove $((WX + 227 + 5 * 82 + 40)) $((WY + TB + 120))
  for _ in 1 2 3; do
    t0=$(date +%s.%N)
    echo "$t0" > "$OUT/t0"
    xdotool key Return
    sleep 1.5
    xdotool search --onlyvisible --name "^Open\$" > /dev/null || break
  done
  wait $sampler
  # Epoch seconds to ms after the font was chosen.
  since() { awk -v t="$1" -v t0="$t0" 'BEGIN { if (t ~ /^[0-9.]+$/) printf "%.0f", (t - t0) * 1000 }'; }
  first=$(since "$(awk '$1 == "first" { print $2 }' "$OUT/$TAG-times.txt")")
  whole=$(since "$(awk '$1 == "whole" { print $2 }' "$OUT/$TAG-times.txt")")
  answered=$(since "$(awk '$1 == "notch" && $3 != "never" { printf "%.3f", $2 + $3 / 1000; exit }' "$OUT/$TAG-times.txt")")
  med() { awk -v s="$1" '$1 == "notch" && $4 == s && $3 != "never" { print $3 }' "$OUT/$TAG-times.txt" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR) printf "%.1f ms of %d notches", v[int((NR + 1) / 2)], NR; else print "no notch" }'; }
  echo "     $TAG, ms after it is chosen: first picture ${first:-never}, a wheel notch answered ${answered:-never}, whole table ${whole:-never}"
  echo "     wheel notch to repaint, median: while laid out $(med building), after $(med whole)"
  hwm=$(awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' /proc/$pid/status)
  echo "     the program's peak resident memory with $TAG open: $hwm MB"
  check "$TAG: peak resident memory at most 400 MB" "$([ "${hwm:-999}" -le 400 ] && echo yes || echo "no: $hwm MB")" "yes"
  # GDK's OpenGL is off (nothing draws with it): no GL driver, whose software
  # one with its compiler would hold some 50 MB of that.
  check "no GL driver in the program" "$(grep -c -E '_dri\.so|libLLVM' /proc/$pid/maps)" "0"
  ratio() { awk -v a="$1" -v b="$ff" 'BEGIN { if (a !~ /^[0-9.]+$/ || b !~ /^[0-9.]+$/ || b == 0) print "none"; else printf "%.2f", a / b }'; }
  echo "     beside FontForge's grid: first picture $(ratio "$first") x, answered $(ratio "$answered") x"
  check "$TAG: the first picture within 0.2 x FontForge's grid time" \
    "$(awk -v r="$(ratio "$first")" 'BEGIN { print (r != "none" && r <= 0.2) ? "yes" : "no: " r }')" "yes"
  check "$TAG: a wheel notch answered within 0.33 x FontForge's grid time" \
    "$(awk -v r="$(ratio "$answered")" 'BEGIN { print (r != "none" && r <= 0.33) ? "yes" : "no: " r }')" "yes"
  check "$TAG: wheel notches answered while the table is laid out, the median under 20 ms" \
    "$(med building | awk '$1 != "no" && $1 < 20 { print "yes"; next } { print "no: " $0 }')" "yes"
  # Back at the top, the pointer away: the whole table.
  for _ in 1 2 3; do xdotool click 4; sleep 0.2; done
  xdotool mousemove $((WX + 100)) $((WY + 500))
  sleep 1
  table_shot $TAG-whole
  # The cell under the pointer may be hovered in the first picture: left out.
  unhover() { convert "$1" -fill white -draw "rectangle 410,82 492,164" "$2"; }
  check "$TAG: the first picture = the whole table's top (the hovered cell aside)" \
    "$([ -f "$OUT/$TAG-first.png" ] && unhover "$OUT/$TAG-first.png" "$OUT/$TAG-first-u.png" &&
       unhover "$OUT/$TAG-whole.png" "$OUT/$TAG-whole-u.png" &&
       compare -metric AE "$OUT/$TAG-first-u.png" "$OUT/$TAG-whole-u.png" null: 2>&1)" "0"
  check "$TAG: the first picture shows ink in the first row" \
    "$([ -f "$OUT/$TAG-first.png" ] && convert "$OUT/$TAG-first.png" -crop 903x82+0+0 -threshold 40% -format "%[fx:minima.r]" info:)" "0"
  "$BUILD/bin/glyphpage" "$FONT" table "$OUT/$TAG-page"
  "$BUILD/bin/docprobe" png "${PANEL_FONT[@]}" --width 903 --height $TH --css "$OUT/$TAG-page.css" "$OUT/$TAG-page.html" \
    "$OUT/$TAG-docprobe.png" > /dev/null
  check "$TAG: the whole table = docprobe png of its page (pixels apart)" \
    "$(compare -metric AE "$OUT/$TAG-whole.png" "$OUT/$TAG-docprobe.png" null: 2>&1)" "0"
}
DROID=/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
UNIFONT=/usr/share/fonts/opentype/unifont/unifont.otf
if command -v fontforge > /dev/null; then
  [ -f "$DROID" ] && large_font "$DROID" droid
  [ -f "$UNIFONT" ] && large_font "$UNIFONT" unifont
fi

# --- A cut font file: a message names the missing table; the window goes on --------------
head -c 5000 /usr/share/fonts/truetype/freefont/FreeSerifBold.ttf > "$OUT/cut.ttf"
click 50 $TBY
chooser Open "$OUT/cut.ttf"
msg=""
for _ in $(seq 20); do
  msg=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1)
  [ -n "$msg" ] && break
  sleep 0.5
done
shot cut-font 1
check "a cut font file shows a message" "$([ -n "$msg" ] && echo shown)" "shown"
[ -n "$msg" ] && { xdotool windowfocus --sync "$msg"; xdotool key Return; }
sleep 1
check "after the message the table is empty" "$(px "$OUT/cut-font.png" $((WX + 230)) $((WY + TB + 7)))" "srgb(255,255,255)"

# --- The README's picture: DejaVu Sans open with "A" in the editor ---------------------
open_font "$DEJAVU"
until_table
read -r ax ay < <($PIX cells "$OUT/ttf.png" $TABLE | sed -n 37p)
xdotool mousemove $((ax + 25)) $((ay + 25)) click 1
xdotool mousemove $((WX + 700)) $((WY + 300))
until_px $((WX + 227 + 451)) $((WY + 399 + 150)) "srgb(255,255,255)"
sleep 1
import -window "$wid" "$OUT/readme.png"
# Closed as a user closes it: the window manager's close (WM_DELETE_WINDOW).
"$BUILD/bin/wmclose" "$wid"
for _ in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
if kill -0 $pid 2>/dev/null; then kill $pid; wait $pid 2>/dev/null; status="still running"; else wait $pid; status="exit $?"; fi
check "the window manager's close ends the program with status 0" "$status" "exit 0"
check "no assertion in the program's log" "$(grep -c "Assertion" "$OUT/run.log")" "0"
# With BUILD=build-asan the program runs under AddressSanitizer and UBSan.
check "no sanitizer report in the program's log" "$(grep -cE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$OUT/run.log")" "0"
finish
