#!/usr/bin/env bash
# Glyphwick in a real window under Xvfb: caption, client size and centring, and
# a screenshot kept in $BUILD/glyphwick_xvfb/. Needs xvfb, xdotool and
# imagemagick, and a build in build/ (or BUILD=dir).
# Usage: tools/check/glyphwick_xvfb.sh
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
for t in xvfb-run xdotool import; do
  command -v $t >/dev/null || { echo "needs $t (xvfb, xdotool, imagemagick)" >&2; exit 2; }
done
cmake --build "$BUILD" --target glyphwick >/dev/null || exit 2
OUT="$BUILD/glyphwick_xvfb"
mkdir -p "$OUT"
export GLYPHWICK=$(realpath "$BUILD/app/glyphwick") OUT=$(realpath "$OUT")
exec xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
fails=0
check() { if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got [$2], want [$3]"; fails=$((fails+1)); fi; }
"$GLYPHWICK" > "$OUT/run.log" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --name "Typequarry demo" | head -1)
sleep 1
check "caption" "$(xdotool getwindowname "$wid")" "Vellumary: Typequarry demo"
geo=$(xdotool getwindowgeometry "$wid" | tr "\n" " " | tr -s " ")
check "size and centring" "$geo" "Window $wid Position: 227,161 (screen: 0) Geometry: 1146x877 "
import -window root "$OUT/window.png"
kill $pid
exit $fails
'
