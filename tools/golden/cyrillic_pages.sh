#!/usr/bin/env bash
# Writes the Cyrillic test pages under tests/fixtures/markup/: one UTF-8 page and
# its conversions by iconv to Windows-1251 and KOI8-R, each naming its own charset
# in a meta element (the text keeps to characters that both code pages have), and
# a KOI8-R page holding every byte from 80 to FF with the text iconv reads from
# it. Run from the repository root.
set -euo pipefail
out=tests/fixtures/markup
mkdir -p "$out"

page() {  # page META
  printf '<!DOCTYPE html>\n<html><head>%s<title>Проверка кодировки</title></head>\n' "$1"
  printf '<body><h1>Съешь же ещё этих мягких французских булок</h1>\n'
  printf '<p title="Ёлка">да выпей чаю. ЁЖИК &amp; ёжик - "кавычки", 5.</p></body></html>\n'
}

page '<meta charset="utf-8">' > "$out/cyrillic-utf8.html"
page '<meta http-equiv="Content-Type" content="text/html; charset=windows-1251">' |
  iconv -f UTF-8 -t CP1251 > "$out/cyrillic-cp1251.html"
page '<meta charset="koi8-r">' | iconv -f UTF-8 -t KOI8-R > "$out/cyrillic-koi8r.html"

{
  printf '<html><head><meta charset="koi8-r"></head><body><p>'
  for i in $(seq 128 255); do printf "\\x$(printf %02x "$i")"; done
  printf '</p></body></html>\n'
} > "$out/koi8r-all-bytes.html"
for i in $(seq 128 255); do printf "\\x$(printf %02x "$i")"; done | iconv -f KOI8-R -t UTF-8 > "$out/koi8r-all-bytes.txt"
