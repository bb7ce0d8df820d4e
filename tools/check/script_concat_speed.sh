#!/bin/sh
# A list built as text, s := s + w + ',' over 20,000 words, in the script engine
# (BM_ProgramConcatChain) and in python3 running the same statement, same run;
# CPU milliseconds and the engine's time over python3's (the target: at most 1).
#   tools/check/script_concat_speed.sh [build]
set -e
B=${1:-build}
"$B/bin/bench_script" --benchmark_filter='BM_ProgramConcatChain/20000' --benchmark_format=csv 2>/dev/null |
  /usr/bin/python3 -c '
import csv, sys, time
rows = [r for r in csv.reader(sys.stdin) if r and r[0].startswith("BM_")]
ours = float(rows[0][3])  # cpu_time, in milliseconds
def concat(n):
    s = ""; w = "word"
    for i in range(n):
        s = s + w + ","
    assert len(s) == 5 * n
t = time.process_time(); concat(20000); py = (time.process_time() - t) * 1000
print("engine   s := s + w + %r x 20000: %8.1f ms" % (",", ours))
print("python3  s = s + w + %r x 20000:  %8.1f ms" % (",", py))
print("engine / python3: %.3f" % (ours / py))
'
