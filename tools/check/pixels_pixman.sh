#!/usr/bin/env bash
# Pixel buffer speed beside pixman (libpixman-1-dev) in one run; see
# tools/check/pixels_pixman.cpp. Needs a build in build/ (or BUILD=dir).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
pkg-config --exists pixman-1 || { echo "needs libpixman-1-dev" >&2; exit 2; }
cmake --build "$BUILD" --target draw >/dev/null
c++ -std=c++20 -O2 -Iplatform -Isrc tools/check/pixels_pixman.cpp \
  "$BUILD/src/draw/libdraw.a" "$BUILD/src/core/libcore.a" "$BUILD/platform/rtl/librtl.a" \
  $(pkg-config --cflags --libs pixman-1) -lz -pthread -o "$BUILD/pixels_pixman"
exec "$BUILD/pixels_pixman"
