#!/usr/bin/python3
"""The facts docprobe prints, as chromium (chromium-headless-shell) sees them.

  docprobe_chromium.py tree|title|style|boxes|size|scroll|words|lines|table|selectall|textnodes|caret [--width N] [--height N] [--select SEL]
                       [--props LIST] [--xhtml] page.html

An inline script appended to a copy of the page writes the JSON into the page,
which is read back with --dump-dom. --xhtml reads the page as XML (as the
debian-reference pages are written: "<a id=x/>" is an empty element, no table
section is implied). Used by the golden scripts beside it and by hand:

  /usr/bin/python3 tools/golden/docprobe_chromium.py style --select h1 --props color page.html
"""
import argparse
import html
import json
import os
import re
import shutil
import subprocess
import tempfile

PROBE = r"""<script id='dp-probe'>//<![CDATA[
(function () {
  const mode = %(mode)s, sel = %(select)s, props = %(props)s, data = %(data)s;
  const out = {};
  const below = [document.body, ...document.body.querySelectorAll('*')].filter(e => e.id !== 'dp-probe');
  // The body's text nodes in document order (the probe's own left out).
  const texts = () => {
    const list = [], walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let t = walk.nextNode(); t; t = walk.nextNode())
      if (!t.parentElement || t.parentElement.id !== 'dp-probe') list.push(t);
    return list;
  };
  const picked = e => sel.startsWith('#') ? e.id === sel.slice(1)
                    : sel.startsWith('.') ? e.classList.contains(sel.slice(1))
                    : e.tagName.toLowerCase() === sel;
  if (mode === 'tree') {
    out.elements = below.map(e => ({tag: e.tagName.toLowerCase(), class: e.getAttribute('class') || ''}));
  } else if (mode === 'title') {
    out.title = document.title;
    out.quirks = document.compatMode === 'BackCompat';
    out.encoding = document.characterSet;
  } else if (mode === 'style') {
    out.elements = below.filter(picked).map(e => {
      const s = getComputedStyle(e), p = {};
      for (const n of props) p[n] = s.getPropertyValue(n);
      return {tag: e.tagName.toLowerCase(), props: p};
    });
  } else if (mode === 'boxes') {
    out.elements = below.filter(e => !sel || picked(e)).filter(e => getComputedStyle(e).display !== 'none').map(e => {
      const r = e.getBoundingClientRect();
      return {tag: e.tagName.toLowerCase(), id: e.id, x: r.x + scrollX, y: r.y + scrollY, w: r.width, h: r.height};
    });
  } else if (mode === 'words') {
    // Every word (a run of non-blanks) of the picked elements' text, one entry per
    // client rectangle (a word broken across lines has two), in document coordinates.
    out.elements = below.filter(e => !sel || picked(e)).filter(e => getComputedStyle(e).display !== 'none').map(e => {
      const words = [];
      const walk = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
      for (let t = walk.nextNode(); t; t = walk.nextNode()) {
        if (t.parentElement !== e) continue;
        for (const m of t.data.matchAll(/\S+/g)) {
          const r = document.createRange();
          r.setStart(t, m.index);
          r.setEnd(t, m.index + m[0].length);
          [...r.getClientRects()].forEach((c, i) =>
            words.push({word: m[0], part: i, x: c.x + scrollX, y: c.y + scrollY, w: c.width, h: c.height}));
        }
      }
      return {tag: e.tagName.toLowerCase(), id: e.id, words: words};
    });
  } else if (mode === 'lines') {
    // The number of lines of the picked elements: content height over line height.
    out.elements = below.filter(e => !sel || picked(e)).filter(e => getComputedStyle(e).display !== 'none').map(e => {
      const s = getComputedStyle(e);
      const h = e.clientHeight - parseFloat(s.paddingTop) - parseFloat(s.paddingBottom);
      return {tag: e.tagName.toLowerCase(), id: e.id, lines: Math.round(h / parseFloat(s.lineHeight))};
    });
  } else if (mode === 'table') {
    // Per shown table: its border box, HTML's table slots of its cells (row,
    // column, spans), their border boxes in document coordinates (in the same
    // order) and each column's
    // width from the cells that span only it.
    out.tables = below.filter(e => e.tagName.toLowerCase() === 'table' && getComputedStyle(e).display !== 'none')
      .map(t => {
        const rows = [...t.rows], taken = [], cells = [], boxes = [], widths = [];
        let cols = 0;
        rows.forEach((tr, r) => {
          taken[r] = taken[r] || [];
          let c = 0;
          for (const td of tr.cells) {
            if (getComputedStyle(td).display === 'none') continue;
            while (taken[r][c]) c++;
            const cs = Math.max(1, td.colSpan), rs = Math.max(1, td.rowSpan);
            for (let y = r; y < Math.min(rows.length, r + rs); y++)
              for (let x = c; x < c + cs; x++) (taken[y] = taken[y] || [])[x] = true;
            cells.push([r, c, cs, rs]);
            const b = td.getBoundingClientRect();
            boxes.push([b.x + scrollX, b.y + scrollY, b.width, b.height]);
            if (cs === 1) widths[c] = Math.max(widths[c] || 0, td.getBoundingClientRect().width);
            c += cs;
            cols = Math.max(cols, c);
          }
        });
        const tb = t.getBoundingClientRect();
        return {tag: 'table', id: t.id, box: [tb.x + scrollX, tb.y + scrollY, tb.width, tb.height],
                cols: cols, cells: cells, boxes: boxes,
                widths: [...Array(cols).keys()].map(i => widths[i] === undefined ? null : widths[i])};
      });
  } else if (mode === 'selectall') {
    // The text of a selection of the whole body, as copying it gives.
    getSelection().selectAllChildren(document.body);
    out.text = getSelection().toString();
    getSelection().removeAllRanges();
  } else if (mode === 'textnodes') {
    out.nodes = texts().map(t => t.data);
  } else if (mode === 'ranges') {
    // data: [start node, start offset, end node, end offset] per range (indexes
    // into the text nodes); the text a selection of it copies.
    const list = texts();
    out.ranges = data.map(([a, ao, b, bo]) => {
      const r = document.createRange();
      r.setStart(list[a], ao);
      r.setEnd(list[b], bo);
      getSelection().removeAllRanges();
      getSelection().addRange(r);
      return getSelection().toString();
    });
    getSelection().removeAllRanges();
  } else if (mode === 'carets') {
    // data: [node, offset] per caret position: its collapsed range's rectangle
    // (document coordinates); then the caret position chromium finds at a point
    // a quarter of the way into the character after it ([node, offset], or null).
    const list = texts();
    out.carets = data.map(([n, o]) => {
      const r = document.createRange();
      r.setStart(list[n], o);
      const c = r.getBoundingClientRect();
      const res = {x: c.x + scrollX, y: c.y + scrollY, h: c.height};
      if (o < list[n].data.length) {
        r.setEnd(list[n], o + 1);
        const g = r.getBoundingClientRect();
        res.px = g.x + g.width / 4 + scrollX;
        res.py = g.y + g.height / 2 + scrollY;
        // Only points in the viewport are answered: scroll the point into it.
        window.scrollTo(0, Math.max(0, res.py - 200));
        const p = document.caretPositionFromPoint(res.px - scrollX, res.py - scrollY);
        res.at = p && p.offsetNode.nodeType === Node.TEXT_NODE ? [list.indexOf(p.offsetNode), p.offset] : null;
      }
      return res;
    });
  } else if (mode === 'caret') {
    // At each point "x,y" of props: the innermost element with an id there, and
    // the caret position nearest to it (the id of the text's parent, the offset
    // in the text) with the caret's rectangle, in document coordinates.
    out.points = props.map(xy => {
      const [x, y] = xy.split(',').map(Number);
      const at = document.elementFromPoint(x, y);
      const r = document.caretRangeFromPoint(x, y);
      const p = {x: x, y: y, top: at ? at.id : '', node: '', offset: -1};
      if (r && r.startContainer.nodeType === Node.TEXT_NODE) {
        p.node = r.startContainer.parentElement.id;
        p.offset = r.startOffset;
        const c = r.getClientRects()[0] || r.getBoundingClientRect();
        Object.assign(p, {cx: c.x + scrollX, cy: c.y + scrollY, cw: c.width, ch: c.height});
      }
      return p;
    });
  } else if (mode === 'size') {
    out.width = document.documentElement.scrollWidth;
    out.height = document.documentElement.scrollHeight;
    out.clientWidth = document.documentElement.clientWidth;
    out.clientHeight = document.documentElement.clientHeight;
  } else if (mode === 'scroll') {
    // The document's scroll size and that of every box with an id that clips.
    out.width = document.documentElement.scrollWidth;
    out.height = document.documentElement.scrollHeight;
    out.elements = below.filter(e => e.id && getComputedStyle(e).overflowY !== 'visible')
      .map(e => ({tag: e.tagName.toLowerCase(), id: e.id, w: e.scrollWidth, h: e.scrollHeight}));
  }
  const pre = document.createElementNS('http://www.w3.org/1999/xhtml', 'pre');
  pre.id = 'dp-out';
  pre.textContent = JSON.stringify(out);
  document.documentElement.appendChild(pre);
})();
//]]></script>"""


def browser():
    b = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not b:
        raise SystemExit("chromium-headless-shell is not installed")
    return b


def probe(mode, page, width=1024, height=768, select="", props=(), xhtml=False, data=None, base=False):
    """The JSON object for one page (dict); data goes to the modes that take it
    (ranges, carets). base: relative links resolve in the page's own folder (a
    base element), for pages whose style sheets sit in other folders."""
    with open(page, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    script = PROBE % {"mode": json.dumps(mode), "select": json.dumps(select), "props": json.dumps(list(props)),
                       "data": json.dumps(data)}
    text = text.replace("</body>", script + "</body>") if "</body>" in text else text + script
    if base:
        tag = '<base href="file://%s/"/>' % os.path.dirname(os.path.abspath(page))
        m = re.search(r"<head[^>]*>", text, re.I)
        text = text[:m.end()] + tag + text[m.end():] if m else tag + text
    with tempfile.TemporaryDirectory() as tmp:
        # Beside the page's own files, so relative links resolve.
        src = os.path.dirname(os.path.abspath(page))
        for name in os.listdir(src):
            if name.endswith(".css"):
                shutil.copy(os.path.join(src, name), tmp)
        name = os.path.basename(page)
        if xhtml:
            name = re.sub(r"\.html?$", "", name) + ".xhtml"
        path = os.path.join(tmp, name)
        with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(text)
        dom = subprocess.run([browser(), "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                              "--window-size=%d,%d" % (width, height), "--dump-dom", "file://" + path],
                             capture_output=True, text=True, check=True).stdout
    m = re.search(r'<pre[^>]*id="dp-out"[^>]*>(.*?)</pre>', dom, re.S)
    return json.loads(html.unescape(m.group(1)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["tree", "title", "style", "boxes", "size", "scroll", "words", "lines", "table", "selectall",
                                     "textnodes", "caret"])
    ap.add_argument("page")
    ap.add_argument("--width", type=int, default=1024)
    ap.add_argument("--height", type=int, default=768)
    ap.add_argument("--select", default="")
    ap.add_argument("--props", default="")
    ap.add_argument("--xhtml", action="store_true")
    a = ap.parse_args()
    props = [p for p in a.props.split(",") if p]
    print(json.dumps(probe(a.mode, a.page, a.width, a.height, a.select, props, a.xhtml), indent=0))


if __name__ == "__main__":
    main()
