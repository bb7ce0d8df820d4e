#!/usr/bin/env bash
# The HTML panel in a real window under Xvfb (tools/check/paneldemo.cpp), driven
# with xdotool: clicks on a nested element reach OnElementClick innermost first
# and a right click only OnElementClickEx; wheel turns scroll; Ctrl+wheel and the
# Ctrl+numpad keys zoom within their bounds; a "floathint" element opens the hint
# window; text selected by a drag is copied by Ctrl+C, a double click selects a
# word and a triple click its paragraph; the scroll keys follow the
# key table; an in-page "#id" link puts its target 10 px below the top; a right
# click opens a GTK menu with the markup's "popup-menu" items after the menu's own,
# and choosing one runs its onclick on the element under the pointer. Without a
# page argument the demo's own page is shown (the checks expect it). Then, when
# debian-reference is installed, the panel's pixels on one of its chapters equal
# docprobe png of the page at the same size and scroll offsets, and replacing all
# "a" by "ba" through the panel's replace dialog ends with each text of the body
# as python's str.replace makes it. Each window is closed as a user closes it and
# the demo ends with status 0.
# Needs xvfb, xdotool, xclip and imagemagick and a build in build/ (or BUILD=dir).
# Usage: tools/check/panel_xvfb.sh [page.html]
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
for t in xvfb-run xdotool import xclip; do
  command -v $t >/dev/null || { echo "needs $t (xvfb, xdotool, imagemagick, xclip)" >&2; exit 2; }
done
cmake --build "$BUILD" --target paneldemo docprobe wmclose >/dev/null || exit 2
OUT=$(realpath "$BUILD")/panel_xvfb
mkdir -p "$OUT"
export DEMO=$(realpath "$BUILD/bin/paneldemo") DOCPROBE=$(realpath "$BUILD/bin/docprobe") OUT PAGE="${1:-}" NO_AT_BRIDGE=1
export WMCLOSE=$(realpath "$BUILD/bin/wmclose")
exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
fails=0
check() { if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got [$2], want [$3]"; fails=$((fails+1)); fi; }
# Closes the window as a user does (the window manager'"'"'s close, WM_DELETE_WINDOW);
# closed tells what the program then did: "exit N", or "still running" (then it is
# killed). Not in a subshell: the program must be this shell'"'"'s child to wait for it.
close_window() {
  $WMCLOSE "$1"
  for _ in $(seq 50); do kill -0 $2 2>/dev/null || break; sleep 0.1; done
  if kill -0 $2 2>/dev/null; then kill $2; wait $2 2>/dev/null; closed="still running"; else wait $2; closed="exit $?"; fi
}
$DEMO $PAGE > "$OUT/demo.log" 2> "$OUT/demo.err" &
pid=$!
wid=$(xdotool search --sync --name "Panel demo" | head -1)
sleep 1
import -window root "$OUT/start.png"
# A "floathint" element hovered: the hint window opens with its panel filling it
# (the hint page background reaches the right part of the form), and closes once the
# pointer is far away.
xdotool mousemove --window "$wid" 140 45; sleep 0.1; xdotool mousemove --window "$wid" 142 46
sleep 0.8
check "floathint hover opens the hint window" "$(xdotool search --onlyvisible --pid $pid | wc -l)" 2
hw=$(xdotool search --onlyvisible --pid $pid | grep -v "^$wid\$" | head -1)
import -window root "$OUT/hint.png"
eval "$(xdotool getwindowgeometry --shell "$hw")"
check "the hint panel fills its window" "$(convert "$OUT/hint.png" -format "%[pixel:p{$((X + WIDTH - 40)),$((Y + 40))}]" info:)" "srgb(255,224,160)"
xdotool mousemove --window "$wid" 700 300
sleep 1.2
check "the hint window closes once the pointer is away" "$(xdotool search --onlyvisible --pid $pid | wc -l)" 1
last() { sleep 0.4; grep "^scale" "$OUT/demo.log" | tail -1 | cut -d" " -f2; }
offset() { sleep 0.4; grep "^scale" "$OUT/demo.log" | tail -1 | cut -d" " -f4; }
# Text dragged over with the left button and copied with Ctrl+C reaches the clipboard.
xdotool windowfocus --sync "$wid"
xdotool mousemove --window "$wid" 10 123 mousedown 1 mousemove --window "$wid" 80 123 mousemove --window "$wid" 136 123 mouseup 1
sleep 0.3
xdotool key ctrl+c
sleep 0.3
check "ctrl+c copies the selected text" "$(xclip -selection clipboard -o)" "Nested element"
check "ctrl+c copies the selected html" "$(xclip -selection clipboard -t text/html -o | grep -o "<p id=\"inner\">.*</p>")" "<p id=\"inner\">Nested <b>element</b></p>"
# A double click selects the word, a third click soon after the paragraph.
xdotool mousemove --window "$wid" 30 123 click --repeat 2 --delay 60 1
sleep 0.3
xdotool key ctrl+c
sleep 0.3
check "a double click selects the word" "$(xclip -selection clipboard -o)" "Nested"
xdotool mousemove --window "$wid" 30 123 click --repeat 3 --delay 60 1
sleep 0.3
xdotool key ctrl+c
sleep 0.3
check "a triple click selects the paragraph" "$(xclip -selection clipboard -o)" "Nested element"
n0=$(wc -l < "$OUT/demo.log")
xdotool mousemove --window "$wid" 400 140 click 1
sleep 0.4
check "left click, innermost first" "$(tail -n +$((n0+1)) "$OUT/demo.log" | grep "^click " | tr "\n" ",")" "click div,click body,click html,"
n=$(wc -l < "$OUT/demo.log")
xdotool click 3
sleep 0.4
check "right click only OnElementClickEx" "$(tail -n +$((n+1)) "$OUT/demo.log" | grep -v "^scale" | tr "\n" ",")" "clickex div right,clickex body right,clickex html right,"
xdotool key Escape
xdotool mousemove --window "$wid" 400 200 click 5 click 5 click 5
sleep 0.6
off=$(grep "^scale" "$OUT/demo.log" | tail -1 | cut -d" " -f4)
check "three wheel turns scroll" "$([ "${off:-0}" -gt 0 ] && echo scrolled)" scrolled
xdotool mousemove --window "$wid" 300 200
for i in $(seq 1 60); do xdotool keydown ctrl click 5 keyup ctrl; done
check "ctrl+wheel out stops at 20" "$(last)" 20
xdotool windowfocus --sync "$wid"
xdotool mousedown 1 mouseup 1
for i in 1 2 3; do xdotool key ctrl+KP_Subtract; done
check "ctrl+numpad minus stops at 10" "$(last)" 10
xdotool key ctrl+0
check "ctrl+0 gives 100" "$(last)" 100
for i in $(seq 1 95); do xdotool key ctrl+KP_Add; done
check "ctrl+numpad plus stops at 1000" "$(last)" 1000
# The key table at 100 %: H the height the panel scrolls over, C its client height,
# PH the panel height (a page).
xdotool key ctrl+0
read -r H C PH <<<"$(grep "^size" "$OUT/demo.log" | head -1 | cut -d" " -f2,4,6)"
end=$((H - C))
got=""; want=""
for step in "ctrl+Home 0" "Next $PH" "Next $((2 * PH))" "Prior $PH" "ctrl+End $end" "Next $end" "Prior $((end - PH))" \
            "ctrl+Home 0" "Down 16" "Down 32" "Up 16" "End 16" "Home 16" "ctrl+Home 0"; do
  set -- $step
  xdotool key $1
  got="$got $1=$(offset)"; want="$want $1=$2"
done
check "scroll keys (document $H, client $C, page $PH)" "$got" "$want"
# An in-page link: its target lands 10 px below the top, on screen too.
go=$(grep "^top go " "$OUT/demo.log" | cut -d" " -f3); far=$(grep "^top far " "$OUT/demo.log" | cut -d" " -f3)
xdotool mousemove --window "$wid" 20 "$(awk -v g="$go" "BEGIN { printf \"%.0f\", g + 8 }")" click 1
check "\"#far\" link scrolls its target 10 px below the top" "$(offset)" "$(awk -v f="$far" "BEGIN { printf \"%.0f\", f - 10 }")"
import -window root "$OUT/link.png"
check "the top of the target on screen is row 10" "$(convert "$OUT/link.png" -format "%[pixel:p{400,9}] %[pixel:p{400,10}]" info:)" "srgb(200,220,255) srgb(255,192,192)"
# Popup menus: a right click on the nested paragraph opens the menu with the
# item of the markup (its ancestor has the "popup-menu"); choosing it (Down Down: the
# own item, then past the separator) colours that paragraph. On the heading, whose
# ancestors hold no "popup-menu", the own item of the menu alone fires.
xdotool key ctrl+Home
sleep 0.4
inner=$(grep "^top inner " "$OUT/demo.log" | cut -d" " -f3 | cut -d. -f1)
xdotool mousemove --window "$wid" 30 $((inner + 10)) click 3
sleep 0.6
check "a right click opens the menu" "$([ "$(xdotool search --onlyvisible --pid $pid | wc -l)" -gt 1 ] && echo open)" open
import -window root "$OUT/menu.png"
xdotool key Down Down Return
sleep 0.6
import -window root "$OUT/menu-chosen.png"
check "the markup item ran its onclick on the element under the pointer" \
  "$(convert "$OUT/menu-chosen.png" -format "%[pixel:p{400,$((inner + 10))}]" info:)" "srgb(0,192,0)"
check "the menu closed" "$(xdotool search --onlyvisible --pid $pid | wc -l)" 1
xdotool mousemove --window "$wid" 300 30 click 3
sleep 0.6
import -window root "$OUT/menu-own.png"
xdotool key Down Return
sleep 0.4
check "the own item fires" "$(tail -1 "$OUT/demo.log")" "menu demo item"
import -window root "$OUT/end.png"
close_window "$wid" $pid
check "the window'"'"'s close ends the demo with status 0" "$closed" "exit 0"
# The panel against docprobe png: the same chapter, 903 x 362 (the bar aside), at
# the top, after two pages down and after two wheel turns. Text without a colour of
# its own takes the theme text colour in the panel; docprobe gets it as the root
# colour.
CHAPTER=/usr/share/debian-reference/ch07.en.html
if [ -f $CHAPTER ]; then
  $DEMO $CHAPTER > "$OUT/chapter.log" 2>&1 &
  pid=$!
  wid=$(xdotool search --sync --onlyvisible --pid $pid --name "Panel demo" | head -1)
  sleep 2
  echo "html {color: $(grep "^textcolor" "$OUT/chapter.log" | head -1 | cut -d" " -f2)}" > "$OUT/theme.css"
  xdotool mousemove --window "$wid" 880 300 click 1
  got=""
  for step in top Next Next wheel wheel; do
    case $step in Next) xdotool key Next ;; wheel) xdotool click 5 ;; esac
    sleep 0.8
    off=$(grep "^scale" "$OUT/chapter.log" | tail -1 | cut -d" " -f4)
    import -window "$wid" -crop 903x362+0+0 +repage "$OUT/chapter-$off.png"
    $DOCPROBE png --width 903 --height 362 --scroll "$off" --css "$OUT/theme.css" $CHAPTER "$OUT/chapter-$off-docprobe.png" > /dev/null
    got="$got $step@$off=$(compare -metric AE "$OUT/chapter-$off.png" "$OUT/chapter-$off-docprobe.png" null: 2>&1)"
  done
  check "panel pixels = docprobe png (compare AE)" "$(sed "s/=0\b//g" <<<"$got")" "$(sed "s/=[0-9.e+]*//g" <<<"$got")"
  # Replace all "a" by "ba" (match case) through the panel'"'"'s replace dialog: it
  # ends, and every text of the body is then python'"'"'s str.replace of what it was
  # (no-break spaces and spaces taken as one).
  texts() { for _ in $(seq 600); do [ "$(grep -c "^texts " "$OUT/chapter.log")" -ge $1 ] && return; sleep 0.1; done; }
  xdotool mousemove --window "$wid" 880 300 click 1 key ctrl+t
  texts 1
  xdotool key ctrl+h
  sleep 1
  dlg=$(xdotool search --onlyvisible --pid $pid --name "^Replace$" | grep -v "^$wid\$" | head -1)
  xdotool windowfocus --sync "$dlg"
  xdotool key alt+n type a
  xdotool key alt+p type ba
  xdotool key alt+c alt+a
  sleep 1
  import -window root "$OUT/replaced.png"
  xdotool key Escape
  xdotool windowfocus --sync "$wid"
  xdotool mousemove --window "$wid" 880 300 click 1 key ctrl+t
  texts 2
  check "replace all \"a\" by \"ba\": each text as python'"'"'s str.replace" "$(/usr/bin/python3 - "$OUT/chapter.log" <<"PY"
import sys
runs, cur = [], []
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    line = line.rstrip("\n")
    if line.startswith("text "):
        t = line.split(" ", 2)[2] if line.count(" ") >= 2 else ""
        cur.append(t.replace("\\\\", "\0").replace("\\n", "\n").replace("\\r", "\r").replace("\\t", "\t").replace("\0", "\\"))
    elif line.startswith("texts "):
        runs.append(cur)
        cur = []
if len(runs) < 2:
    print("no texts after the replace")
else:
    # A replaced text is stored as typed text is: a blank at its edge next to a
    # block becomes a no-break space, a no-break space between two non-blanks a
    # space. So the two kinds of blank count as one.
    before, after = runs[0], [t.replace("\u00a0", " ") for t in runs[1]]
    want = [t.replace("a", "ba").replace("\u00a0", " ") for t in before]
    bad = [i for i, (w, g) in enumerate(zip(want, after)) if w != g]
    print("texts %d/%d, %d replaced, %d differ" % (len(after), len(before), sum(t.count("a") for t in before), len(bad))
          if bad or len(before) != len(after) or not any(w != b for w, b in zip(want, before)) else "same")
PY
)" same
  close_window "$wid" $pid
  check "the chapter'"'"'s window closes with status 0" "$closed" "exit 0"
fi
exit $fails
'
