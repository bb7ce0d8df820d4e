#!/usr/bin/env bash
# Seconds that emf2svg-conv takes to convert one EMF to SVG, printed alone (for
# bench/images/metafile_bench.cpp); its peak resident set goes to stderr.
set -euo pipefail
out=$(mktemp --suffix=.svg)
trap 'rm -f "$out" "$out.time"' EXIT
start=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$out.time" emf2svg-conv -i "$1" -o "$out"
end=$(date +%s.%N)
echo "emf2svg-conv peak resident set: $(cat "$out.time") KB, SVG $(stat -c %s "$out") bytes" >&2
awk "BEGIN{print $end - $start}"
