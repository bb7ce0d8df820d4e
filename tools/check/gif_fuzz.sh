#!/bin/bash
# A libFuzzer run of a GIF codec target alone (fuzz/gifcodec.cpp without the image
# service, fuzz/gifconvertdib.cpp, fuzz/gifoptimize.cpp), under AddressSanitizer and
# UBSan, built with clang straight from the codec's and the run time's sources so
# that no clang build of the whole tree is needed. Starts from fuzz/seeds/<target>.
#
#   tools/check/gif_fuzz.sh [seconds] [target]   (run from the source root; default 120 gifcodec)
set -e
T=${2:-gifcodec}
OUT=${GIF_FUZZ_DIR:-/tmp/gif_fuzz}/$T
mkdir -p "$OUT/corpus"
if [ ! -x "$OUT/$T" ] || [ -n "$(find platform/imaging/htgif* fuzz/$T.cpp -newer "$OUT/$T")" ]; then
  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DVM_GIF_CODEC_ONLY -Iplatform -Isrc fuzz/$T.cpp platform/imaging/htgif*.cpp platform/rtl/*.cpp \
    -lpthread -o "$OUT/$T"
fi
cp -n fuzz/seeds/$T/* fuzz/corpus/$T/* "$OUT/corpus/" 2>/dev/null || true
nice -n 19 "$OUT/$T" -max_total_time="${1:-120}" -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="$OUT/" "$OUT/corpus"
