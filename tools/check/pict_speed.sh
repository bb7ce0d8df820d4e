#!/bin/sh
# A 4000 x 3000 DirectBits PICT (packing type 4) to SVG by bench_images beside
# ImageMagick's `convert x.pict png:-` on the same file, in the same run.
#   tools/check/pict_speed.sh [build folder]
set -e
build=${1:-build}
dir=$(mktemp -d)
VM_BENCH_DUMP=$dir "$build/bin/bench_images" --benchmark_filter=Pict --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
best=""
for i in 1 2 3; do
  t=$( { /usr/bin/time -f %e /usr/bin/convert "$dir/bench.pict" png:- >/dev/null; } 2>&1 )
  case $best in "") best=$t ;; *) best=$(echo "$t $best" | awk '{print ($1 < $2) ? $1 : $2}') ;; esac
done
echo "convert x.pict png:- best of 3: ${best} s ($(stat -c %s "$dir/bench.pict") bytes)"
rm -rf "$dir"
