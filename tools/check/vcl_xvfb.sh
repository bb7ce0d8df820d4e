#!/usr/bin/env bash
# Real windows of the window layer under Xvfb: the demo window in the font
# explorer's layout (tools/check/vcldemo.cpp) is driven with xdotool and looked at
# with ImageMagick. Needs xvfb, xdotool and imagemagick, and a build in build/ (or
# BUILD=dir). Screenshots are kept in $BUILD/vcl_xvfb/.
# Usage: tools/check/vcl_xvfb.sh
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
for t in xvfb-run xdotool import convert; do
  command -v $t >/dev/null || { echo "needs $t (xvfb, xdotool, imagemagick)" >&2; exit 2; }
done
cmake --build "$BUILD" --target vcldemo >/dev/null || exit 2
OUT="$BUILD/vcl_xvfb"
mkdir -p "$OUT/files"
: > "$OUT/files/FONT.TTF"
: > "$OUT/files/notes.txt"
export VCLDEMO=$(realpath "$BUILD/bin/vcldemo") OUT=$(realpath "$OUT")
exec xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
fails=0
check() { if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got [$2], want [$3]"; fails=$((fails+1)); fi; }
log="$OUT/demo.log"
VCLDEMO_DIR="$OUT/files" "$VCLDEMO" > "$log" 2> "$OUT/demo.err" &
pid=$!
wid=$(xdotool search --sync --name "Typequarry demo" | head -1)
sleep 1
geo=$(xdotool getwindowgeometry "$wid" | tr "\n" " " | tr -s " ")
check "size and centring" "$geo" "Window $wid Position: 227,161 (screen: 0) Geometry: 1146x877 "
import -window root "$OUT/layout.png"
px() { convert "$OUT/layout.png" -format "%[pixel:p{$1,$2}]" info:; }
check "toolbar colour" "$(px 1127 177)" "srgb(200,220,255)"
check "font list colour" "$(px 327 561)" "srgb(255,230,200)"
check "splitter colour" "$(px 453 561)" "srgb(64,64,64)"
check "glyph table colour" "$(px 794 294)" "srgb(255,255,255)"
check "glyph editor colour" "$(px 794 900)" "srgb(245,245,245)"
xdotool windowfocus --sync "$wid"
# Left splitter 40 pixels to the right, the bottom one 100 pixels up.
xdotool mousemove 453 461 mousedown 1 mousemove 463 461 mousemove 483 461 mousemove 493 461 mouseup 1
sleep 0.3
xdotool mousemove 594 557 mousedown 1 mousemove 594 537 mousemove 594 477 mousemove 594 457 mouseup 1
sleep 0.3
check "left splitter" "$(grep layout "$log" | sed -n 1p)" "layout FontList=265 Panel1.Left=267 GlyphView=478 GlyphTable=362"
check "bottom splitter" "$(grep layout "$log" | sed -n 2p)" "layout FontList=265 Panel1.Left=267 GlyphView=578 GlyphTable=262"
# The edit keeps to its bounds (300, 4, 300 x 25 in the toolbar): its frame
# lies inside them, the toolbar shows around it.
check "edit inside its bounds" "$(px 627 163)|$(px 627 192)" "srgb(200,220,255)|srgb(200,220,255)"
# Typing in the edit: one change per key.
xdotool mousemove 627 176 click 1
sleep 0.2
xdotool type --delay 50 abc
sleep 0.3
check "typed changes" "$(grep change "$log" | tr "\n" "|")" "change a|change ab|change abc|"
# Wheel notches and a double click on the glyph table.
xdotool mousemove 794 394 click 5 click 4
sleep 0.3
check "wheel" "$(grep wheel "$log" | tr "\n" "|")" "wheel -120|wheel 120|"
xdotool click --repeat 2 --delay 100 1
sleep 0.3
check "double click" "$(grep "^down" "$log" | tail -2 | tr "\n" "|")" "down 300 200|down 300 200 double|"
# A burst of 1000 pointer moves, each taking the control a frame (16 ms) to
# handle, reaches it merged: a few moves per frame, not 16 seconds of them.
xdotool key M
burst=$(for i in $(seq 1 1000); do echo -n "mousemove $((700 + i % 200)) $((300 + i % 50)) "; done)
xdotool $burst
sleep 1
xdotool key M
moves=$(grep "^moves" "$log" | tail -1 | cut -d" " -f2)
echo "     $moves moves delivered for 1000 sent"
check "moves merged" "$( [ "${moves:-1000}" -lt 100 ] && echo yes)" "yes"
# A raising click handler shows a message; the program goes on.
xdotool mousemove 275 176 click 1
sleep 1
dlg=$(xdotool search --onlyvisible --class vcldemo | grep -v "^$wid$" | head -1)
check "message shown" "$( [ -n "$dlg" ] && echo yes)" "yes"
import -window root "$OUT/message.png"
[ -n "$dlg" ] && xdotool windowfocus --sync "$dlg" key Return
sleep 0.5
xdotool windowfocus --sync "$wid" mousemove 627 176 click 1
xdotool key End
xdotool type d
sleep 0.3
check "goes on after the message" "$(grep change "$log" | tail -1)" "change abcd"
# The file chooser: a typed path and Return come back, Escape cancels.
xdotool mousemove 794 394 click 1 key F2
fc=$(timeout 10 xdotool search --sync --onlyvisible --name "^Open$" | head -1)
check "file chooser shown" "$( [ -n "$fc" ] && echo yes)" "yes"
sleep 1
import -window root "$OUT/chooser.png"
xdotool windowfocus --sync "$fc" key ctrl+l
xdotool type --delay 20 "$OUT/files/FONT.TTF"
xdotool key Return
sleep 1
check "typed path" "$(grep "^open" "$log" | tail -1)" "open $OUT/files/FONT.TTF"
xdotool windowfocus --sync "$wid" mousemove 794 394 click 1 key F2
fc=$(timeout 10 xdotool search --sync --onlyvisible --name "^Open$" | head -1)
sleep 0.5
xdotool windowfocus --sync "$fc" key Escape
sleep 1
check "escape cancels" "$(grep "^open" "$log" | tail -1)" "open cancelled"
# The chooser took the focus from the window and gave it back.
check "activation" "$(grep activated "$log" | tail -2 | tr "\n" "|")" "deactivated|activated|"
# Fifty 20 ms ticks: within 20 ms of their due times on average and each.
t=$(grep timer "$log")
echo "     $t"
check "timer mean" "$(echo "$t" | awk -F"mean=" "{split(\$2,a,\" \"); print (a[1] >= 19 && a[1] <= 21) ? \"ok\" : a[1]}")" "ok"
kill $pid 2>/dev/null
echo "screenshots in $OUT"
[ $fails -eq 0 ]
'
