#!/bin/sh
# Instructions a load of the binary Word reader's benchmarks (text-only reading and
# the styled HTML) take, counted by callgrind, on the small fixture and on a
# 500-page document made by LibreOffice, for one build or two side by side (a
# build of an earlier commit made in a worktree of its own, say). Each figure is
# the difference of two runs of different lengths over the difference of their
# loads, so the one-time set-up drops out.
#
#   tools/check/doc_instructions.sh [build] [other build] [pages]
set -e
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
(cd "$T" && /usr/bin/python3 "$ROOT/tools/golden/doc_fixtures.py" --long "${3:-500}" > /dev/null)

# The total instructions and the loads (the benchmark's calls of the document loader)
# of a run.
count() {
  /usr/bin/python3 - "$1" <<'EOF'
import re, sys
names, loads, target, total, caller = {}, 0, False, 0, ''
for line in open(sys.argv[1], errors='replace'):
    m = re.match(r'c?fn=\((\d+)\)(?: (.*))?', line)
    if m:
        if m.group(2): names[m.group(1)] = m.group(2)
        if line.startswith('fn='): caller = names.get(m.group(1), '')
        target = line.startswith('cfn=') and 'RunDOC' in caller and '::LoadFromBytes' in names.get(m.group(1), '')
    elif line.startswith('calls=') and target:
        loads += int(line.split('=')[1].split()[0])
        target = False
    elif line.startswith('totals:'):
        total = int(line.split()[1])
print(total, loads)
EOF
}

# build benchmark file min-time: callgrind's count of one run
run() {
  out="$T/cg.$$.$(date +%s%N)"
  if [ -n "$3" ]; then export DOC_BENCH_FILE="$3"; else unset DOC_BENCH_FILE; fi
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect='*RunDOC*' "$1/bin/bench_convert" --benchmark_filter="$2/" --benchmark_min_time="$4" \
    > /dev/null 2>&1
  count "$out"
}

cd "$ROOT"
for build in "${1:-build}" $2; do
  B=$(cd "$build" && pwd)
  for bench in BM_DOCText BM_DOCStyledHTML; do
    for file in "" "$T/long.doc"; do
      if [ -z "$file" ]; then name=scripts.doc; long=0.5; else name=long.doc; long=3; fi
      [ "$bench" = BM_DOCStyledHTML ] && [ -n "$file" ] && long=5
      set -- $(run "$B" "$bench" "$file" 0.01) $(run "$B" "$bench" "$file" "$long")
      echo "$build $bench $name: $(( ($3 - $1) / ($4 - $2) )) instructions a load"
    done
  done
done
