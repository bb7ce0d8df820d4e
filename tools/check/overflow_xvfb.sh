#!/usr/bin/env bash
# Overflow boxes of an HTML panel in a real window under Xvfb
# (tools/check/formsdemo.cpp with a page of its own), driven with xdotool: the
# wheel over an "overflow: auto" box scrolls it by 12 pixels per notch; dragging
# its native bar scrolls it and runs "scroll" for each change; an "auto" box whose
# content fits shows no bar, a "scroll" box always does.
# Screenshots are kept in $BUILD/overflow_xvfb.
# Needs xvfb, xdotool and imagemagick and a build in build/ (or BUILD=dir).
XVFB_TARGETS=formsdemo XVFB_OUT=overflow_xvfb XVFB_SCREEN=1280x800x24
source "$(dirname "$0")/xvfb_common.sh"
lines=$(for i in $(seq 1 60); do printf '<p style="margin:0">line %d of the long box</p>' "$i"; done)
cat > "$OUT/page.html" <<EOF
<body style="font-family:DejaVu Sans;font-size:14px;margin:10px;background:#f4f4ec">
<div id=box style="overflow:auto;width:300px;height:150px;border:1px solid gray;background:white" onscroll=x>$lines</div>
<div id=fits style="overflow:auto;width:300px;height:100px;margin-top:10px;border:1px solid gray" onscroll=x><p>short</p></div>
<div id=always style="overflow:scroll;width:300px;height:60px;margin-top:10px;border:1px solid gray" onscroll=x>one line</div>
</body>
EOF
"$BUILD/bin/formsdemo" "$OUT/page.html" > "$OUT/demo.log" 2> "$OUT/demo.err" &
pid=$!
wid=$(timeout 20 xdotool search --sync --name "Forms demo" | head -1)
sleep 1.5
import -window root "$OUT/start.png"
# "overflow ID v=N h=N vbar X,Y WxH shown|hidden", the last one printed.
state() { grep "^overflow $1 " "$OUT/demo.log" | tail -1; }
voff() { state "$1" | sed 's/.* v=\([0-9-]*\) .*/\1/'; }
bar() { state "$1" | awk '{print $NF}'; }
scrolls() { grep -c "^event $1 scroll" "$OUT/demo.log"; }
check "auto box with more content: bar shown" "$(bar box)" shown
check "auto box whose content fits: no bar" "$(bar fits)" hidden
check "scroll box: bar shown" "$(bar always)" shown
# The wheel over the box: 12 pixels per notch.
xdotool mousemove --window "$wid" 100 60
sleep 0.3
for n in 1 2 3; do
  xdotool click 5
  sleep 0.4
  check "wheel notch $n" "$(voff box)" $((12 * n))
done
xdotool click 4
sleep 0.4
check "wheel back one notch" "$(voff box)" 24
before=$(scrolls box)
# The bar's thumb dragged down by 30 pixels in steps.
read -r bx by bw bh <<<"$(state box | awk '{split($6,p,","); split($7,s,"x"); print p[1], p[2], s[1], s[2]}')"
x=$((bx + bw / 2))
y=$((by + 15))
xdotool mousemove --window "$wid" $x $y mousedown 1
for d in 5 10 15 20 25 30; do
  xdotool mousemove --window "$wid" $x $((y + d))
  sleep 0.1
done
xdotool mouseup 1
sleep 0.5
import -window root "$OUT/dragged.png"
after=$(scrolls box)
v=$(voff box)
check "the bar's drag scrolled the box" "$([ "$v" -gt 24 ] && echo further || echo "v=$v")" further
check "scroll at each change" "$([ $((after - before)) -ge 1 ] && echo yes || echo none)" yes
check "no scroll elsewhere" "$(scrolls fits)$(scrolls always)" 00
echo "bar drag: $((after - before)) scroll events, offset $v"
kill $pid
finish
