#!/bin/sh
# Times rsvg-convert (librsvg2-bin) drawing 2,000 SVG text labels at 1024 x 768
# beside the engine's BM_SvgTextLabels on the same SVG, in one run.
#   tools/check/svgtext_bench.sh [path of bench_render]     (from the source root)
set -e
bench=${1:-build/bench/bench_render}
svg=$(mktemp --suffix=.svg)
trap 'rm -f "$svg" "$svg.png"' EXIT
VM_SVGTEXT_OUT="$svg" "$bench" --benchmark_filter='BM_SvgTextLabels|BM_ObjectText1000' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
for i in 1 2 3; do
  start=$(date +%s.%N)
  rsvg-convert -o "$svg.png" "$svg"
  end=$(date +%s.%N)
  echo "rsvg-convert, 2,000 labels: $(echo "($end - $start) * 1000" | bc) ms"
done
