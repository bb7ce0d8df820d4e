#!/bin/sh
# One compiled expression over three host variables evaluated 1,000,000 times, beside python3 eval of a
# compiled code object and lua5.4 calling a loaded chunk of the same formula, same run (ns per evaluation).
#   tools/check/script_expression_speed.sh [build]
set -e
B=${1:-build}
"$B/bin/bench_script" --benchmark_filter=BM_ExpressionCalc 2>/dev/null | grep BM_
/usr/bin/python3 - <<'PY'
import time
code = compile("(a * 3 + b) / 2 > c and a < 1000", "<expr>", "eval")
env = {"a": 0, "b": 0.5, "c": 100}
trues = 0
t = time.process_time()
for i in range(1000000):
    env["a"] = i & 1023
    trues += eval(code, env)
t = time.process_time() - t
print("python3 eval: %.0f ns per evaluation" % (t * 1e3))
PY
lua5.4 - <<'LUA'
local f = load("return (a * 3 + b) / 2 > c and a < 1000")
b = 0.5; c = 100
local trues = 0
local t = os.clock()
for i = 0, 999999 do
  a = i & 1023
  if f() then trues = trues + 1 end
end
t = os.clock() - t
print(string.format("lua5.4 chunk: %.0f ns per evaluation", t * 1e3))
LUA
