#!/bin/sh
# The zip reader beside python3's zipfile on the same 50 MB deflated archive of
# debian-reference pages, same run: every entry read by name, and everything
# extracted to a folder (CPU and wall milliseconds, best of three).
#   tools/check/zip_speed.sh [build]
set -e
B=${1:-build}
export VM_ZIP_BENCH_FILE=${VM_ZIP_BENCH_FILE:-/tmp/vm_zip_bench.zip}
"$B/bin/bench_zip" --benchmark_filter=BM_Zip 2>/dev/null | grep BM_
ls -l "$VM_ZIP_BENCH_FILE"
/usr/bin/python3 - "$VM_ZIP_BENCH_FILE" <<'PY'
import os, shutil, sys, tempfile, time, zipfile
path = sys.argv[1]
def by_name():
    with zipfile.ZipFile(path) as z:
        for n in z.namelist():
            z.read(n)
def extract():
    out = os.path.join(tempfile.gettempdir(), "vm_zip_bench_py")
    with zipfile.ZipFile(path) as z:
        z.extractall(out)
    return out
for name, f in (("read by name", by_name), ("extract all", extract)):
    best = None
    for _ in range(3):
        w, c = time.perf_counter(), time.process_time()
        out = f()
        w, c = time.perf_counter() - w, time.process_time() - c
        if out:
            shutil.rmtree(out)
        best = (w, c) if best is None or w < best[0] else best
    print("python3 %-13s %6.0f ms wall %6.0f ms CPU" % (name, best[0] * 1000, best[1] * 1000))
PY
