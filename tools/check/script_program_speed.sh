#!/bin/sh
# Three programs (a while loop over 10,000,000 terms, recursive Fibonacci of 30, 200,000 appends to a
# string) in the script engine, python3 and lua5.4, same run; CPU milliseconds per program.
#   tools/check/script_program_speed.sh [build]
set -e
B=${1:-build}
"$B/bench/bench_script" --benchmark_filter=BM_Program 2>/dev/null | grep BM_
/usr/bin/python3 - <<'PY'
import time
def loop():
    i = 0; s = 0
    while i < 10000000:
        s = s + (i & 7); i = i + 1
def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)
def strings():
    s = ''; i = 0
    while i < 200000:
        s = s + 'ab'; i = i + 1
for name, f in (("loop", loop), ("calls", lambda: fib(30)), ("strings", strings)):
    t = time.process_time(); f(); t = time.process_time() - t
    print("python3 %-8s %6.0f ms" % (name, t * 1000))
PY
lua5.4 - <<'LUA'
local function loop() local i, s = 0, 0 while i < 10000000 do s = s + (i & 7); i = i + 1 end end
local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end
local function strings() local s, i = '', 0 while i < 200000 do s = s .. 'ab'; i = i + 1 end end
for _, p in ipairs({{"loop", loop}, {"calls", function() fib(30) end}, {"strings", strings}}) do
  local t = os.clock(); p[2](); t = os.clock() - t
  print(string.format("lua5.4  %-8s %6.0f ms", p[1], t * 1000))
end
LUA
