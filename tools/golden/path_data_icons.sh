#!/usr/bin/env bash
# Writes tests/fixtures/draw/path_data_icons.tsv: the path data of a few Adwaita
# icons (adwaita-icon-theme) with the text the path writes back for each, kept
# only after rsvg-convert renders the rewritten icons like the originals (see
# tools/check/paths_adwaita.sh). Lines: icon, path data, written text, by tabs.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
ICONS=/usr/share/icons/Adwaita/scalable
picked=(emotes/face-surprise-symbolic status/network-wired-offline-symbolic
  legacy/web-browser-symbolic legacy/preferences-system-parental-controls-symbolic
  places/folder-templates-symbolic emotes/emote-love-symbolic
  legacy/accessories-text-editor-symbolic)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/icons"
for i in "${picked[@]}"; do cp "$ICONS/$i.svg" "$tmp/icons/${i//\//_}.svg"; done
cmake --build "$BUILD" --target draw >/dev/null
c++ -std=c++20 -O2 -Iplatform -Isrc tools/check/pathdata_filter.cpp \
  "$BUILD/src/draw/libdraw.a" "$BUILD/src/core/libcore.a" "$BUILD/platform/rtl/librtl.a" \
  -lz -pthread -o "$tmp/filter"
/usr/bin/python3 tools/check/paths_adwaita.py "$tmp/filter" "$tmp/icons" 1
out=tests/fixtures/draw/path_data_icons.tsv
mkdir -p "$(dirname "$out")"
for i in "${picked[@]}"; do
  grep -o ' d="[^"]*"' "$ICONS/$i.svg" | sed 's/^ d="//; s/"$//' | while IFS= read -r d; do
    printf '%s\t%s\t%s\n' "$i" "$d" "$(printf '%s\n' "$d" | "$tmp/filter")"
  done
done >"$out"
echo "wrote $out ($(wc -l <"$out") path data)"
