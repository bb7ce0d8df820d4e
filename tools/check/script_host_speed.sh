#!/bin/sh
# Host round trip of the script parser (1,000,000 rounds; the figure is ns per round) beside python3 doing
# the same with a module dict and a function looked up by name, same run.
#   tools/check/script_host_speed.sh [build]
set -e
B=${1:-build}
"$B/bin/bench_script" --benchmark_filter=BM_HostRoundTrip 2>/dev/null | grep BM_
/usr/bin/python3 - <<'PY'
import timeit
g = {"add2": lambda a, b: a + b}
def round_trip(i=[0]):
    g["counter"] = i[0]
    r = g["add2"](g["counter"], 1)
    g["counter"] = r
    i[0] = g["counter"]
t = timeit.timeit(round_trip, number=1000000)
print("python3 round trip: %.0f ms for 1,000,000 rounds (%.0f ns each)" % (t * 1000, t * 1000))
PY
