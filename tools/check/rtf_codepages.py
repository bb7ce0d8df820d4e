#!/usr/bin/python3
"""Checks the RTF tokenizer's decoding against independent encoders: translated
message texts (Linux-PAM's catalogues through msgunfmt) are written as RTF in every
code page of the charset and language tables, with bytes from python3's codecs or,
for the Mac pages, perl's Encode, and declared by \\ansicpg, \\fcharset, \\lang or
given as \\u characters with \\uc0-\\uc2 fallbacks; the text-only paragraphs
rtfprobe reads must equal the source texts. With soffice and pandoc present the
same texts also go through pandoc (HTML to ODT) and LibreOffice's RTF export.

    /usr/bin/python3 tools/check/rtf_codepages.py [build/bin/rtfprobe]
"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

PROBE = sys.argv[1] if len(sys.argv) > 1 else 'build/bin/rtfprobe'
TMP = tempfile.mkdtemp(prefix='rtfcp')

# Code page -> (language of the texts, python codec or perl encoding with "perl:").
PAGES = {
    1252: ('fr', 'cp1252'), 10000: ('fr', 'perl:MacRoman'), 437: ('fr', 'cp437'), 850: ('fr', 'cp850'),
    1250: ('pl', 'cp1250'), 10029: ('pl', 'perl:MacCentralEurRoman'), 1251: ('ru', 'cp1251'),
    10007: ('ru', 'perl:MacCyrillic'), 1253: ('el', 'cp1253'), 10006: ('el', 'perl:MacGreek'),
    1254: ('tr', 'cp1254'), 10081: ('tr', 'perl:MacTurkish'), 1255: ('he', 'cp1255'),
    10005: ('he', 'perl:MacHebrew'), 1256: ('ar', 'cp1256'), 10004: ('ar', 'perl:MacArabic'),
    1257: ('lt', 'cp1257'), 1258: ('vi', 'cp1258'), 874: ('th', 'cp874'), 10021: ('th', 'perl:MacThai'),
    932: ('ja', 'cp932'), 10001: ('ja', 'perl:MacJapanese'), 936: ('zh_CN', 'gbk'),
    10008: ('zh_CN', 'perl:MacChineseSimp'), 20936: ('zh_CN', 'gb2312'), 950: ('zh_TW', 'cp950'),
    10002: ('zh_TW', 'perl:MacChineseTrad'), 949: ('ko', 'cp949'), 10003: ('ko', 'perl:MacKorean'),
    1361: ('ko', 'johab'),
}
CHARSETS = {1252: 0, 10000: 77, 10001: 78, 10003: 79, 10008: 80, 10002: 81, 10005: 83, 10004: 84, 10006: 85,
            10081: 86, 10021: 87, 10029: 88, 10007: 89, 932: 128, 949: 129, 1361: 130, 936: 134, 950: 136,
            1253: 161, 1254: 162, 1258: 163, 1255: 177, 1256: 178, 1257: 186, 1251: 204, 874: 222, 1250: 238,
            437: 254, 850: 255}
LANGS = {1252: 1036, 1250: 1045, 1251: 1049, 1253: 1032, 1254: 1055, 1255: 1037, 1256: 1025, 1257: 1063,
         1258: 1066, 932: 1041, 949: 1042, 950: 1028, 20936: 2052, 437: 1079, 850: 2128}
PERL_ENCODE = r'''
use Encode;
binmode STDIN, ":utf8";
while (my $l = <STDIN>) {
  chomp $l;
  my $b = eval { encode($ARGV[0], $l, Encode::FB_CROAK) };
  print defined($b) ? unpack("H*", $b) : "-", "\n";
}
'''


def texts(lang, limit=25):
    out = []
    for domain in ('Linux-PAM', 'apt', 'dpkg'):
        path = '/usr/share/locale/%s/LC_MESSAGES/%s.mo' % (lang, domain)
        if os.path.exists(path):
            out += catalogue_texts(path)
    return out[:limit]


def catalogue_texts(path):
    po = subprocess.run(['msgunfmt', path], check=True, capture_output=True, text=True).stdout
    out = []
    for m in re.finditer(r'^msgstr "(.+)"$', po, re.M):
        s = m.group(1).encode().decode('unicode_escape').encode('latin-1').decode('utf-8')
        s = s.strip()
        if s and all(c >= ' ' for c in s) and not any(c in s for c in '\\{}'):
            out.append(s)
    return out


def encode_all(codec, lines):
    """The bytes of each line in the code page, None where it lacks a character."""
    if codec.startswith('perl:'):
        res = subprocess.run(['perl', '-e', PERL_ENCODE, codec[5:]], input='\n'.join(lines) + '\n',
                             check=True, capture_output=True, text=True).stdout.split('\n')
        return [None if h == '-' else bytes.fromhex(h) for h in res[:len(lines)]]
    out = []
    for s in lines:
        try:
            out.append(s.encode(codec))
        except UnicodeEncodeError:
            try:
                out.append(unicodedata.normalize('NFD', s).encode(codec))
            except UnicodeEncodeError:
                out.append(None)
    return out


def hex_escaped(data):
    return ''.join(chr(b) if 0x20 <= b < 0x80 and b not in b'\\{}' else "\\'%02x" % b for b in data)


def u_escaped(s, uc):
    out = ''
    for unit in [s.encode('utf-16-le')[i:i + 2] for i in range(0, len(s.encode('utf-16-le')), 2)]:
        v = int.from_bytes(unit, 'little')
        if v < 0x80:
            out += chr(v)
        else:
            # Without fallback characters the word needs its delimiting blank.
            out += '\\u%d' % (v - 65536 if v > 32767 else v) + ('?' * uc if uc else ' ')
    return out


def probe_text(rtf):
    path = os.path.join(TMP, 'x.rtf')
    with open(path, 'wb') as f:
        f.write(rtf.encode('latin-1'))
    r = subprocess.run([PROBE, 'text', path], capture_output=True)
    if r.returncode:
        return None, r.stderr.decode(errors='replace')
    return r.stdout.decode('utf-8').split('\n')[:-1], ''


def norm(s):
    return unicodedata.normalize('NFC', s)


def check(name, rtf, expected):
    got, err = probe_text(rtf)
    if got is None:
        print('FAIL %s: %s' % (name, err.strip()))
        return False
    got = [norm(g) for g in got if g.strip()]
    exp = [norm(e) for e in expected]
    if got != exp:
        bad = next((i for i in range(min(len(got), len(exp))) if got[i] != exp[i]), min(len(got), len(exp)))
        print('FAIL %s: paragraph %d: %r != %r' % (name, bad, got[bad] if bad < len(got) else None,
                                                     exp[bad] if bad < len(exp) else None))
        return False
    return True


def main():
    results = []
    for cp, (lang, codec) in PAGES.items():
        lines = texts(lang, 400)
        enc = encode_all(codec, lines)
        pairs = [(l, b) for l, b in zip(lines, enc) if b is not None][:25]
        src = [l for l, _ in pairs]
        if not src:
            print('SKIP %d: no text fits' % cp)
            continue
        body = ''.join(hex_escaped(b) + '\\par\n' for _, b in pairs)
        variants = {'ansicpg': '{\\rtf1\\ansi\\ansicpg%d %s}' % (cp, body)}
        if cp in CHARSETS:
            variants['fcharset'] = ('{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset%d X;}}'
                                    '\\f1 %s}' % (CHARSETS[cp], body))
        if cp in LANGS:
            variants['lang'] = '{\\rtf1\\ansi\\ansicpg1252\\lang%d %s}' % (LANGS[cp], body)
        for uc in (0, 1, 2):
            variants['uc%d' % uc] = ('{\\rtf1\\ansi\\ansicpg%d\\uc%d %s}' %
                                     (cp, uc, ''.join(u_escaped(l, uc) + '\\par\n' for l in src)))
        for name, rtf in variants.items():
            results.append(check('%d %s' % (cp, name), rtf, src))
    print('%d of %d code-page files read back their texts' % (sum(results), len(results)))
    if shutil.which('soffice') and shutil.which('pandoc'):
        ok = 0
        langs = sorted({lang for lang, _ in PAGES.values()})
        for lang in langs:
            src = texts(lang)
            page = os.path.join(TMP, lang + '.html')
            with open(page, 'w') as f:
                f.write('<html><body>' + ''.join('<p>%s</p>' % html.escape(s) for s in src) + '</body></html>')
            odt = os.path.join(TMP, lang + '.odt')
            subprocess.run(['pandoc', '-f', 'html', '-o', odt, page], check=True)
            subprocess.run(['soffice', '--headless', '--convert-to', 'rtf', '--outdir', TMP, odt], check=True,
                           capture_output=True)
            with open(os.path.join(TMP, lang + '.rtf'), 'rb') as f:
                rtf = f.read().decode('latin-1')
            # HTML collapses runs of blanks before pandoc writes the document.
            ok += check('libreoffice %s' % lang, rtf, [re.sub(' +', ' ', t) for t in src])
        print('%d of %d LibreOffice exports read back their texts' % (ok, len(langs)))
    else:
        print('soffice or pandoc missing: LibreOffice exports not checked')
    shutil.rmtree(TMP)
    return 0 if all(results) else 1


if __name__ == '__main__':
    sys.exit(main())
