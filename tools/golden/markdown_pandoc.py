#!/usr/bin/python3
"""Markdown samples through `pandoc -f commonmark`, as a golden table for the
Markdown document (tests/fixtures/convert/markdown-pandoc.tsv).

  tools/golden/markdown_pandoc.py            writes the table
  tools/golden/markdown_pandoc.py --compare BUILD
        also converts each sample with BUILD/bin/officeprobe and prints the
        share of samples whose HTML equals pandoc's after normalising (html5lib
        tree; tags with href/src only, text with white space collapsed), listing
        the ones that differ.

Columns: name, the sample (\\n, \\t and \\\\ escaped), pandoc's text with all white
space removed, and the reason when the dialect's text differs on purpose (empty
otherwise). The test compares our text, white space removed, with the third column
where the fourth is empty."""
import os
import re
import subprocess
import sys
import tempfile

import html5lib

SAMPLES = [
    ('paragraph', 'Just a line of text.'),
    ('joined', 'First line\nsecond line\nthird line.'),
    ('two-paragraphs', 'One.\n\nTwo.'),
    ('setext-h1', 'Title\n====='),
    ('setext-h2', 'Sub\n---'),
    ('atx', '# One\n\n## Two\n\n### Three ###'),
    ('rule', 'Above\n\n---\n\nBelow'),
    ('rule-stars', 'a\n\n* * *\n\nb'),
    ('bullets', '* one\n* two\n* three'),
    ('bullets-plus', '+ one\n+ two'),
    ('numbered', '1. one\n2. two\n3. three'),
    ('nested', '* outer\n    * inner\n* back'),
    ('quote', '> quoted text'),
    ('quote-nested', '> outer\n>\n> > inner'),
    ('indented-code', 'Text:\n\n    code line\n    second'),
    ('fence', '```\nplain <code>\n```'),
    ('fence-lang', '```python\nprint("hi")\n```'),
    ('fence-tilde', '~~~\n# not a heading\n~~~'),
    ('emphasis', 'Some *em* and _em_ text.'),
    ('strong', 'Some **strong** and __strong__ text.'),
    ('intraword', 'snake_case_name stays'),
    ('code-span', 'Use `a < b` here.'),
    ('code-double', 'Use ``a ` b`` here.'),
    ('escapes', 'Not \\*em\\* and \\_x\\_.'),
    ('entities', 'AT&amp;T &copy; 2024 & more'),
    ('inline-link', 'See [the site](http://example.com).'),
    ('link-title', 'See [it](http://example.com "Title").'),
    ('image', '![alt text](pic.png)'),
    ('reference', 'See [the site][ex].\n\n[ex]: http://example.com'),
    ('reference-collapsed', 'See [ex][].\n\n[ex]: http://example.com'),
    ('reference-shortcut', 'See [ex] now.\n\n[ex]: http://example.com'),
    ('autolink', 'Visit <http://example.com>.'),
    ('raw-html', '<div>\nraw block\n</div>'),
    ('inline-html', 'Some <span>inline</span> html.'),
    ('hard-break', 'line one  \nline two'),
    ('lt-gt', 'a < b and c > d'),
    ('undefined-ref', 'Array [1] and [x][missing] stay.'),
    ('heading-emphasis', '# A *big* title'),
    ('list-paragraphs', '* one\n\n* two'),
    ('mixed', '# Doc\n\nIntro with `code`.\n\n* a\n* b\n\n> note\n\nEnd.'),
]

# Samples whose text differs from pandoc's by the dialect's design.
KNOWN = {
    'code-double': 'a single backtick inside a double span is dropped',
}


def escape(s):
    return s.replace('\\', '\\\\').replace('\n', '\\n').replace('\t', '\\t')


def normalise(html):
    doc = html5lib.parse(html, treebuilder='etree', namespaceHTMLElements=False)
    out = []

    def walk(el):
        tag = el.tag if isinstance(el.tag, str) else None
        keep = tag and tag not in ('html', 'body', 'head', 'div', 'br')
        if keep:
            attrs = ''.join(' %s="%s"' % (k, el.get(k)) for k in ('href', 'src') if el.get(k) is not None)
            out.append('<%s%s>' % (tag, attrs))
        if el.text and tag:
            out.append(el.text)
        for child in el:
            walk(child)
            if child.tail:
                out.append(child.tail)
        if keep:
            out.append('</%s>' % tag)

    walk(doc)
    text = ''.join(out)
    text = re.sub(r'\s+', ' ', text)
    return re.sub(r' ?(</?[a-z0-9]+[^>]*>) ?', r'\1', text).strip()


def plain(html):
    doc = html5lib.parse(html, treebuilder='etree', namespaceHTMLElements=False)
    body = doc.find('body')
    return re.sub(r'\s+', '', ''.join(body.itertext()) if body is not None else '')


def pandoc(src):
    return subprocess.run(['pandoc', '-f', 'commonmark', '-t', 'html'], input=src.encode(),
                          capture_output=True, check=True).stdout.decode()


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    rows = []
    for name, src in SAMPLES:
        rows.append((name, src, pandoc(src)))
    if '--compare' in sys.argv:
        build = sys.argv[sys.argv.index('--compare') + 1]
        probe = os.path.join(build, 'bin/officeprobe')
        equal = 0
        with tempfile.TemporaryDirectory() as tmp:
            for name, src, theirs in rows:
                path = os.path.join(tmp, 's.md')
                open(path, 'w').write(src)
                ours = subprocess.run([probe, '--format', 'MD', path], capture_output=True).stdout.decode()
                a, b = normalise(ours), normalise(theirs)
                if a == b:
                    equal += 1
                else:
                    print('%s:\n  ours:   %s\n  pandoc: %s' % (name, a, b))
        print('equal HTML after normalising: %d of %d (%.1f %%)' % (equal, len(rows), 100.0 * equal / len(rows)))
        return
    path = os.path.join(root, 'tests/fixtures/convert/markdown-pandoc.tsv')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write('# name\tsample\tpandoc -f commonmark text without white space\tknown difference\n')
        for name, src, theirs in rows:
            f.write('%s\t%s\t%s\t%s\n' % (name, escape(src), escape(plain(theirs)), KNOWN.get(name, '')))
    print('wrote %s (%d samples)' % (path, len(rows)))


main()
