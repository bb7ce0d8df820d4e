#!/usr/bin/env bash
# Writes test pages under tests/fixtures/markup/ whose meta element names the
# charset only after a title, as many pages do: a UTF-8 original and its
# conversion by iconv to Windows-1251, KOI8-R (Russian text) and ISO-8859-15
# (French text with the characters that code page adds to Latin-1); the KOI8-R
# page leaves out the quotes and dash that code page lacks. Run from the
# repository root.
set -euo pipefail
out=tests/fixtures/markup
mkdir -p "$out"

page() {  # page CHARSET TITLE BODY
  printf '<!DOCTYPE html>\n<html><head><title>%s</title>\n' "$2"
  printf '<meta http-equiv="Content-Type" content="text/html; charset=%s"></head>\n' "$1"
  printf '<body><p title="%s">%s</p></body></html>\n' "$2" "$3"
}

ru_title='Съешь же ещё этих булок'
ru_body='Да выпей чаю, ЁЖИК &amp; ёжик: «кавычки» — тире.'
fr_title='Œuvre à 5 €'
fr_body='Ça coûte 5 € : œufs, Š, ž, Ÿ &amp; «guillemets».'

page windows-1251 "$ru_title" "$ru_body" > "$out/late-meta-cp1251.utf8.html"
iconv -f UTF-8 -t CP1251 "$out/late-meta-cp1251.utf8.html" > "$out/late-meta-cp1251.html"
ru_koi=${ru_body//«/\"}
ru_koi=${ru_koi//»/\"}
page koi8-r "$ru_title" "${ru_koi//—/-}" > "$out/late-meta-koi8r.utf8.html"
iconv -f UTF-8 -t KOI8-R "$out/late-meta-koi8r.utf8.html" > "$out/late-meta-koi8r.html"
page iso-8859-15 "$fr_title" "$fr_body" > "$out/late-meta-iso8859-15.utf8.html"
iconv -f UTF-8 -t ISO-8859-15 "$out/late-meta-iso8859-15.utf8.html" > "$out/late-meta-iso8859-15.html"
