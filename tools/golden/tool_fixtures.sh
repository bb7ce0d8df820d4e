#!/usr/bin/env bash
# Makes the small documents of the probes' contract test (tests/tools): one
# Markdown source written by pandoc as a presentation, an RTF document, an EPUB
# book and a FictionBook, so that each reader gets a real file of its format.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=tests/fixtures/tools
mkdir -p "$out"
cat > "$out/sample.md" <<'MD'
# Probe sample

First paragraph with a hard\
line break.

Second paragraph.
MD
for f in pptx rtf epub fb2; do
  pandoc -s --metadata title="Probe sample" "$out/sample.md" -o "$out/sample.$f"
done
