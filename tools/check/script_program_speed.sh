#!/bin/sh
# Six programs in the script engine, python3 and lua5.4, same run; CPU milliseconds per
# program: a while loop over 10,000,000 terms, recursive Fibonacci of 30, 200,000
# appends to a string, a for loop summing 10,000,000 integers, a 20-label case (python:
# an if/elif chain, lua: if/elseif) over 1,000,000 values, and a loop over a list of
# 1,000,000 strings summing their lengths (the engine: for-in over a TStringList).
# The loop also runs with a debugger hook and 100 breakpoints (BM_ProgramLoopHooked),
# beside python3 running it under a sys.settrace line hook ("traced").
#   tools/check/script_program_speed.sh [build]
set -e
B=${1:-build}
"$B/bin/bench_script" --benchmark_filter=BM_Program 2>/dev/null | grep BM_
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
def forto():
    s = 0
    for i in range(1, 10000001):
        s = s + i
def case():
    s = 0
    for i in range(1000000):
        k = i % 20
        if k == 0: s = s + 1
        elif k == 1: s = s + 2
        elif k == 2: s = s + 3
        elif k == 3: s = s + 4
        elif k == 4: s = s + 5
        elif k == 5: s = s + 6
        elif k == 6: s = s + 7
        elif k == 7: s = s + 8
        elif k == 8: s = s + 9
        elif k == 9: s = s + 10
        elif k == 10: s = s + 11
        elif k == 11: s = s + 12
        elif k == 12: s = s + 13
        elif k == 13: s = s + 14
        elif k == 14: s = s + 15
        elif k == 15: s = s + 16
        elif k == 16: s = s + 17
        elif k == 17: s = s + 18
        elif k == 18: s = s + 19
        elif k == 19: s = s + 20
    assert s == 50000 * 210
items = ["item%d" % i for i in range(1000000)]
def forin():
    n = 0
    for s in items:
        n = n + len(s)
import sys
def traced_loop():
    # A debugger's line hook: every line looked up in a set of 100 breakpoints
    # on other lines.
    breaks = set(range(100000, 100100))
    def tracer(frame, event, arg):
        if event == 'line' and frame.f_lineno in breaks:
            pass
        return tracer
    sys.settrace(tracer)
    try:
        loop()
    finally:
        sys.settrace(None)
for name, f in (("loop", loop), ("traced", traced_loop), ("calls", lambda: fib(30)), ("strings", strings), ("forto", forto),
                ("case", case), ("forin", forin)):
    t = time.process_time(); f(); t = time.process_time() - t
    print("python3 %-8s %6.0f ms" % (name, t * 1000))
PY
lua5.4 - <<'LUA'
local function loop() local i, s = 0, 0 while i < 10000000 do s = s + (i & 7); i = i + 1 end end
local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end
local function strings() local s, i = '', 0 while i < 200000 do s = s .. 'ab'; i = i + 1 end end
local function forto() local s = 0 for i = 1, 10000000 do s = s + i end end
local function case()
  local s = 0
  for i = 0, 999999 do
    local k = i % 20
    if k == 0 then s = s + 1 elseif k == 1 then s = s + 2 elseif k == 2 then s = s + 3
    elseif k == 3 then s = s + 4 elseif k == 4 then s = s + 5 elseif k == 5 then s = s + 6
    elseif k == 6 then s = s + 7 elseif k == 7 then s = s + 8 elseif k == 8 then s = s + 9
    elseif k == 9 then s = s + 10 elseif k == 10 then s = s + 11 elseif k == 11 then s = s + 12
    elseif k == 12 then s = s + 13 elseif k == 13 then s = s + 14 elseif k == 14 then s = s + 15
    elseif k == 15 then s = s + 16 elseif k == 16 then s = s + 17 elseif k == 17 then s = s + 18
    elseif k == 18 then s = s + 19 elseif k == 19 then s = s + 20 end
  end
  assert(s == 50000 * 210)
end
local items = {}
for i = 0, 999999 do items[#items + 1] = "item" .. i end
local function forin() local n = 0 for _, s in ipairs(items) do n = n + #s end end
for _, p in ipairs({{"loop", loop}, {"calls", function() fib(30) end}, {"strings", strings}, {"forto", forto},
                    {"case", case}, {"forin", forin}}) do
  local t = os.clock(); p[2](); t = os.clock() - t
  print(string.format("lua5.4  %-8s %6.0f ms", p[1], t * 1000))
end
LUA
