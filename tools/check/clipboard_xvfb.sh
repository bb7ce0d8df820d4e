#!/usr/bin/env bash
# The clipboard between this program and another one (xclip) on a real display:
# what SetHTML offers, reading what xclip offers, and a picture joining xclip's
# content. Needs xvfb and xclip, and a build in build/ (or BUILD=dir).
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
for t in xvfb-run xclip; do command -v $t >/dev/null || { echo "needs $t" >&2; exit 2; }; done
cmake --build "$BUILD" --target clipboard_demo >/dev/null || exit 2
export DEMO=$(realpath "$BUILD/bin/clipboard_demo")
exec xvfb-run -a bash -c '
fails=0
check() { if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got [$2], want [$3]"; fails=$((fails+1)); fi; }
clip() { xclip -selection clipboard "$@"; }
# The targets besides the ones every owner answers.
targets() { clip -t TARGETS -o | grep -vxE "MULTIPLE|SAVE_TARGETS|TARGETS|TIMESTAMP" | LC_ALL=C sort | tr "\n" " "; }
wait_ready() { for i in $(seq 50); do grep -q ready "$1" 2>/dev/null && return; sleep 0.1; done; }

"$DEMO" set > /tmp/clip.$$ & pid=$!
wait_ready /tmp/clip.$$
check "targets" "$(targets)" "HTML Format STRING UTF8_STRING text/html text/plain;charset=utf-8 "
check "text/html" "$(clip -t text/html -o)" "<p>Hé</p>"
check "UTF8_STRING" "$(clip -t UTF8_STRING -o | od -An -c | tr -s " " | tr "\n" " ")" " o n e \r \n t w o \r \n "
check "STRING" "$(clip -t STRING -o | od -An -c | tr -s " " | tr "\n" " ")" " o n e \r \n t w o "
html=$(clip -t "HTML Format" -o)
start=$(echo "$html" | sed -n "s/^StartFragment:\([0-9]*\).*/\1/p" | sed "s/^0*//")
end=$(echo "$html" | sed -n "s/^EndFragment:\([0-9]*\).*/\1/p" | sed "s/^0*//")
check "CF_HTML fragment" "$(clip -t "HTML Format" -o | head -c $end | tail -c +$((start + 1)) | od -An -c | tr -s " " | tr "\n" " ")" " < p > H 303 251 < / p > \r \n "
check "CF_HTML source" "$(echo "$html" | grep SourceURL | tr -d "\r")" "SourceURL:a+b.htm"
kill $pid; wait $pid 2>/dev/null

printf "<i>x</i>" | clip -t text/html -i
sleep 0.2
check "read text/html" "$("$DEMO" get | head -1)" "html 1 [<i>x</i>]"
"$DEMO" add > /tmp/clip.$$ & pid=$!
wait_ready /tmp/clip.$$
check "picture joins" "$(targets)" "PNG image/png text/html "
check "kept html" "$(clip -t text/html -o)" "<i>x</i>"
kill $pid; wait $pid 2>/dev/null

printf "h\xc3\xa9llo" | clip -t UTF8_STRING -i
sleep 0.2
check "read text" "$("$DEMO" get | sed -n 2p)" "text 1 [héllo]"
rm -f /tmp/clip.$$
echo "$fails failed"
exit $fails
'
