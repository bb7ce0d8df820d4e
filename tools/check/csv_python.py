#!/usr/bin/python3
"""A CSV file through python3's csv module, for checks of the CSV document.

  csv_python.py html FILE   the table HTML the CSV document writes, made with csv
  csv_python.py cells FILE  the cell matrix as JSON (list of rows)

The separator follows the document's rule: the first line that holds a comma, a
semicolon or a tab outside quotes decides: a tab when tabs outnumber both others,
else ";" when it has strictly more semicolons than commas. Rows
hold no empty lines; 1,000 rows a table."""
import csv
import html
import io
import json
import sys


def separator(text):
    quoted, commas, semis, tabs = False, 0, 0, 0
    for c in text:
        if c < ' ' and c != '\t' and commas + semis + tabs:
            break
        if c == '"':
            quoted = not quoted
        elif not quoted and c == ',':
            commas += 1
        elif not quoted and c == ';':
            semis += 1
        elif not quoted and c == '\t':
            tabs += 1
    if tabs > commas and tabs > semis:
        return '\t'
    return ';' if semis > commas else ','


def rows(path):
    raw = open(path, 'rb').read()
    for bom, enc in ((b'\xef\xbb\xbf', 'utf-8'), (b'\xff\xfe', 'utf-16-le'), (b'\xfe\xff', 'utf-16-be')):
        if raw.startswith(bom):
            text = raw[len(bom):].decode(enc, 'replace')
            break
    else:
        try:
            text = raw.decode('utf-8')
        except UnicodeDecodeError:
            text = raw.decode('cp1252', 'replace')
    sep = separator(text)
    return [r for r in csv.reader(io.StringIO(text, newline=''), delimiter=sep) if r]


def main():
    mode, path = sys.argv[1], sys.argv[2]
    table = rows(path)
    if mode == 'cells':
        json.dump(table, sys.stdout, ensure_ascii=False)
        return
    out = io.StringIO()
    out.write('<style>.csv {border-collapse:collapse} .csv td {padding: 3px; border: solid #eee 1px}</style>'
              '<div class="part docbody">')
    for start in range(0, len(table), 1000):
        out.write('<table class="csv">')
        for r in table[start:start + 1000]:
            out.write('<tr>' + ''.join('<td>%s</td>' % html.escape(c, quote=False) for c in r) + '</tr>')
        out.write('</table>')
    out.write('</div>')
    sys.stdout.write(out.getvalue())


main()
