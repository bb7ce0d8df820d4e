#!/usr/bin/env bash
# Seconds that wmf2svg (libwmf-bin) takes to convert one WMF to SVG, printed alone
# (for bench/images/metafile_bench.cpp); its peak resident set goes to stderr.
set -euo pipefail
out=$(mktemp --suffix=.svg)
trap 'rm -f "$out" "$out.time"' EXIT
start=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$out.time" wmf2svg -o "$out" "$1" >/dev/null 2>&1
end=$(date +%s.%N)
echo "wmf2svg peak resident set: $(cat "$out.time") KB, SVG $(stat -c %s "$out") bytes" >&2
awk "BEGIN{print $end - $start}"
