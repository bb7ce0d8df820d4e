#!/bin/sh
# The JavaScript output of a generated 5,000-function program: the engine's
# AsJScript (bench_script, BM_JscriptEmit, also at 10,000 functions) beside
# `node --check` of the same output, same run; and the strict and tolerant parse.
#   tools/check/script_jscript_speed.sh [build]
set -e
B=${1:-build}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
/usr/bin/python3 - "$T/p.vt" <<'PY'
import sys
n = 5000
t = []
for i in range(n):
    t.append("function f%d(a, b: integer): integer;\nvar k: integer;\nbegin\n  k := a * 2 + b;\n"
             "  if k > 10 then result := k - %d else result := k + %d;\n"
             "  while k > 0 do k := k div 2;\nend;\n" % (i, i, i))
t.append("var s: integer;\nbegin\n  s := 0;\n")
for i in range(0, n, 100):
    t.append("  s := s + f%d(1, 2);\n" % i)
t.append("end;\n")
open(sys.argv[1], "w").write("".join(t))
PY
"$B/bin/vtrun" --js "$T/p.vt" > "$T/p.js"
"$B/bin/bench_script" --benchmark_filter=BM_Jscript 2>/dev/null | grep BM_
/usr/bin/python3 - "$T/p.js" <<'PY'
import resource, subprocess, sys
best = None
for _ in range(3):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(["node", "--check", sys.argv[1]], check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    ms = (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) * 1000
    best = ms if best is None else min(best, ms)
print("node --check of the 5,000-function output: %.0f ms CPU (best of 3)" % best)
PY
