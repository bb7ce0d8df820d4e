#!/bin/sh
# Times printing 100 glyph-table pages through the GDI-role print canvas
# (BM_GDIMetaPrint100Pages, the print-to-file printer's PDF) beside rsvg-convert
# (librsvg2-bin) making one PDF of the same pages written by the SVG canvas, in
# one run. The target: the print at most twice rsvg-convert's time.
#   tools/check/gdiprint_bench.sh [path of bench_backends]     (from the source root)
set -e
bench=${1:-build/bin/bench_backends}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
VM_GDIPRINT_SVG_OUT="$dir" "$bench" --benchmark_filter='BM_GDIMetaPrint100Pages' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
for i in 1 2 3; do
  start=$(date +%s.%N)
  rsvg-convert -f pdf -o "$dir/rsvg.pdf" "$dir"/page-*.svg
  end=$(date +%s.%N)
  echo "rsvg-convert -f pdf, 100 pages: $(echo "($end - $start) * 1000" | bc) ms, $(stat -c %s "$dir/rsvg.pdf") bytes"
done
