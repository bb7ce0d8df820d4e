#!/bin/bash
# A libFuzzer run of the GIF codec alone (fuzz/gifcodec.cpp without the image
# service), under AddressSanitizer and UBSan, built with clang straight from the
# codec's and the run time's sources so that no clang build of the whole tree is
# needed. Starts from fuzz/seeds/gifcodec.
#
#   tools/check/gif_fuzz.sh [seconds]      (run from the source root; default 120)
set -e
OUT=${GIF_FUZZ_DIR:-/tmp/gif_fuzz}
mkdir -p "$OUT/corpus"
if [ ! -x "$OUT/gifcodec" ] || [ -n "$(find platform/imaging/htgif* fuzz/gifcodec.cpp -newer "$OUT/gifcodec")" ]; then
  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DVM_GIF_CODEC_ONLY -Iplatform -Isrc fuzz/gifcodec.cpp platform/imaging/htgif*.cpp platform/rtl/*.cpp \
    -lpthread -o "$OUT/gifcodec"
fi
cp -n fuzz/seeds/gifcodec/* fuzz/corpus/gifcodec/* "$OUT/corpus/" 2>/dev/null || true
nice -n 19 "$OUT/gifcodec" -max_total_time="${1:-120}" -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="$OUT/" "$OUT/corpus"
