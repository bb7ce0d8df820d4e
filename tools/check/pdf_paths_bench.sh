#!/usr/bin/env bash
# Vector graphics speed: a scatter of 10,000 markers and a 50-page set of
# drawings (boxes, arrows, circles, dashes, ellipses, labels), both pycairo,
# under /tmp/vellumary-bench, then in one run, best of 5:
# pdfprobe pictures (styled HTML, pictures on) beside pdftocairo -svg of the same
# file, output sizes and peak memory, and bench_pdf's path benchmarks.
#   tools/check/pdf_paths_bench.sh [build-dir]
# Needs: python3-cairo, poppler-utils, time.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
dir=/tmp/vellumary-bench
mkdir -p "$dir"
[ -s "$dir/scatter.pdf" ] || /usr/bin/python3 - "$dir/scatter.pdf" <<'PY'
import math, random, sys
import cairo
random.seed(7)
s = cairo.PDFSurface(sys.argv[1], 600, 450)
c = cairo.Context(s)
c.set_line_width(0.5)
for i in range(10000):
    x, y = 40 + random.random() * 520, 40 + random.random() * 370
    c.arc(x, y, 2.5, 0, 2 * math.pi)
    c.set_source_rgb(0.1, 0.3, 0.8)
    c.fill_preserve()
    c.set_source_rgb(0, 0, 0)
    c.stroke()
c.set_line_width(1)
c.rectangle(40, 40, 520, 370)
c.stroke()
s.finish()
PY
[ -s "$dir/drawings50.pdf" ] || /usr/bin/python3 - "$dir/drawings50.pdf" <<'PY'
import math, sys
import cairo
s = cairo.PDFSurface(sys.argv[1], 595, 842)
c = cairo.Context(s)
for page in range(50):
    for row in range(20):
        y = 40 + row * 38
        c.set_dash([])
        c.set_line_width(1)
        c.rectangle(40, y, 60, 25)
        c.stroke()
        c.move_to(100, y + 12)
        c.line_to(180, y + 12)
        c.stroke()
        c.move_to(180, y + 12)
        c.line_to(172, y + 8)
        c.line_to(172, y + 16)
        c.close_path()
        c.fill()
        c.arc(205, y + 12, 12, 0, 2 * math.pi)
        c.stroke()
        c.set_dash([4, 2])
        c.move_to(220, y + 12)
        c.line_to(320, y + 12)
        c.stroke()
        c.save()
        c.translate(380, y + 12)
        c.scale(40, 12)
        c.arc(0, 0, 1, 0, 2 * math.pi)
        c.restore()
        c.set_dash([])
        c.stroke()
        c.move_to(440, y + 16)
        c.show_text("box %d.%d" % (page, row))
    c.show_page()
s.finish()
PY
. tools/check/timing.sh
for f in "$dir/scatter.pdf" "$dir/drawings50.pdf"; do
  svg=$dir/$(basename "$f" .pdf).svg
  html=$dir/$(basename "$f" .pdf).html
  pdftocairo -svg "$f" "$svg"
  "$build/src/pdf/pdfprobe" pictures "$f" > "$html"
  echo "== $(basename "$f"): $(stat -c %s "$f") bytes"
  echo "pdftocairo -svg:    $(best pdftocairo -svg "$f" "$svg")   peak $(peak pdftocairo -svg "$f" "$svg")   size $(stat -c %s "$svg")"
  echo "pdfprobe pictures:  $(best "$build/src/pdf/pdfprobe" pictures "$f")   peak $(peak "$build/src/pdf/pdfprobe" pictures "$f")   size $(stat -c %s "$html")"
done
"$build/bench/bench_pdf" --benchmark_filter=Paths --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
