#!/bin/sh
# The library's routines in the script engine and python3, same run; CPU milliseconds
# for 1,000,000 rounds of IntToStr, Copy, Pos, Format and FormatDateTime (python3:
# str(), slicing, find, % formatting and strftime), and for 1,000,000 rounds of
# s.ToUpper, s.IndexOf and n.ToString (python3: str.upper, str.find, str()).
#   tools/check/script_library_speed.sh [build]
set -e
B=${1:-build}
"$B/bin/bench_script" --benchmark_filter=BM_Library 2>/dev/null | grep BM_
/usr/bin/python3 - <<'PY'
import datetime, time
def routines():
    n = 0; s = 'the quick brown fox'; base = datetime.date(1899, 12, 30)
    for i in range(1, 1000001):
        t = str(i); t = s[4:9] + t; n = n + t.find('x') + 1
        t = '%d-%s' % (i, t); t = (base + datetime.timedelta(days=45000 + i % 1000)).strftime('%Y-%m-%d')
        n = n + len(t)
    assert n == 10000000
def helpers():
    n = 0; s = 'the quick brown fox'
    for i in range(1, 1000001):
        t = s.upper(); n = n + s.find('fox'); t = str(i); n = n + len(t)
    assert n == 16000000 + 5888896
for name, f in (("routines", routines), ("helpers", helpers)):
    t = time.process_time(); f(); t = time.process_time() - t
    print("python3 %-8s %6.0f ms" % (name, t * 1000))
PY
