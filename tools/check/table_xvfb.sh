#!/usr/bin/env bash
# A table's header cells sized and dragged with the pointer in a real window
# under Xvfb (tools/check/tabledemo.cpp), driven with xdotool: the right edge of
# the first header cell dragged 60 px to the right widens its column (the table
# gets "col" elements, the first one wider by the drag); that cell dragged onto
# the last header cell moves its column there, its "col" with it; the window is
# closed as its user closes it, and the table is read from the document then.
# Screenshots and the demo's log are kept in $BUILD/table_xvfb.
XVFB_TARGETS="tabledemo wmclose" XVFB_OUT=table_xvfb XVFB_SCREEN=1024x768x24
source "$(dirname "$0")/xvfb_common.sh"

"$BUILD/bin/tabledemo" > "$OUT/demo.log" 2> "$OUT/demo.err" &
pid=$!
wid=$(xdotool search --sync --name "Table demo" | head -1)
for _ in $(seq 50); do grep -q "^cell c " "$OUT/demo.log" && break; sleep 0.2; done
import -window "$wid" "$OUT/start.png"
# cell ID: left top right bottom in the window
box() { grep "^cell $1 " "$OUT/demo.log" | head -1 | cut -d" " -f3-; }
read -r al at ar ab <<< "$(box a)"
read -r bl bt br bb <<< "$(box b)"
read -r cl ct cr cb <<< "$(box c)"
width0=$((ar - al))
y=$(((at + ab) / 2))
# The sizing edge: the pointer within a few pixels of the cell's right edge.
xdotool mousemove --window "$wid" $((ar - 1)) $y
sleep 0.3
xdotool mousedown 1
for dx in 10 20 30 40 50 60; do xdotool mousemove --window "$wid" $((ar - 1 + dx)) $y; sleep 0.05; done
xdotool mouseup 1
sleep 0.5
import -window "$wid" "$OUT/sized.png"
check "the drag on the edge ends a sizing" "$(grep -c "^sized th" "$OUT/demo.log")" "1"
# The header cell dragged by its middle onto the last header cell; after the
# widening the last cell sits 60 px further right.
xdotool mousemove --window "$wid" $(((al + ar) / 2)) $y
sleep 0.3
xdotool mousedown 1
for x in $(seq $(((al + ar) / 2 + 20)) 20 $(((cl + cr) / 2 + 60))); do xdotool mousemove --window "$wid" $x $y; sleep 0.05; done
xdotool mousemove --window "$wid" $(((cl + cr) / 2 + 60)) $y
sleep 0.2
xdotool mouseup 1
sleep 0.5
import -window "$wid" "$OUT/moved.png"
check "the drop on the last header reports a column move" "$(grep -c "^moved" "$OUT/demo.log")" "1"
"$BUILD/bin/wmclose" "$wid"
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
if kill -0 $pid 2>/dev/null; then kill $pid; wait $pid 2>/dev/null; status="still running"; else wait $pid; status="exit $?"; fi
check "the window manager's close ends the demo" "$status" "exit 0"
check "the document's header order" "$(grep "^order " "$OUT/demo.log" | cut -d" " -f2-)" "Beta Gamma Alpha"
check "the rows moved with it" "$(grep "^csv " "$OUT/demo.log" | cut -d" " -f2-)" '"Beta"|"Gamma"|"Alpha"/"2"|"3"|"1"/"5"|"6"|"4"' 
# The widened column's "col" went with it to the end: wider than the cell was by
# the drag (within the cell's padding and border).
read -r c1 c2 c3 <<< "$(grep "^cols " "$OUT/demo.log" | cut -d" " -f2-)"
check "a col element per column" "$( [ -n "$c3" ] && echo yes)" "yes"
grow=$(( ${c3:-0} - width0 ))
check "the moved column is wider by the drag (got $grow px)" "$( [ $grow -ge 50 ] && [ $grow -le 70 ] && echo yes)" "yes"
check "no sanitizer report in the demo's log" "$(grep -cE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$OUT/demo.err")" "0"
finish
