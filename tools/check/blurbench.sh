#!/bin/sh
# Times ImageMagick's single-threaded Gaussian blur (sigma 5) of a 2000 x 2000 RGBA
# noise image beside the engine's BM_BlurImageSigma5 on the same image, in one run.
#   tools/check/blurbench.sh [path of bench_core]     (from the source root)
set -e
bench=${1:-build/bin/bench_core}
img=$(mktemp --suffix=.rgba)
trap 'rm -f "$img" "$img.out"' EXIT
/usr/bin/python3 - "$img" <<'PY'
import struct, sys
x, vals = 1, []
for _ in range(2000 * 2000):
    x = (x * 1664525 + 1013904223) & 0xFFFFFFFF
    vals.append(x)
open(sys.argv[1], "wb").write(struct.pack("<%dI" % len(vals), *vals))
PY
start=$(date +%s.%N)
convert -limit thread 1 -size 2000x2000 -depth 8 "rgba:$img" -gaussian-blur 0x5 "rgba:$img.out"
end=$(date +%s.%N)
echo "ImageMagick -gaussian-blur 0x5: $(echo "($end - $start) * 1000" | bc) ms"
"$bench" --benchmark_filter=BM_BlurImageSigma5 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
