#!/bin/sh
# The PDF writer beside rsvg-convert in the same run: the 200-page check
# recording exported by bench_pdf (the engine's exporter and the Cairo one), and
# the same pages played on the SVG canvas (pdfprobe svgpages) turned into one PDF
# by rsvg-convert -f pdf. Prints times (best of three) and sizes.
# usage: bench/pdf/pdfwriter_peers.sh BUILD_DIR
set -eu
build=${1:-build}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bin/bench_pdf" --benchmark_filter='PDFExport200|PDFWriterExport200' --benchmark_repetitions=1
"$build/bin/pdfprobe" svgpages "$dir" 200
"$build/bin/pdfprobe" paint "$dir/ours.pdf" 200 > /dev/null
best=
for i in 1 2 3; do
  start=$(date +%s%N)
  rsvg-convert -f pdf -o "$dir/rsvg.pdf" "$dir"/page-*.svg
  t=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
echo "rsvg-convert -f pdf, 200 pages: ${best} ms, $(stat -c %s "$dir/rsvg.pdf") bytes"
echo "engine exporter (pdfprobe paint), 200 pages: $(stat -c %s "$dir/ours.pdf") bytes"
