#!/bin/sh
# Makes the encoded copies of one text that the file-reading tests read back,
# with iconv as the independent encoder. Run from the source root.
set -eu
dir=tests/fixtures/core/text
src=$dir/source.utf8
printf 'Gr\303\274\303\237e aus K\303\266ln \342\200\223 caf\303\251, na\303\257ve \342\202\254 5\r\n\342\200\234Quoted\342\200\235 \303\206\303\230\303\205 line two\n' > "$src"
iconv -f UTF-8 -t UTF-16LE "$src" > "$dir/utf16le_nobom.txt"
{ printf '\377\376'; cat "$dir/utf16le_nobom.txt"; } > "$dir/utf16le_bom.txt"
{ printf '\376\377'; iconv -f UTF-8 -t UTF-16BE "$src"; } > "$dir/utf16be_bom.txt"
{ printf '\357\273\277'; cat "$src"; } > "$dir/utf8_bom.txt"
cp "$src" "$dir/utf8_nobom.txt"
iconv -f UTF-8 -t CP1252 "$src" > "$dir/cp1252.txt"
