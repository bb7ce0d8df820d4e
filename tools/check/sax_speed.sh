#!/bin/sh
# The streaming XML reader beside python's xml.sax (empty handler) on the same
# files in the same run: the shared-mime-info database repeated to 100 MB, and
# 55 MB of pages of running text in Latin and in Cyrillic letters (see
# bench/core/xml_bench.cpp); prints each time and python's time over ours.
#   tools/check/sax_speed.sh [build]
set -e
B=${1:-build}
"$B/bin/bench_core" --benchmark_filter='SAX' --benchmark_format=csv 2>/dev/null | awk -F, '
  /^"BM_/ {
    name = $1; gsub(/"/, "", name); sub(/\/iterations:.*/, "", name)
    t[name] = $3; printf "%-28s %8.0f ms\n", name, $3
  }
  END {
    printf "python/ours, mime 100 MB:   %.1f\n", t["BM_PythonSAX100MB"] / t["BM_SAX100MB"]
    printf "python/ours, Latin 55 MB:    %.1f\n", t["BM_PythonSAXText55MB/0"] / t["BM_SAXText55MB/0"]
    printf "python/ours, Cyrillic 55 MB: %.1f\n", t["BM_PythonSAXText55MB/1"] / t["BM_SAXText55MB/1"]
  }'
