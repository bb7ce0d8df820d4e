#!/bin/bash
# Times `gifsicle -O2` of one GIF file and prints the seconds. bench/images/gif_bench.cpp
# runs it beside the codec's Optimize of the same animation.
#
#   tools/check/gif_gifsicle_time.sh file.gif
set -e
command -v gifsicle >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
start=$(date +%s.%N)
gifsicle -O2 "$1" -o "$out"
end=$(date +%s.%N)
echo "$end - $start" | bc -l
