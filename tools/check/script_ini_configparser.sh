#!/bin/sh
# Settings files between scripts and python3's configparser: a file a script
# writes reads back in configparser with the same sections and values, and one
# configparser writes reads in a script with the values it was given.
#   tools/check/script_ini_configparser.sh [build folder]
set -e
build=${1:-build}
dir=$(mktemp -d /tmp/inicheckXXXXXX)
trap 'rm -rf "$dir"' EXIT

cat > "$dir/write.vt" <<EOF
i := TIniFile.Create('$dir/script.ini');
i.WriteString('Font', 'Family', 'Glyph Sans é');
i.WriteInteger('Font', 'Size', -12);
i.WriteBool('Font', 'Bold', true);
i.WriteFloat('Font', 'Scale', 1.25);
i.WriteString('Font', 'Family', 'Glyph Serif');
i.WriteDate('Dates', 'Made', EncodeDate(2024, 3, 5));
i.WriteDateTime('Dates', 'Saved', EncodeDate(2024, 3, 5) + EncodeTime(13, 45, 10, 0));
i.WriteTime('Dates', 'At', EncodeTime(7, 8, 9, 0));
i.WriteString('Empty', 'Key', '');
i.WriteString('Gone', 'x', '1');
i.EraseSection('Gone');
i.free;
EOF
"$build/bin/vtrun" "$dir/write.vt"
/usr/bin/python3 - "$dir/script.ini" <<'PY'
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
with open(sys.argv[1], encoding="utf-8") as f:
    c.read_file(f)
got = {s: dict(c[s]) for s in c.sections()}
want = {
    "Font": {"Family": "Glyph Serif", "Size": "-12", "Bold": "1", "Scale": "1.25"},
    "Dates": {"Made": "5-3-24", "Saved": "5-3-24 13:45:10", "At": "07:08:09"},
    "Empty": {"Key": ""},
}
assert got == want, got
print("configparser reads the script's file: %d sections equal" % len(want))
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c["Main"] = {"Name": "Glyph é", "Count": "31", "Ratio": "0.5", "Flag": "0", "When": "5-3-24 13:45:10"}
c["Other"] = {"neg": "-7"}
with open(sys.argv[1].replace("script.ini", "python.ini"), "w", encoding="utf-8") as f:
    c.write(f)
PY
cat > "$dir/read.vt" <<EOF
i := TIniFile.Create('$dir/python.ini');
l := TStringList.Create;
i.ReadSections(l); print(l.CommaText);
i.ReadSection('Main', l); print(l.CommaText);
print(i.ReadString('Main', 'Name', '?'), '|', i.ReadInteger('Main', 'Count', 0), '|', i.ReadFloat('Main', 'Ratio', 0), '|',
  i.ReadBool('Main', 'Flag', true), '|', FormatDateTime('yyyy-mm-dd hh:nn:ss', i.ReadDateTime('Main', 'When', 0)), '|',
  i.ReadInteger('other', 'NEG', 0));
l.free; i.free;
EOF
got=$("$build/bin/vtrun" "$dir/read.vt")
want='Main,Other
Name,Count,Ratio,Flag,When
Glyph é|31|0.5|False|2024-03-05 13:45:10|-7'
if [ "$got" != "$want" ]; then
  printf 'script read of configparser file differs:\n%s\n' "$got"
  exit 1
fi
echo "a script reads configparser's file: values equal"
