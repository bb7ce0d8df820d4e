#!/usr/bin/env bash
# Form fields of an HTML panel in a real window under Xvfb
# (tools/check/formsdemo.cpp), driven with xdotool: typing into the toolbar's
# field gives its value with one "change" per key; a password field shows
# bullets, not the letters; a maxlength of 5 caps what is typed; every editor
# lies on its field's content box within a pixel; clicks toggle a check box once
# and paint its mark; radio buttons of one name (a quote in it) are exclusive.
# Screenshots are kept in $BUILD/forms_xvfb.
# Needs xvfb, xdotool and imagemagick and a build in build/ (or BUILD=dir).
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
for t in xvfb-run xdotool import convert; do
  command -v $t >/dev/null || { echo "needs $t (xvfb, xdotool, imagemagick)" >&2; exit 2; }
done
cmake --build "$BUILD" --target formsdemo >/dev/null || exit 2
OUT=$(realpath "$BUILD")/forms_xvfb
mkdir -p "$OUT"
export DEMO=$(realpath "$BUILD/bin/formsdemo") OUT NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
fails=0
check() { if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got [$2], want [$3]"; fails=$((fails+1)); fi; }
$DEMO > "$OUT/demo.log" 2> "$OUT/demo.err" &
pid=$!
wid=$(xdotool search --sync --name "Forms demo" | head -1)
sleep 1.5
import -window root "$OUT/start.png"
# Window pixels of a field: "place ID editor X,Y WxH content X,Y W shown".
place() { grep "^place $1 " "$OUT/demo.log" | tail -1; }
centre() { place $1 | awk "{split(\$4,p,\",\"); split(\$5,s,\"x\"); print int(p[1]+s[1]/2), int(p[2]+s[2]/2)}"; }
events() { grep "^event $1 change" "$OUT/demo.log" | wc -l; }
lastvalue() { grep "^event $1 change" "$OUT/demo.log" | tail -1 | sed "s/.*\[\(.*\)\]$/\1/"; }
# Every editor on its content box (left, top, width within 1 px) and shown.
bad=0
for f in sample pw ph five num date; do
  read -r ex ey ew cx cy cw vis <<<"$(place $f | awk "{split(\$4,p,\",\"); split(\$5,s,\"x\"); split(\$7,c,\",\"); print p[1], p[2], s[1], c[1], c[2], \$8, \$9}")"
  for d in $((ex-cx)) $((ey-cy)) $((ew-cw)); do [ ${d#-} -le 1 ] || bad=$((bad+1)); done
  [ "$vis" = shown ] || bad=$((bad+1))
done
check "editors lie on their content boxes" "$bad" 0
type_into() { read -r x y <<<"$(centre $1)"; xdotool mousemove --window "$wid" $x $y click 1; sleep 0.3; xdotool type --delay 60 "$2"; sleep 0.4; }
type_into sample "Glyph"
check "toolbar field: one change per key" "$(events sample)" 5
check "toolbar field: value" "$(lastvalue sample)" Glyph
type_into pw "secret"
check "password: value" "$(lastvalue pw)" secret
read -r x y <<<"$(centre pw)"
import -window root -crop 150x21+$((x-75))+$((y-10)) "$OUT/password.png"
ink=$(convert "$OUT/password.png" -threshold 50% -format "%[fx:mean]" info:)
check "password: bullets drawn" "$(awk -v m="$ink" "BEGIN{print (m < 0.98) ? \"ink\" : \"blank\"}")" ink
type_into five "1234567"
check "maxlength 5 caps" "$(lastvalue five)" 12345
type_into num "42"
check "number box: value" "$(lastvalue num)" 42
# Check boxes and radios: the page paints them; their places come from the layout.
n=$(grep -c "^checks" "$OUT/demo.log")
read -r x y <<<"$(centre c1)"
xdotool mousemove --window "$wid" $x $y click 1
sleep 0.5
check "a click toggles the box once" "$(grep "^checks" "$OUT/demo.log" | tail -1 | cut -d" " -f2)" c1=1
import -window root -crop 14x14+$((x-7))+$((y-7)) "$OUT/checked.png"
read -r x y <<<"$(centre r2)"
xdotool mousemove --window "$wid" $x $y click 1
sleep 0.5
check "radios exclusive" "$(grep "^checks" "$OUT/demo.log" | tail -1 | cut -d" " -f4-6)" "r1=0 r2=1 r3=0"
check "one change per radio that moved" "$(grep -c "^event r[12] change" "$OUT/demo.log")" 2
# Selects, text area, label, details.
checks() { grep "^checks" "$OUT/demo.log" | tail -1; }
mark() { checks | tr " " "\n" | grep "^$1=" | cut -d= -f2-; }
read -r x y <<<"$(place dd | awk "{split(\$4,p,\",\"); split(\$5,s,\"x\"); print int(p[1]+s[1]/2), int(p[2]+s[2]/2)}")"
xdotool mousemove --window "$wid" $x $y click 1
sleep 0.8
xdotool key Down Down Return
sleep 0.6
check "drop-down: third option picked" "$(lastvalue dd)" v3
check "drop-down: one change" "$(events dd)" 1
check "drop-down: selected follows" "$(mark dd)" "v3,"
for k in 0 2; do
  read -r x y <<<"$(grep "^row ml $k " "$OUT/demo.log" | tail -1 | awk "{split(\$4,p,\",\"); print p[1], p[2]}")"
  xdotool mousemove --window "$wid" $x $y keydown ctrl click 1 keyup ctrl
  sleep 0.4
done
check "multiple list: values joined" "$(lastvalue ml)" "m1,m3"
check "multiple list: both keep selected" "$(mark ml)" "m1,m3,"
read -r x y <<<"$(place ta | awk "{split(\$4,p,\",\"); split(\$5,s,\"x\"); print int(p[1]+s[1]/2), int(p[2]+s[2]/2)}")"
xdotool mousemove --window "$wid" $x $y click 1
sleep 0.3
xdotool type --delay 60 "ab"; xdotool key Return; xdotool type --delay 60 "cd"
sleep 0.4
check "text area: typed lines" "$(lastvalue ta)" "ab||cd||"
read -r x y <<<"$(centre lb)"
xdotool mousemove --window "$wid" $x $y click 1
sleep 0.5
check "label click toggles its box once" "$(mark c3)" 1
check "one change for the labelled box" "$(grep -c "^event c3 change" "$OUT/demo.log")" 1
check "details closed at first" "$(mark dp)" none
read -r x y <<<"$(centre sm)"
xdotool mousemove --window "$wid" $x $y click 1
sleep 0.6
check "details: a click opens" "$(mark dt)" open
check "details: the paragraph has its box" "$(mark dp)" boxed
xdotool mousemove --window "$wid" $x $y click 1
sleep 0.6
check "details: a second click closes" "$(mark dt)" closed
# The control element: a real entry on its content box, typed into, written back.
bad=0
read -r ex ey ew cx cy cw vis <<<"$(place ct | awk "{split(\$4,p,\",\"); split(\$5,s,\"x\"); split(\$7,c,\",\"); print p[1], p[2], s[1], c[1], c[2], \$8, \$9}")"
for d in $((ex-cx)) $((ey-cy)) $((ew-cw)); do [ ${d#-} -le 1 ] || bad=$((bad+1)); done
[ "$vis" = shown ] || bad=$((bad+1))
check "control element: its entry lies on the content box" "$bad" 0
written() { grep "^markup ct " "$OUT/demo.log" | tail -1 | grep -o "text=\"[^\"]*\""; }
check "control element: markup before typing" "$(written)" "text=\"start\""
read -r x y <<<"$(centre ct)"
xdotool mousemove --window "$wid" $x $y click 1
sleep 0.3
xdotool key ctrl+a; xdotool type --delay 60 "hosted"
sleep 0.8
check "control element: typed text written back" "$(written)" "text=\"hosted\""
import -window root "$OUT/end.png"
kill $pid
exit $fails
'
