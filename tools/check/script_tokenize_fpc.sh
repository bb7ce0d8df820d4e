#!/bin/sh
# Tokenizes every .pp file of Debian's fpc-source with an accepting error
# handler (run it with a sanitizer build's vtrun to check for crashes) and
# compares the final line count with wc -l wherever no string ran unterminated.
#   tools/check/script_tokenize_fpc.sh [path/to/vtrun]
set -e
VTRUN=${1:-build-asan/bin/vtrun}
SRC=/usr/share/fpcsrc/3.2.2
[ -d "$SRC" ] || { echo "needs fpc-source-3.2.2"; exit 1; }
out=$(mktemp)
find "$SRC" -name '*.pp' -print0 | xargs -0 -n 200 "$VTRUN" --scan > "$out"
awk -F'\t' '
  { files++ }
  $4 > 0 { skipped++; next }
  {
    cmd = "wc -l < \"" $5 "\""; cmd | getline wc; close(cmd)
    if (wc + 0 != $1 + 0) { bad++; if (bad <= 10) print "line mismatch: " $5 " ours " $1 " wc " wc }
  }
  END { printf "%d files, %d with an unterminated string, %d line mismatches\n", files, skipped, bad + 0; exit bad > 0 }
' "$out"
rm -f "$out"
