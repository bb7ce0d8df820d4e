#!/usr/bin/python3
"""Times independent engines on the jobs of bench_css, in the same run as the
engine's own benchmark, and prints both with the ratio:
- python3-tinycss2 tokenizing all python3-doc style sheets repeated up to 2 MB
  (parse_component_value_list; the engine's BM_TokenizePydocCSS);
- python3-cssselect with python3-lxml matching the python3-doc selectors of
  tests/fixtures/css/pydoc_selectors.txt against the largest python3-doc page
  (the engine's BM_MatchPydocSelectors);
- python3-tinycss2's parse_stylesheet (with the declarations of every rule) on
  the same 2 MB (the engine's BM_ParsePydocCSS);
- cssselect matching every selector it can translate of the page's own sheets on
  the largest page (the engine's BM_StylePydocPage styles every element with the
  default sheet and those sheets: candidates, cascade, cached fields).

    tools/check/cssbench.py [path of bench_css] [rounds]   (from the source root)
"""
import glob
import json
import subprocess
import sys
import time

import cssselect
import lxml.html
import tinycss2

STATIC = "/usr/share/doc/python3-doc/html/_static/"
PAGE = "/usr/share/doc/python3-doc/html/contents.html"


def best(job, rounds):
    b = None
    for _ in range(rounds):
        t = time.perf_counter()
        job()
        t = time.perf_counter() - t
        b = t if b is None or t < b else b
    return b * 1000


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bin/bench_css"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    text = "".join(open(p, encoding="utf-8").read() + "\n" for p in sorted(glob.glob(STATIC + "*.css")))
    big = ""
    while len(big.encode("utf-8")) < 2 * 1024 * 1024:
        big += text
    tokenize = best(lambda: tinycss2.parse_component_value_list(big, skip_comments=False), rounds)

    sels = [l.split("\t")[1] for l in open("tests/fixtures/css/pydoc_selectors.txt", encoding="utf-8")
            if l.startswith("S\t")]
    xpaths = [cssselect.HTMLTranslator().css_to_xpath(s) for s in sels]
    tree = lxml.html.parse(PAGE).getroot()
    match = best(lambda: [tree.xpath(x) for x in xpaths], rounds)

    def parse_sheet():
        for r in tinycss2.parse_stylesheet(big, skip_comments=True, skip_whitespace=True):
            if r.type == "qualified-rule":
                tinycss2.parse_declaration_list(r.content)
    parse = best(parse_sheet, rounds)

    own = []
    for f in ["basic.css", "classic.css", "pydoctheme.css", "pygments.css"]:
        for r in tinycss2.parse_stylesheet(open(STATIC + f, encoding="utf-8").read(), True, True):
            if r.type == "qualified-rule":
                for s in tinycss2.serialize(r.prelude).split(","):
                    try:
                        own.append(cssselect.HTMLTranslator().css_to_xpath(s.strip()))
                    except Exception:
                        pass
    style = best(lambda: [tree.xpath(x) for x in own], rounds)

    out = subprocess.run([bench, "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    ours = {b["name"]: b["real_time"] for b in json.loads(out)["benchmarks"]}
    for label, theirs, name in [("tokenize 2 MB of CSS", tokenize, "BM_TokenizePydocCSS"),
                                ("match selectors, largest page", match, "BM_MatchPydocSelectors"),
                                ("parse 2 MB of CSS into a sheet", parse, "BM_ParsePydocCSS"),
                                ("style the largest page", style, "BM_StylePydocPage")]:
        print("%-32s engine %8.1f ms   independent %8.1f ms   x%.1f" % (label, ours[name], theirs, theirs / ours[name]))


if __name__ == "__main__":
    main()
