#!/usr/bin/env bash
# Makes the encrypted PDF fixtures under tests/fixtures/pdf/encrypted from three of
# the plain fixtures (groff-objstm: several pages and fonts; pdfmarks: outline and
# an XMP metadata stream; filters: UTF-16 title, LZW/ASCII85/predictor streams) and
# a small file with link annotations written here, each encrypted by qpdf with the
# empty user password in every method qpdf writes, with and without object
# streams; five (RC4 40 and 128, AES-128, AES-256 revisions 5 and 6) with the user
# password "secret" and the owner password "owner", and one with a password of 40
# characters; and revision-6 files whose key
# the round rule of the revision-6 hash decides (tools/golden/pdf_encrypted.py
# picks them). Then the golden tables (tools/golden/pdf_encrypted.py --golden).
# qpdf draws random salts and vectors, so a new run makes other (equally valid) files.
# Needs: qpdf, poppler-utils, python3-cryptography.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=tests/fixtures/pdf
out=$src/encrypted
rm -rf "$out"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One page, two link annotations (one in a direct action, one whose action is an
# object of its own), a PDFDocEncoding title and a one-entry outline.
/usr/bin/python3 - "$tmp/links-raw.pdf" <<'PY'
import sys
content = b"BT /F1 18 Tf 72 720 Td (Links to elsewhere) Tj ET"
objs = [
    b"<</Type/Catalog/Pages 2 0 R/Outlines 7 0 R>>",
    b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
    b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>"
    b"/Annots[6 0 R 9 0 R]>>",
    b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream",
    b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
    b"<</Type/Annot/Subtype/Link/Rect[72 700 300 740]/A<</S/URI/URI(https://example.org/a?b=c&d=\\(e\\))>>>>",
    b"<</Type/Outlines/First 8 0 R/Last 8 0 R/Count 1>>",
    b"<</Title<FEFF004C0069006E006B00A0007300200437>/Parent 7 0 R/Dest[3 0 R/Fit]>>",
    b"<</Type/Annot/Subtype/Link/Rect[72 600 300 640]/A 10 0 R>>",
    b"<</S/URI/URI(mailto:someone@example.org)>>",
    b"<</Title(Links \\225 and \\240 signs)/Producer(a script)>>",
]
out = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"
offs = []
for i, o in enumerate(objs, 1):
    offs.append(len(out))
    out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
x = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offs)
out += b"trailer\n<</Size %d/Root 1 0 R/Info 11 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
open(sys.argv[1], "wb").write(out)
PY
qpdf --object-streams=disable --deterministic-id "$tmp/links-raw.pdf" "$tmp/links.pdf"
cp "$src/groff-objstm.pdf" "$tmp/groff.pdf"
cp "$src/pdfmarks.pdf" "$src/filters.pdf" "$tmp/"

methods=(
  "rc4-40:40"
  "rc4-128:128"
  "rc4-v4:128 --force-V4"
  "aes-128:128 --use-aes=y"
  "aes-128-cm:128 --use-aes=y --cleartext-metadata"
  "aes-256-r5:256 --force-R5"
  "aes-256:256"
)
enc() {  # enc IN OUT USER "KEYLEN OPTIONS" [qpdf options]
  local in=$1 o=$2 user=$3 spec=$4
  shift 4
  # shellcheck disable=SC2086
  qpdf --allow-weak-crypto "$@" --encrypt "$user" owner $spec -- "$in" "$o" || [ $? -eq 3 ]
}
for base in groff pdfmarks filters links; do
  for m in "${methods[@]}"; do
    name=${m%%:*}
    spec=${m#*:}
    enc "$tmp/$base.pdf" "$out/$base-$name.pdf" "" "$spec" --object-streams=disable
    enc "$tmp/$base.pdf" "$out/$base-$name-objstm.pdf" "" "$spec" --object-streams=generate
  done
done
for m in "rc4-40:40" "rc4-128:128" "aes-128:128 --use-aes=y" "aes-256-r5:256 --force-R5" "aes-256:256"; do
  enc "$tmp/groff.pdf" "$out/secret-${m%%:*}.pdf" secret "${m#*:}" --object-streams=disable
done
# A password longer than the 32 bytes that count.
enc "$tmp/links.pdf" "$out/long-rc4-128.pdf" "$(/usr/bin/python3 tools/golden/pdf_encrypted.py --long-password)" 128 \
  --object-streams=disable

# Revision-6 files: 200 made, those kept whose key depends on counting the rounds
# of the hash from 1 rather than from 0.
for n in $(seq 1 200); do
  enc "$tmp/links.pdf" "$tmp/r6-$n.pdf" "" "256" --object-streams=disable
done
/usr/bin/python3 tools/golden/pdf_encrypted.py --pick-rounds "$tmp" "$out"
/usr/bin/python3 tools/golden/pdf_encrypted.py --golden
ls -l "$out" | head -5
du -sh "$out"
