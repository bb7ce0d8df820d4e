#!/usr/bin/env bash
# The print dialog on a real display (tools/check/printdialog_demo.cpp), driven
# with xdotool as a user would: Cancel prints nothing; choosing pages 2-3 and two
# copies on the print-to-file printer gives two jobs of two A4 pages, each with
# the text of pages 2 and 3 (pdfinfo, pdftotext). The dialog has no window
# manager around it: it sits at the screen's corner, and the click positions are
# those of GTK's default theme.
# Needs xvfb, xdotool and poppler-utils, and a build in build/ (or BUILD=dir).
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
for t in xvfb-run xdotool pdfinfo pdftotext; do
  command -v $t >/dev/null || { echo "needs $t (xvfb, xdotool, poppler-utils)" >&2; exit 2; }
done
cmake --build "$BUILD" --target printdialog_demo >/dev/null || exit 2
OUT=$(realpath "$BUILD")/print_xvfb
rm -rf "$OUT"; mkdir -p "$OUT"
export DEMO=$(realpath "$BUILD/bin/printdialog_demo") OUT NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
fails=0
check() { if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got [$2], want [$3]"; fails=$((fails+1)); fi; }
# Runs the demo, lets the steps act on the dialog, and gives what it printed.
run() {
  "$DEMO" "$OUT/job.pdf" > "$OUT/demo.log" 2> "$OUT/demo.err" &
  pid=$!
  wid=$(xdotool search --sync --name "^Print$" | head -1)
  sleep 1.5  # the printer list fills in
  "$@"
  for i in $(seq 100); do grep -qE "printed|cancelled" "$OUT/demo.log" && break; sleep 0.1; done
  sleep 0.3
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
}
click() { xdotool mousemove --window "$wid" $1 $2 click --repeat ${3:-1} 1; sleep 0.2; }
cancel() { click 470 488; }
range_and_copies() {
  click 35 428           # "Pages:"
  click 188 428; xdotool type "2-3"
  click 462 371 3; xdotool type "2"; xdotool key Tab
  click 559 488          # "Print"
}
run cancel
check "cancel prints nothing" "$(head -1 "$OUT/demo.log"):$(ls "$OUT"/*.pdf 2>/dev/null | wc -l)" "cancelled:0"
run range_and_copies
check "two copies are two jobs" "$(tail -n +2 "$OUT/demo.log" | xargs -n1 basename | tr "\n" " ")" "job.pdf job-2.pdf "
for f in job.pdf job-2.pdf; do
  check "$f pages" "$(pdfinfo "$OUT/$f" | sed -n "s/^Pages: *//p")" 2
  check "$f size" "$(pdfinfo "$OUT/$f" | sed -n "s/^Page size: *//p")" "595.276 x 841.89 pts (A4)"
  check "$f text" "$(pdftotext "$OUT/$f" - | tr -s "\n\f" "  ")" "Printed page 2 Printed page 3 "
done
exit $fails
'
