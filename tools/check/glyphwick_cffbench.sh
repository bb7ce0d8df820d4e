#!/usr/bin/env bash
# A large CFF font (unifont.otf from fonts-unifont) as Glyphwick opens it, beside
# fontTools (python3-fonttools) on the same file: the open (Glyphwick keeps the
# charstrings; fontTools reads the tables an editor lists glyphs from: glyph order,
# cmap, hmtx and the CFF table) and the whole glyph table's text (every picture
# drawn from its charstring) beside fontTools drawing every glyph into TrueType
# outlines (tools/check/cffbench.py). Prints the times, their ratio, the peak
# resident memory and the machine's load. Needs a build in build/ (or BUILD=dir).
# Usage: tools/check/glyphwick_cffbench.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
ROUNDS=${1:-5}
FONT=/usr/share/fonts/opentype/unifont/unifont.otf
[ -f "$FONT" ] || { echo "fonts-unifont is not installed"; exit 1; }
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
best() { sort -n | head -1; }
ours_open=$(for _ in $(seq "$ROUNDS"); do
  "$BUILD/bin/bench_glyphwick_core" --benchmark_filter='^BM_GlyphwickOpenUnifontOTF$' --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_/ { print $4 }'
done | best)
ours_table=$("$BUILD/bin/bench_glyphwick_core" --benchmark_filter='BM_GlyphwickUnifontOTFTableText' 2>/dev/null |
  awk '/^BM_/ { for (i = 1; i <= NF; ++i) if ($i ~ /^peak_MB=/) { sub(/peak_MB=/, "", $i); printf "%s %.0f MB", $2, $i } }')
read -r ft_open ft_all < <(/usr/bin/python3 - "$FONT" "$ROUNDS" <<'PY'
import sys, time
from fontTools.ttLib import TTFont
path, rounds = sys.argv[1], int(sys.argv[2])
best = None
for _ in range(rounds):
    t = time.perf_counter()
    f = TTFont(path)
    f.getGlyphOrder(); f["cmap"].getBestCmap(); f["hmtx"]; f["CFF "].cff[0].CharStrings
    ms = (time.perf_counter() - t) * 1000
    best = ms if best is None else min(best, ms)
print("%.1f" % best, end=" ")
PY
/usr/bin/python3 tools/check/cffbench.py 1 | awk '/^unifont/ { print $(NF - 1) }')
echo "unifont.otf open: Glyphwick ${ours_open} ms, fontTools ${ft_open} ms ($(awk -v a="$ours_open" -v b="$ft_open" 'BEGIN { printf "%.2f", a / b }') x)"
echo "whole glyph table text (every picture drawn): Glyphwick ${ours_table%% *} ms, peak ${ours_table#* }; fontTools drawing every glyph into TrueType outlines ${ft_all} ms"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
