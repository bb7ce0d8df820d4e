#!/bin/sh
# The script tokenizer's speed over Debian's fpc-source beside python3's own
# tokenize module over the python3.11 standard library, in the same run.
#   tools/check/script_tokenizer_speed.sh [build]
set -e
B=${1:-build}
"$B/bin/bench_script" --benchmark_filter=BM_TokenizeFpcSources 2>/dev/null | grep BM_
/usr/bin/python3 - <<'PY'
import io, os, time, tokenize
files = []
for d, _, fs in os.walk("/usr/lib/python3.11"):
    files += [os.path.join(d, f) for f in fs if f.endswith(".py")]
data = []
for f in files:
    with open(f, "rb") as h:
        data.append(h.read())
total = sum(len(b) for b in data)
t0 = time.perf_counter()
n = 0
for b in data:
    try:
        for _ in tokenize.tokenize(io.BytesIO(b).readline):
            n += 1
    except (tokenize.TokenError, SyntaxError, UnicodeDecodeError):
        pass
dt = time.perf_counter() - t0
print("python3 tokenize: %.1f MB in %.2f s = %.1f MB/s, %d tokens" % (total / 1e6, dt, total / 1e6 / dt, n))
PY
