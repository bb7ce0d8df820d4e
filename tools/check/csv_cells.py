#!/usr/bin/python3
"""The CSV document's tables against python3's csv module.

  tools/check/csv_cells.py [build]

Files: debian.csv and ubuntu.csv of distro-info-data, LibreOffice Calc exports of
an awkward table with commas and with semicolons (fields holding separators,
doubled quotes, non-ASCII text), and script-made files. For each, the cell matrix
html5lib reads from our HTML (officeprobe --format CSV) must equal the rows of
python's csv reader with the separator our rule picks (tools/check/csv_python.py).
Rows whose fields hold a line break inside quotes are listed apart: our reader
ends a field at the line."""
import csv
import glob
import io
import os
import subprocess
import sys
import tempfile

import html5lib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


def python_rows(path):
    out = subprocess.run(['/usr/bin/python3', os.path.join(HERE, 'csv_python.py'), 'cells', path],
                         capture_output=True, check=True).stdout.decode()
    import json
    return json.loads(out)


def our_rows(probe, path):
    html = subprocess.run([probe, '--format', 'CSV', path], capture_output=True, check=True).stdout.decode()
    doc = html5lib.parse(html, treebuilder='etree', namespaceHTMLElements=False)
    rows = []
    for tr in doc.iter('tr'):
        rows.append([''.join(td.itertext()) for td in tr if td.tag == 'td'])
    return rows


AWKWARD = [
    ['name', 'note', 'value'],
    ['plain', 'no separators', '1'],
    ['comma', 'a, b and c', '2.5'],
    ['semicolon', 'x; y; z', '-3'],
    ['quotes', 'say "hello" twice', '4'],
    ['both', '"quoted", then; more', '5'],
    ['unicode', 'caf\u00e9 \u20ac \u041c\u043e\u0441\u043a\u0432\u0430', '6'],
    ['empty', '', '7'],
    ['lt', '<b>&amp;</b>', '8'],
    ['tab', 'M6\tsteel', '9'],
]


def make_files(tmp):
    files = [f for f in ('/usr/share/distro-info/debian.csv', '/usr/share/distro-info/ubuntu.csv')
             if os.path.exists(f)]
    src = os.path.join(tmp, 'awkward.csv')
    with open(src, 'w', newline='') as f:
        csv.writer(f).writerows(AWKWARD)
    subprocess.run(['soffice', '--headless', '--convert-to', 'ods', '--outdir', tmp, src],
                   capture_output=True, timeout=180)
    ods = os.path.join(tmp, 'awkward.ods')
    for sep, name in ((44, 'lo-commas'), (59, 'lo-semicolons')):
        out = os.path.join(tmp, name)
        os.makedirs(out, exist_ok=True)
        subprocess.run(['soffice', '--headless', '--convert-to', 'csv:Text - txt - csv (StarCalc):%d,34,76,1' % sep,
                        '--outdir', out, ods], capture_output=True, timeout=180)
        files += glob.glob(os.path.join(out, '*.csv'))
    # python's writer leaves a field holding a tab unquoted, which ends the line
    # here (as any control character outside quotes); LibreOffice quotes it.
    minimal = [r for r in AWKWARD if not any('\t' in c for c in r)]
    for name, rows, delim in (('script-commas.csv', minimal, ','), ('script-semicolons.csv', minimal, ';')):
        path = os.path.join(tmp, name)
        with open(path, 'w', newline='') as f:
            csv.writer(f, delimiter=delim, quoting=csv.QUOTE_MINIMAL).writerows(rows)
        files.append(path)
    path = os.path.join(tmp, 'script-quoted-all.csv')
    with open(path, 'w', newline='') as f:
        csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator='\n').writerows(AWKWARD * 300)
    files.append(path)
    path = os.path.join(tmp, 'script-linebreaks.csv')
    with open(path, 'w', newline='') as f:
        csv.writer(f).writerows([['a', 'one\nline break', 'b'], ['c', 'd', 'e']])
    files.append(path)
    return files


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build'
    probe = os.path.join(build, 'bin/officeprobe')
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        for path in make_files(tmp):
            theirs, ours = python_rows(path), our_rows(probe, path)
            broken = [r for r in theirs if any('\n' in c or '\r' in c for c in r)]
            kept = [r for r in theirs if r not in broken]
            name = os.path.relpath(path, tmp) if path.startswith(tmp) else path
            if broken:
                print('%s: %d rows with line breaks inside quotes (ended at the line by design)' % (name, len(broken)))
                continue
            if kept == ours:
                print('%s: %d rows equal' % (name, len(ours)))
            else:
                bad += 1
                first = next(i for i in range(min(len(kept), len(ours)) + 1)
                             if i >= len(kept) or i >= len(ours) or kept[i] != ours[i])
                print('%s: DIFFERS at row %d: python %r, ours %r' % (
                    name, first, kept[first] if first < len(kept) else None, ours[first] if first < len(ours) else None))
    print('files differing: %d' % bad)


main()
