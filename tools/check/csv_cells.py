#!/usr/bin/python3
"""The CSV document's tables against python3's csv module.

  tools/check/csv_cells.py [build]

Files: debian.csv and ubuntu.csv of distro-info-data, LibreOffice Calc exports of
an awkward table with commas and with semicolons (fields holding separators,
doubled quotes, non-ASCII text), and script-made files. For each, the cell matrix
html5lib reads from our HTML (officeprobe --format CSV) must equal the rows of
python's csv reader with the separator our rule picks (tools/check/csv_python.py).
Fields holding line breaks (inside quotes) and tabs (python leaves them
unquoted) are among the cases. A separator at the end of a line adds no cell of
ours, where python adds an empty one: such rows count as equal and are counted.

With --page, also converts LibreOffice's CSV of an HTML page whose cells hold
several lines (python3-doc's codecs page when installed)."""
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


PAGE = '/usr/share/doc/python3/html/library/codecs.html'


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
    # python's writer leaves a field holding a tab unquoted; LibreOffice quotes it.
    for name, rows, delim in (('script-commas.csv', AWKWARD, ','), ('script-semicolons.csv', AWKWARD, ';')):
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
        csv.writer(f).writerows([['a', 'one\nline break', 'b'], ['c', 'd', 'e'],
                                 ['crlf', 'two\r\nlines, "quoted"', 'f'], ['blank', 'ends\n\n', 'g']])
    files.append(path)
    # A cell of several lines in LibreOffice's own writing.
    lines = os.path.join(tmp, 'lines.csv')
    with open(lines, 'w', newline='') as f:
        csv.writer(f).writerows([['item', 'notes'], ['one', 'first line\nsecond line'], ['two', 'x;y\n\nz']])
    subprocess.run(['soffice', '--headless', '--convert-to', 'ods', '--outdir', tmp, lines],
                   capture_output=True, timeout=180)
    out = os.path.join(tmp, 'lo-lines')
    os.makedirs(out, exist_ok=True)
    subprocess.run(['soffice', '--headless', '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76,1',
                    '--outdir', out, os.path.join(tmp, 'lines.ods')], capture_output=True, timeout=180)
    files += glob.glob(os.path.join(out, '*.csv'))
    if '--page' in sys.argv and os.path.exists(PAGE):
        out = os.path.join(tmp, 'lo-page')
        os.makedirs(out, exist_ok=True)
        subprocess.run(['soffice', '--headless', '--infilter=HTML (StarCalc)', '--convert-to',
                        'csv:Text - txt - csv (StarCalc):44,34,76,1', '--outdir', out, PAGE],
                       capture_output=True, timeout=300)
        files += glob.glob(os.path.join(out, '*.csv'))
    return files


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    build = args[0] if args else 'build'
    probe = os.path.join(build, 'bin/officeprobe')
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        for path in make_files(tmp):
            theirs, ours = python_rows(path), our_rows(probe, path)
            # An HTML reader sees a CR LF in a cell as one line feed.
            theirs = [[c.replace('\r\n', '\n').replace('\r', '\n') for c in r] for r in theirs]
            # A separator that ends a line adds no cell of ours (by design), where
            # python's reader adds an empty one.
            trailing = sum(len(r) == len(o) + 1 and r[-1] == '' and r[:-1] == o for r, o in zip(theirs, ours))
            kept = [r[:-1] if len(r) == len(o) + 1 and r[-1] == '' and r[:-1] == o else r
                    for r, o in zip(theirs, ours)] + theirs[len(ours):]
            name = os.path.relpath(path, tmp) if path.startswith(tmp) else path
            breaks = sum(any('\n' in c for c in r) for r in theirs)
            tabs = sum(any('\t' in c for c in r) for r in theirs)
            if kept == ours:
                print('%s: %d rows equal (%d with line breaks, %d with tabs in a cell; %d without the empty cell after '
                      'a final separator)' % (name, len(ours), breaks, tabs, trailing))
            else:
                bad += 1
                first = next(i for i in range(min(len(kept), len(ours)) + 1)
                             if i >= len(kept) or i >= len(ours) or kept[i] != ours[i])
                print('%s: DIFFERS at row %d: python %r, ours %r' % (
                    name, first, kept[first] if first < len(kept) else None, ours[first] if first < len(ours) else None))
    print('files differing: %d' % bad)


main()
