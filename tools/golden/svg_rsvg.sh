#!/bin/bash
# What rsvg-convert (librsvg2-bin) draws for the SVG fixtures of the SVG elements:
# tests/fixtures/svg/rsvg/NAME.svg becomes NAME.png, on white. Where the design
# answers differently from SVG, NAME.expect.svg is that answer written for rsvg,
# and it is drawn in place of NAME.svg.
#
# Run from the source root: tools/golden/svg_rsvg.sh [FOLDER] (the text
# fixtures: tools/golden/svg_rsvg.sh tests/fixtures/svg/text; their fonts
# are those of fonts-dejavu-core).
set -euo pipefail
cd "${1:-tests/fixtures/svg/rsvg}"
for f in *.svg; do
  case "$f" in *.expect.svg) continue ;; esac
  name="${f%.svg}"
  src="$f"
  [ -f "$name.expect.svg" ] && src="$name.expect.svg"
  rsvg-convert -b white -o "$name.png" "$src"
done
