#!/bin/sh
# Times scipy.ndimage.gaussian_filter (sigma 20, mode nearest) of a 520 x 420
# picture holding a 400 x 300 box, per channel of its 32-bit pixels, beside the
# engine's box-shadow blur (BM_BlurBoxShadow) and plain blur (BM_BlurPlain) of the
# same picture.
#   tools/check/shadow_blur_scipy.sh [path of bench_draw]     (from the source root)
set -e
bench=${1:-build/bin/bench_draw}
/usr/bin/python3 - <<'PY'
import time
import numpy as np
from scipy import ndimage
img = np.zeros((420, 520, 4), dtype=np.uint8)
img[60:360, 60:460, 3] = 128
best = None
for _ in range(5):
    t = time.perf_counter()
    out = np.empty_like(img)
    for ch in range(4):
        ndimage.gaussian_filter(img[:, :, ch], 20, output=out[:, :, ch], mode="nearest")
    d = time.perf_counter() - t
    best = d if best is None else min(best, d)
print("scipy gaussian_filter sigma 20: %.0f us (best of 5)" % (best * 1e6))
PY
"$bench" --benchmark_filter='BM_Blur(BoxShadow|Plain)' --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
