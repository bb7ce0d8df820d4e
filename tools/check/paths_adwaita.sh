#!/usr/bin/env bash
# Round trip of real SVG path data: every `d` attribute of the Adwaita icons
# (adwaita-icon-theme) is read and written back by the drawing layer's path, and
# rsvg-convert (librsvg2-bin) renders the original and the rewritten icon; ImageMagick
# compares them. Needs a build in build/ (or BUILD=dir).
# Usage: tools/check/paths_adwaita.sh [ZOOM]   (default 1; 4 renders four times larger)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
command -v rsvg-convert >/dev/null && command -v compare >/dev/null || {
  echo "needs librsvg2-bin and imagemagick" >&2
  exit 2
}
[ -d /usr/share/icons/Adwaita ] || { echo "needs adwaita-icon-theme" >&2; exit 2; }
cmake --build "$BUILD" --target draw >/dev/null
filter="$BUILD/pathdata_filter"
c++ -std=c++20 -O2 -Iplatform -Isrc tools/check/pathdata_filter.cpp \
  "$BUILD/src/draw/libdraw.a" "$BUILD/src/core/libcore.a" "$BUILD/platform/rtl/librtl.a" \
  -lz -pthread -o "$filter"
exec /usr/bin/python3 tools/check/paths_adwaita.py "$filter" /usr/share/icons/Adwaita "${1:-1}"
