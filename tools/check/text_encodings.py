#!/usr/bin/python3
"""Text and HTML files in several encodings, made by iconv, against python3's
decoding of the same bytes.

  tools/check/text_encodings.py [build]

Encodings: UTF-8 with and without a byte-order mark, UTF-16LE and UTF-16BE with
marks, windows-1252. The text document's text (officeprobe --text --format TXT)
and the HTML container's HTML (--html --format HTML) must equal the text python
decodes."""
import os
import subprocess
import sys
import tempfile

TEXT = ('Caf\u00e9 cr\u00e8me \u2014 na\u00efve \u201cquotes\u201d \u20ac 5\n'
        'second line \u00fc\u00f6\u00e4 \u00df <b>&amp;</b>\n')
HTML = '<html><body><p>' + TEXT.replace('\n', ' ') + '</p></body></html>'


def iconv(data, enc):
    return subprocess.run(['iconv', '-f', 'UTF-8', '-t', enc], input=data.encode(), capture_output=True,
                          check=True).stdout


def variants(text):
    utf8 = iconv(text, 'UTF-8')
    return [('utf-8', utf8, utf8.decode('utf-8')),
            ('utf-8-bom', b'\xef\xbb\xbf' + utf8, utf8.decode('utf-8')),
            ('utf-16le-bom', b'\xff\xfe' + iconv(text, 'UTF-16LE'), text),
            ('utf-16be-bom', b'\xfe\xff' + iconv(text, 'UTF-16BE'), text),
            ('windows-1252', iconv(text, 'WINDOWS-1252'), iconv(text, 'WINDOWS-1252').decode('cp1252'))]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build'
    probe = os.path.join(build, 'bin/officeprobe')
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        for kind, text, mode, fmt in (('text', TEXT, '--text', 'TXT'), ('html', HTML, '--html', 'HTML')):
            for name, data, expected in variants(text):
                path = os.path.join(tmp, name)
                open(path, 'wb').write(data)
                got = subprocess.run([probe, mode, '--format', fmt, path], capture_output=True,
                                     check=True).stdout.decode()
                # The probe ends its output with a line break when the text has none.
                ok = got == expected or got == expected + '\n'
                bad += not ok
                print('%s %s: %s' % (kind, name, 'equal' if ok else 'DIFFERS: %r' % got[:80]))
    print('differing: %d' % bad)


main()
