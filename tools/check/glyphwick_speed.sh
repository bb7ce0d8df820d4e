#!/usr/bin/env bash
# Glyphwick's speed beside fontTools in the same run: saving DejaVu Sans after a
# point move (our save against TTFont.save of the same font), and opening
# DroidSansFallbackFull up to its glyph table's document: in one piece, and in
# slices (when the window answers, the waits between slices, the frames made
# between them; tools/check/glyphwick_xvfb.sh times the window beside FontForge).
# Usage: tools/check/glyphwick_speed.sh   (needs a build in build/ or BUILD=dir)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
cmake --build "$BUILD" --target bench_glyphwick_core >/dev/null
"$BUILD/bin/bench_glyphwick_core" --benchmark_filter=Save --benchmark_min_time=1 | grep BM_
/usr/bin/python3 - <<'PY'
import io, time
from fontTools.ttLib import TTFont
f = TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
g = f["glyf"]["a"]
g.coordinates[3] = (g.coordinates[3][0] + 37, g.coordinates[3][1] - 23)
best = None
for _ in range(5):
    t = time.perf_counter()
    f.save(io.BytesIO())
    d = (time.perf_counter() - t) * 1000
    best = d if best is None else min(best, d)
print("fontTools TTFont.save of the edited font: %.1f ms (best of 5)" % best)
PY
"$BUILD/bin/bench_glyphwick_core" --benchmark_filter='OpenLarge|TablesFirstPicture|TableInSlices' | grep BM_
