#!/usr/bin/python3
"""Writes tests/fixtures/css/pydoc_tokens.txt: the token streams of the python3-doc
style sheets (Debian package python3-doc, /usr/share/doc/python3-doc/html/_static)
as an independent CSS tokenizer reads them: python3-tinycss2's
parse_component_value_list, with blocks and functions flattened into their opening
token, their contents and the closing token.

One line per token: kind, a tab, the token's text. Kinds are the engine's token
kinds (Ident, Function, Dimension ...); the test maps the engine's stream onto the
same form. A file's stream starts with a line "== name".

Run from the source root: /usr/bin/python3 tools/golden/css_tokens.py
"""
import glob
import os

import tinycss2

STATIC = "/usr/share/doc/python3-doc/html/_static"
OUT = "tests/fixtures/css/pydoc_tokens.txt"

LITERAL_KINDS = {":": "Colon", ";": "Semicolon", ",": "Comma", "/": "Slash"}


def esc(s):
    return s.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


def flatten(tokens, out):
    for t in tokens:
        k = t.type
        if k == "whitespace":
            out.append(("Space", t.value))
        elif k == "comment":
            out.append(("Comment", t.value))
        elif k == "ident":
            out.append(("Ident", t.value))
        elif k == "at-keyword":
            out.append(("AtKeyword", "@" + t.value))
        elif k == "hash":
            out.append(("Hash", t.value))
        elif k == "string":
            out.append(("String", t.value))
        elif k == "url":
            out.append(("URI", t.value))
        elif k == "number":
            out.append(("Number", t.representation))
        elif k == "percentage":
            out.append(("Percentage", t.representation + "%"))
        elif k == "dimension":
            out.append(("Dimension", t.representation + t.unit))
        elif k == "literal":
            out.append((LITERAL_KINDS.get(t.value, "Delimiter"), t.value))
        elif k == "() block":
            out.append(("OpenPar", "("))
            flatten(t.content, out)
            out.append(("ClosePar", ")"))
        elif k == "[] block":
            out.append(("OpenBr", "["))
            flatten(t.content, out)
            out.append(("CloseBr", "]"))
        elif k == "{} block":
            out.append(("BlockStart", "{"))
            flatten(t.content, out)
            out.append(("BlockEnd", "}"))
        elif k == "function":
            out.append(("Function", t.name))
            out.append(("OpenPar", "("))
            flatten(t.arguments, out)
            out.append(("ClosePar", ")"))
        elif k == "error":
            out.append(("Error", t.kind))
        else:
            raise SystemExit("unknown token type " + k)


def main():
    lines = []
    for path in sorted(glob.glob(os.path.join(STATIC, "*.css"))):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        out = []
        flatten(tinycss2.parse_component_value_list(text, skip_comments=False), out)
        lines.append("== " + os.path.basename(path))
        lines.extend(k + "\t" + esc(v) for k, v in out)
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
