#!/bin/sh
# The RTF processor's speed on a 50 MB LibreOffice export: the GPL text with
# headings, bold and italic runs goes through pandoc (HTML to ODT) and LibreOffice's
# RTF export; its body is repeated to 50 MB. bench_convert then runs the text-only
# processor and unrtf --text over the same file in one run (unrtf runs in the
# file's folder, where it writes the pictures it finds).
#
#   tools/check/rtf_speed.sh [build]
set -e
BUILD=${1:-build}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
/usr/bin/python3 - "$T" <<'PY'
import html, sys
t = sys.argv[1]
paras = [p.strip() for p in open('/usr/share/common-licenses/GPL-3').read().split('\n\n') if p.strip()]
out = []
for i, p in enumerate(paras):
    words = html.escape(' '.join(p.split())).split(' ')
    if len(words) < 8:
        out.append('<h2>%s</h2>' % ' '.join(words))
        continue
    words[1] = '<b>%s</b>' % words[1]
    words[4] = '<i>%s</i>' % words[4]
    out.append('<p>%s</p>' % ' '.join(words))
open(t + '/gpl.html', 'w').write('<html><body>' + '\n'.join(out) + '</body></html>')
PY
pandoc -f html -o "$T/gpl.odt" "$T/gpl.html"
soffice --headless --convert-to rtf --outdir "$T" "$T/gpl.odt" > /dev/null
/usr/bin/python3 "$(dirname "$0")/rtf_repeat_body.py" "$T/gpl.rtf" "$T/big.rtf" 50
RTF_BENCH_FILE="$T/big.rtf" "$BUILD/bin/bench_convert" --benchmark_filter='RTFTextOnly|Unrtf'
