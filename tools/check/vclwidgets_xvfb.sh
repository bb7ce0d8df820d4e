#!/usr/bin/env bash
# The number box, date picker, hints, image and find/replace dialogs as real GTK
# widgets under Xvfb (tools/check/vclwidgets_demo.cpp), driven with xdotool and
# looked at with ImageMagick. Needs xvfb, xdotool and imagemagick, and a build in
# build/ (or BUILD=dir). Screenshots are kept in $BUILD/vclwidgets_xvfb/.
# Usage: tools/check/vclwidgets_xvfb.sh
XVFB_TARGETS=vclwidgets_demo XVFB_OUT=vclwidgets_xvfb
source "$(dirname "$0")/xvfb_common.sh"
DEMO="$BUILD/bin/vclwidgets_demo"
log="$OUT/demo.log"
"$DEMO" > "$log" 2> "$OUT/demo.err" &
pid=$!
wid=$(xdotool search --sync --name "Widgets demo" | head -1)
sleep 1
xdotool windowfocus --sync "$wid"
import -window root "$OUT/start.png"
# The stretched image: red left half, blue right half.
check "image left half" "$(px "$OUT/start.png" 820 600)" "srgb(255,0,0)"
check "image right half" "$(px "$OUT/start.png" 880 600)" "srgb(0,0,255)"
# The number box takes digits only; Up steps and the maximum (100) holds.
xdotool mousemove 595 432 click 1 key ctrl+a BackSpace
xdotool type --delay 60 "1a2.b5"
sleep 0.3
xdotool key Up
sleep 0.3
check "number typed" "$(grep "^text" "$log" | tail -4 | tr "\n" "|")" "text 1|text 12|text 125|text 100|"
check "number values" "$(grep "^value" "$log" | tail -2 | tr "\n" "|")" "value 125|value 100|"
# The date picker: typed text and Return.
want=$(grep "^dateformat" "$log" | cut -d" " -f2-)
xdotool mousemove 590 512 click 1 key ctrl+a
xdotool type --delay 30 "$want"
xdotool key Return
sleep 0.3
check "date typed" "$(grep "^date " "$log" | tail -1)" "date $want"
xdotool key ctrl+a
xdotool type --delay 30 "no date"
xdotool key Return
sleep 0.3
check "bad date ignored" "$(grep -c "^date " "$log")" "1"
# The calendar button shows the calendar at the shown month; a double click on
# the 31st picks it.
xdotool mousemove 695 512 click 1
sleep 0.7
import -window root "$OUT/calendar.png"
xdotool mousemove 647 685 click --repeat 2 --delay 80 1
sleep 0.5
check "day picked" "$(grep "^date " "$log" | tail -1 | grep -c 31)" "1"
# The hint: the status text on entering, the hint window after a rest.
xdotool mousemove 880 460
sleep 0.2
xdotool mousemove 900 470
sleep 2
import -window root "$OUT/hint.png"
check "status text" "$(grep "^status" "$log" | tail -1)" "status Status text"
check "hint asked" "$(grep "^hint" "$log" | tail -1 | cut -d" " -f1-3)" "hint Panel hint"
tip=$(xdotool search --onlyvisible --name "" 2>/dev/null | grep -v "^$wid$" | wc -l)
echo "     $tip other visible windows while the hint shows"
# The find dialog: Return presses Find Next; Alt+C toggles Match case.
xdotool mousemove 620 650 click 1 key F3
fd=$(timeout 10 xdotool search --sync --onlyvisible --name "^Find$" | head -1)
check "find dialog shown" "$( [ -n "$fd" ] && echo yes)" "yes"
sleep 0.5
import -window root "$OUT/find.png"
xdotool windowfocus --sync "$fd"
xdotool type --delay 30 needle
xdotool key Return
sleep 0.3
xdotool key alt+c Return
sleep 0.3
check "find next" "$(grep "^find" "$log" | tr "\n" "|")" "find needle next down|find needle next down case|"
xdotool key Escape
sleep 0.3
check "find closed" "$(grep "^find closed" "$log")" "find closed"
# The replace dialog: Replace and Replace All.
xdotool windowfocus --sync "$wid" mousemove 620 650 click 1 key F4
rd=$(timeout 10 xdotool search --sync --onlyvisible --name "^Replace$" | head -1)
check "replace dialog shown" "$( [ -n "$rd" ] && echo yes)" "yes"
sleep 0.5
xdotool windowfocus --sync "$rd"
xdotool type --delay 30 old
xdotool key alt+p
xdotool type --delay 30 new
xdotool key alt+r
sleep 0.3
xdotool key alt+a
sleep 0.3
import -window root "$OUT/replace.png"
check "replace" "$(grep "^replace" "$log" | tr "\n" "|")" "replace old>new down replace|replace old>new down all|"
kill $pid 2>/dev/null
finish
