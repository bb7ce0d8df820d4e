#!/bin/bash
# What rsvg-convert (librsvg2-bin) draws for the SVG image fixtures of
# tests/fixtures/svg/image: NAME.svg becomes NAME.png, on white. The fixtures
# name Adwaita icons (adwaita-icon-theme) by absolute path, which rsvg reads only
# beside the SVG: the SVG is drawn from a scratch folder holding the icons.
# Where the design answers differently from SVG, NAME.expect.svg is that answer
# written for rsvg, and it is drawn in place of NAME.svg.
#
# Run from the source root: tools/golden/svg_image_rsvg.sh
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for f in tests/fixtures/svg/image/*.svg; do
  case "$f" in *.expect.svg) continue ;; esac
  out="${f%.svg}.png"
  [ -f "${f%.svg}.expect.svg" ] && f="${f%.svg}.expect.svg"
  sed 's|/usr/share/icons/Adwaita/\([^/]*\)/\([^/]*\)/|\1-\2-|g' "$f" > "$scratch/in.svg"
  grep -o '/usr/share/icons/Adwaita/[^"]*' "$f" | sort -u | while read -r icon; do
    rel=${icon#/usr/share/icons/Adwaita/}
    cp "$icon" "$scratch/${rel//\//-}"
  done
  rsvg-convert -b white -o "$out" "$scratch/in.svg"
done
