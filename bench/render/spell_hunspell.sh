#!/usr/bin/env bash
# The peer of BM_GplCheckSpellingHunspell (docpaint_bench.cpp): `hunspell -d en_US -l`
# on GPL-3 (20 copies in one input, so that the check outweighs the noise),
# best of 5, less its run on one word (start-up and dictionary load), per copy;
# then the benchmark in the same run.
#   bench/render/spell_hunspell.sh [build dir]
set -euo pipefail
build=${1:-build}
best() {
  local b=999999 t0 t1 ms
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    hunspell -d en_US -l < "$1" > /dev/null
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    (( ms < b )) && b=$ms
  done
  echo "$b"
}
one=$(mktemp)
many=$(mktemp)
trap 'rm -f "$one" "$many"' EXIT
echo hello > "$one"
for _ in $(seq 20); do cat /usr/share/common-licenses/GPL-3; done > "$many"
full=$(best "$many")
start=$(best "$one")
echo "hunspell -l: 20 x GPL-3 ${full} ms, start-up ${start} ms; checking one GPL-3: $(( (full - start) / 20 )).$(( (full - start) % 20 * 5 )) ms"
"$build/bin/bench_render" --benchmark_filter='BM_Gpl(CheckSpellingHunspell|HunspellWordsAlone)'
