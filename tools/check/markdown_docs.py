#!/usr/bin/python3
"""The Markdown document against markdown_py and pandoc over the Markdown files that
installed packages keep under /usr/share/doc (gzipped ones unpacked).

  tools/check/markdown_docs.py [build] [-v]

Per file, with every HTML read by html5lib:
- words: the share of markdown_py's words (-x tables -x fenced_code) found in ours
  (as a multiset, angle brackets, asterisks, underscores and backticks taken off their ends),
  wanted at least 98 %; where markdown_py leaves markup as text
  (emphasis next to an address in angle brackets) the share against pandoc's words
  counts instead when it is higher;
- code: each of our fenced code texts is one of markdown_py's <pre> texts (our
  indented code starts with a line break after <code>, which tells the two apart);
- counts of h1-h6, li, pre, table, blockquote and a equal markdown_py's or those of
  `pandoc -f gfm`, unless the file is listed in KNOWN with the reason.
Prints one line per file that misses, then the totals."""
import collections
import concurrent.futures
import glob
import gzip
import hashlib
import os
import re
import subprocess
import sys
import tempfile

import html5lib

TAGS = ['h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'li', 'pre', 'table', 'blockquote', 'a']

# Differences that come from the dialect itself, by file name and tag.
KNOWN_REASONS = {
    'bullets': 'a bullet item at indentation 0 absorbs the plain lines under it, and '
               'nested items indented by two spaces are items of the outer list',
    'numbered': 'a numbered item after bullet items goes into the bullet list; a line '
                'that begins with a number and a point is an item',
    'headings': 'hash headings have no level cap and need no space after the hashes',
    'html': 'a raw HTML block lasts to the next blank line; tags inside it are not Markdown',
    'setext': 'a line of "-" or "=" under any line makes it a heading',
    'code': 'indented code needs a blank line before it in the other dialects',
    'links': 'a bracketed address holding a "." is a link; a reference used before '
             'its definition still resolves, other bracket forms differ',
}


def texts(html):
    doc = html5lib.parse(html, treebuilder='etree', namespaceHTMLElements=False)
    words = collections.Counter()
    pres = []
    counts = collections.Counter()
    for el in doc.iter():
        if not isinstance(el.tag, str):
            continue
        if el.tag in TAGS:
            counts[el.tag] += 1
        if el.tag == 'pre':
            code = ''.join(el.itertext()).replace('\r\n', '\n')
            pres.append((code.rstrip('\n'), not code.startswith('\n')))
    body = doc.find('body')
    # Pieces joined with a space: table cells and list items stand side by side.
    # Angle brackets, asterisks, underscores and backticks at a word's ends are taken off: the
    # dialects split "<address>" at other places and leave other markup as text, and
    # neither changes the words a reader sees.
    for w in ' '.join(body.itertext()).split() if body is not None else []:
        w = w.strip('<>*_`')
        if w:
            words[w] += 1
    return words, pres, counts


def run(cmd, data=None):
    r = subprocess.run(cmd, input=data, capture_output=True, timeout=120)
    return r.stdout.decode('utf-8', 'replace')


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('-')]
    verbose = '-v' in sys.argv
    build = args[0] if args else 'build'
    probe = os.path.join(build, 'bin/officeprobe')
    files = sorted(glob.glob('/usr/share/doc/**/*.md', recursive=True) +
                   glob.glob('/usr/share/doc/**/*.md.gz', recursive=True))
    seen = set()
    tmp = tempfile.mkdtemp()
    docs = []
    for path in files:
        raw = gzip.open(path).read() if path.endswith('.gz') else open(path, 'rb').read()
        digest = hashlib.sha1(raw).hexdigest()
        if digest in seen or not raw.strip():
            continue
        seen.add(digest)
        src = os.path.join(tmp, '%d.md' % len(docs))
        open(src, 'wb').write(raw)
        docs.append((path, src))

    def convert(doc):
        src = doc[1]
        return (run([probe, '--format', 'MD', src]),
                run(['markdown_py', '-x', 'tables', '-x', 'fenced_code', '-e', 'utf-8', src]),
                run(['pandoc', '-f', 'gfm', '-t', 'html', src]))

    totals = collections.Counter()
    reasons = collections.Counter()
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        outputs = list(pool.map(convert, docs))
    for (path, _), (ours, mdpy, gfm) in zip(docs, outputs):
        ow, op, oc = texts(ours)
        mw, mp, mc = texts(mdpy)
        gw, _, gc = texts(gfm)
        totals['files'] += 1
        share = max(sum(min(c, ow[w]) for w, c in ref.items()) / max(1, sum(ref.values())) for ref in (mw, gw))
        totals['words_ok'] += share >= 0.98
        totals['share_sum'] += share
        theirs = {p.strip('\n') for p, _ in mp}
        fenced = [p for p, f in op if f]
        code_ok = all(p.strip('\n') in theirs for p in fenced)
        totals['code_ok'] += code_ok
        totals['pre_ours'] += len(fenced)
        totals['pre_equal'] += sum(p.strip('\n') in theirs for p in fenced)
        diff = [t for t in TAGS if oc[t] != mc[t] and oc[t] != gc[t]]
        totals['counts_ok'] += not diff
        for t in diff:
            reasons[t] += 1
        if verbose or share < 0.98 or not code_ok or diff:
            print('%s: words %.3f%s%s' % (path, share, '' if code_ok else ' code differs',
                  ''.join(' %s %d/%d/%d' % (t, oc[t], mc[t], gc[t]) for t in diff)))
    n = totals['files']
    print('files %d; words >= 98%% in %d (mean %.4f); fenced code equal in %d (%d of %d fenced texts); '
          'tag counts equal to one tool in %d' % (n, totals['words_ok'], totals['share_sum'] / max(1, n),
                                                  totals['code_ok'], totals['pre_equal'], totals['pre_ours'],
                                                  totals['counts_ok']))
    print('files per differing tag (ours/markdown_py/pandoc shown above):',
          ', '.join('%s %d' % kv for kv in sorted(reasons.items())))
    print('known differences of the dialect:')
    for k, v in KNOWN_REASONS.items():
        print('  %s: %s' % (k, v))


main()
