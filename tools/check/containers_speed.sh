#!/bin/sh
# The compound-file container beside python3-olefile on the same ~50 MB file,
# same run: every stream read (wall and CPU milliseconds, best of three). The file
# (512-byte sectors, so its ~780 FAT sectors need DIFAT sectors past the header's
# 109; 200 large streams and 400 mini-stream ones) is written by the test-side
# writer of tools/golden/cdf_fixtures.py when missing.
#   tools/check/containers_speed.sh [build]
set -e
B=${1:-build}
export VM_CDF_BENCH_FILE=${VM_CDF_BENCH_FILE:-/tmp/vm_cdf_bench_difat.cfb}
DIR=$(cd "$(dirname "$0")/../golden" && pwd)
if [ ! -e "$VM_CDF_BENCH_FILE" ]; then
  /usr/bin/python3 - "$VM_CDF_BENCH_FILE" "$DIR" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[2])
from cdf_fixtures import write_cdf
block = bytes((i * 131 + (i >> 7)) & 0xFF for i in range(4096))
big = [("big%03d" % k, (block * 62)[k:k + 250000]) for k in range(200)]
small = [("s%03d" % k, block[k:k + 100 + k * 9]) for k in range(400)]
write_cdf(sys.argv[1], 9, big, small)
PY
fi
"$B/bin/bench_convert" --benchmark_filter=BM_CDF 2>/dev/null | grep BM_
ls -l "$VM_CDF_BENCH_FILE"
/usr/bin/python3 - "$VM_CDF_BENCH_FILE" <<'PY'
import struct, sys, time, olefile
path = sys.argv[1]
with open(path, "rb") as f:
    head = f.read(76)
shift, nfat, ndifat = struct.unpack_from("<H", head, 30)[0], *struct.unpack_from("<I", head, 44), \
    struct.unpack_from("<I", head, 72)[0]
print("%d-byte sectors, %d FAT sectors, %d DIFAT sectors" % (1 << shift, nfat, ndifat))
def every_stream():
    n = 0
    with olefile.OleFileIO(path) as o:
        for entry in o.listdir():
            n += len(o.openstream(entry).read())
    return n
best = None
for _ in range(3):
    w, c = time.perf_counter(), time.process_time()
    n = every_stream()
    w, c = time.perf_counter() - w, time.process_time() - c
    best = (w, c) if best is None or w < best[0] else best
print("python3-olefile every stream %6.0f ms wall %6.0f ms CPU (%d bytes)" % (best[0] * 1000, best[1] * 1000, n))
PY
