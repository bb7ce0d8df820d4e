#!/bin/sh
# Scripts calling native objects beside python3, same run: 1,000,000 method calls with one text argument
# and as many property reads (loops in a program; the empty loop for reference), a reflected fast call,
# a general three-argument invoke and a direct call, beside python3's o.m(s), o.p and
# getattr(o, name)(a, b, c).
#   tools/check/script_native_speed.sh [build]
set -e
B=${1:-build}
"$B/bin/bench_script" --benchmark_filter='Script(MethodCall|PropertyRead|EmptyLoop)|Reflected|DirectCall|GeneralInvoke' 2>/dev/null | grep BM_
/usr/bin/python3 - <<'PY'
import timeit
class O:
    def __init__(self): self.p = "bench"; self.n = 0
    def m(self, s):
        self.n += 1
        return s
    def three(self, a, b, c): return a + len(b) + int(c)
o = O()
s = "abc"
def calls():
    for i in range(1000000): o.m(s)
def reads():
    for i in range(1000000): x = o.p
def empty():
    for i in range(1000000): x = i
print("python3 o.m(s) loop: %.0f ms" % (min(timeit.repeat(calls, number=1, repeat=3)) * 1000))
print("python3 o.p loop: %.0f ms" % (min(timeit.repeat(reads, number=1, repeat=3)) * 1000))
print("python3 empty loop: %.0f ms" % (min(timeit.repeat(empty, number=1, repeat=3)) * 1000))
t = timeit.timeit(lambda: getattr(o, "three")(1, "xy", 2.5), number=1000000)
print("python3 getattr(o, name)(a, b, c): %.0f ns" % (t * 1000))
PY
