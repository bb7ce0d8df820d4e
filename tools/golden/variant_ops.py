#!/usr/bin/env python3
"""Builds tests/rtl/golden/variant_ops.tsv: the variant core's mixed-kind rules
answered by an independent oracle, a Pascal program (variant_ops.pas beside this
script) compiled with the Free Pascal compiler in Delphi mode. Run it from anywhere:

    python3 tools/golden/variant_ops.py

Each line: operation, kind and value of the left operand, kind and value of the
right one (empty for unary operations; the target kind for casts), then the
result's kind and value, or "!" and the outcome class (invalidop, cast,
overflow, zerodiv, convert). Doubles, singles and dates are the hexadecimal
digits of their double bits; currency is its scaled 64-bit integer."""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "tests", "rtl", "golden", "variant_ops.tsv")
# Stores into typed variables of each declared kind: the script engine's table.
STORES_OUT = os.path.join(ROOT, "tests", "script", "golden", "typed_stores.tsv")
STORE_KINDS = [17, 16, 2, 18, 3, 19, 20, 4, 5, 6, 7, 11, 258]


def bits(x):
    return "%016X" % struct.unpack("<Q", struct.pack("<d", x))[0]


OPERANDS = [
    (0, ""), (1, ""),
    (2, "7"), (2, "-32768"),
    (3, "7"), (3, "-3"), (3, "2147483647"), (3, "0"),
    (4, bits(2.5)),
    (5, bits(2.5)), (5, bits(-0.5)), (5, bits(0.0)),
    (6, "25000"),
    (7, bits(2.5)),
    (8, "12"),
    (11, "True"), (11, "False"),
    (16, "-5"),
    (17, "200"),
    (18, "65535"),
    (19, "4294967295"), (19, "3"),
    (20, "5"), (20, "-9223372036854775808"),
    (21, "18446744073709551615"), (21, "3"),
    (256, "2.5"), (256, "abc"),
    (258, "12"), (258, "abc"), (258, "true"), (258, ""),
]

BINARY = ["add", "sub", "mul", "rdiv", "div", "mod", "and", "or", "xor", "shl", "shr",
          "eq", "ne", "lt", "le", "gt", "ge"]
UNARY = ["not", "neg", "str"]
KINDS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 16, 17, 18, 19, 20, 21, 256, 258]

# Conversions and operations at the edges of each kind's range.
EXTRA_CAST = [
    (5, bits(1e300)), (5, bits(-1.5)), (5, bits(2.5)), (5, bits(3.5)), (5, bits(70000.0)),
    (5, bits(float("nan"))), (5, bits(float("inf"))), (5, bits(1e-3)),
    (3, "-1"), (3, "300"), (3, "-129"), (3, "65536"), (3, "-2147483648"),
    (20, "9223372036854775807"), (20, "4294967296"), (20, "-1"),
    (21, "9223372036854775808"),
    (258, " 42 "), (258, "1e3"), (258, "0x10"), (258, "$10"), (258, "2,5"), (258, "False"),
    (258, "-7"), (258, "4294967295"), (258, "99999999999999999999"), (258, "1.5"),
    (8, "abc"), (256, "12"), (6, "-15000"), (6, "922337203685477580"), (7, bits(-1.25)),
    (4, bits(1e30)), (4, bits(-0.75)), (11, "False"),
]
EXTRA_BINARY = [
    ("div", (3, "-2147483648"), (3, "-1")), ("mod", (3, "-2147483648"), (3, "-1")),
    ("div", (20, "-9223372036854775808"), (20, "-1")),
    ("mod", (20, "-9223372036854775808"), (20, "-1")),
    ("div", (3, "7"), (3, "0")), ("mod", (3, "7"), (3, "0")), ("rdiv", (3, "7"), (3, "0")),
    ("rdiv", (5, bits(7.0)), (5, bits(0.0))), ("rdiv", (3, "0"), (3, "0")),
    ("shl", (3, "1"), (3, "31")), ("shl", (3, "1"), (3, "32")), ("shl", (3, "1"), (3, "-1")),
    ("shr", (3, "-1"), (3, "1")), ("shr", (3, "-8"), (3, "33")), ("shl", (20, "1"), (20, "63")),
    ("shl", (20, "1"), (20, "64")), ("shr", (20, "-1"), (20, "60")), ("shl", (3, "1"), (20, "40")),
    ("add", (3, "2147483647"), (3, "1")), ("sub", (3, "-2147483648"), (3, "1")),
    ("mul", (3, "65536"), (3, "65536")), ("mul", (3, "-2147483648"), (3, "-1")),
    ("add", (20, "9223372036854775807"), (20, "1")), ("mul", (20, "4294967296"), (20, "4294967296")),
    ("sub", (20, "-9223372036854775808"), (20, "1")),
    ("add", (2, "32767"), (2, "1")), ("add", (17, "255"), (17, "1")), ("add", (16, "127"), (16, "1")),
    ("add", (18, "65535"), (18, "1")), ("mul", (2, "200"), (2, "200")),
    ("add", (6, "9223372036854775807"), (6, "10000")),
    ("add", (7, bits(2.5)), (7, bits(1.0))), ("sub", (7, bits(2.5)), (7, bits(1.0))),
    ("sub", (7, bits(2.5)), (3, "1")), ("mul", (7, bits(2.5)), (3, "2")),
    ("add", (258, "a"), (258, "b")), ("add", (8, "a"), (258, "b")), ("add", (256, "a"), (256, "b")),
    ("add", (256, "a"), (258, "b")), ("add", (8, "a"), (8, "b")),
    ("lt", (258, "a"), (258, "b")), ("lt", (258, "B"), (258, "a")), ("eq", (258, "a"), (258, "A")),
    ("lt", (258, "10"), (258, "9")), ("lt", (258, "10"), (3, "9")), ("eq", (258, "1.0"), (3, "1")),
    ("eq", (258, "abc"), (3, "1")), ("lt", (258, "abc"), (3, "1")),
    ("eq", (11, "True"), (3, "-1")), ("eq", (11, "True"), (3, "1")), ("eq", (11, "True"), (258, "True")),
    ("eq", (11, "True"), (258, "-1")), ("eq", (11, "True"), (258, "1")),
    ("and", (11, "True"), (3, "6")), ("or", (11, "False"), (3, "6")), ("xor", (11, "True"), (11, "True")),
    ("and", (3, "12"), (3, "10")), ("or", (3, "12"), (3, "10")), ("xor", (3, "12"), (3, "10")),
    ("and", (258, "12"), (3, "10")), ("and", (5, bits(12.5)), (3, "10")),
    ("eq", (5, bits(0.1)), (4, bits(0.1))), ("eq", (1, ""), (1, "")), ("lt", (1, ""), (1, "")),
    ("eq", (0, ""), (0, "")), ("eq", (0, ""), (258, "")), ("eq", (0, ""), (1, "")),
    ("lt", (1, ""), (0, "")), ("eq", (5, bits(float("nan"))), (5, bits(float("nan")))),
    ("lt", (5, bits(float("nan"))), (3, "1")),
    ("add", (21, "18446744073709551615"), (21, "1")), ("add", (19, "4294967295"), (19, "1")),
    ("mul", (19, "4294967295"), (19, "4294967295")), ("sub", (19, "0"), (19, "1")),
    ("sub", (21, "0"), (21, "1")), ("neg", (19, "4294967295"), None), ("neg", (21, "3"), None),
    ("neg", (20, "-9223372036854775808"), None), ("neg", (3, "-2147483648"), None),
    ("neg", (2, "-32768"), None), ("neg", (16, "-128"), None), ("not", (17, "200"), None),
    ("not", (19, "3"), None), ("not", (258, "12"), None), ("not", (258, "true"), None),
    ("not", (258, "abc"), None), ("neg", (258, "abc"), None), ("neg", (11, "True"), None),
    ("not", (5, bits(2.5)), None), ("not", (6, "25000"), None), ("neg", (6, "25000"), None),
    ("not", (7, bits(2.5)), None), ("neg", (7, bits(2.5)), None),
    ("add", (258, "1e400"), (3, "1")), ("add", (258, "2,5"), (3, "1")), ("add", (258, " 2.5 "), (3, "1")),
    ("add", (258, "0x10"), (3, "1")), ("add", (258, "$10"), (3, "1")),
]


def cases():
    for op in BINARY:
        for a in OPERANDS:
            for b in OPERANDS:
                yield (op, a[0], a[1], b[0], b[1])
    for op in UNARY:
        for a in OPERANDS:
            yield (op, a[0], a[1], "", "")
    for a in OPERANDS + EXTRA_CAST:
        for k in KINDS:
            yield ("cast", a[0], a[1], k, "")
    for a in OPERANDS + EXTRA_CAST:
        for k in STORE_KINDS:
            yield ("store", a[0], a[1], k, "")
    for op, a, b in EXTRA_BINARY:
        if b is None:
            yield (op, a[0], a[1], "", "")
        else:
            yield (op, a[0], a[1], b[0], b[1])


OUTCOMES = {
    "EVariantInvalidOpError": "invalidop", "EVariantError": "cast",
    "EVariantTypeCastError": "cast", "EConvertError": "cast", "EVariantBadVarTypeError": "cast",
    "EVariantOverflowError": "overflow", "EIntOverflow": "overflow", "ERangeError": "overflow",
    "EOverflow": "overflow", "EInvalidOp": "overflow",
    "EDivByZero": "zerodiv", "EZeroDivide": "zerodiv",
    "RunError200": "zerodiv", "RunError215": "overflow", "RunError201": "overflow",
    "RunError205": "overflow", "RunError207": "overflow", "RunError208": "zerodiv",
}


def main():
    src = os.path.join(HERE, "variant_ops.pas")
    rows = list(cases())
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "variant_ops")
        subprocess.run(["fpc", "-Mdelphi", "-O1", "-FE" + tmp, "-o" + exe, src],
                       check=True, stdout=subprocess.DEVNULL)
        results = []
        # Some operations end the oracle with a run-time error rather than an
        # exception; record the error's outcome and go on after that case.
        while len(results) < len(rows):
            text = "".join("\t".join(str(x) for x in r) + "\n" for r in rows[len(results):])
            run = subprocess.run([exe], input=text, capture_output=True, text=True,
                                 env=dict(os.environ, LC_ALL="C.UTF-8"))
            lines = run.stdout.split("\n")
            if run.returncode == 0:
                results += lines[:len(rows) - len(results)]
                break
            err = [l for l in (run.stdout + "\n" + run.stderr).split("\n")
                   if l.startswith("Runtime error ")]
            if not err:
                sys.exit("oracle failed: %s" % run.stderr)
            done = [l for l in lines if l and not l.startswith(("Runtime error ", "  $"))]
            results += done
            code = int(err[0].split()[2])
            results.append("!RunError%d" % code)
    assert len(results) == len(rows), (len(results), len(rows))
    os.makedirs(os.path.dirname(STORES_OUT), exist_ok=True)
    with open(OUT, "w") as f, open(STORES_OUT, "w") as g:
        head = "# Made by tools/golden/variant_ops.py from the Free Pascal compiler's Variants unit.\n"
        f.write(head)
        g.write(head)
        for r, res in zip(rows, results):
            if res.startswith("!"):
                cls = res[1:]
                if cls not in OUTCOMES:
                    sys.exit("unknown exception class %s for %r" % (cls, r))
                res = "!" + OUTCOMES[cls]
            (g if r[0] == "store" else f).write("\t".join(str(x) for x in r) + "\t" + res + "\n")
    print("%d cases written to %s" % (len(rows), OUT))


if __name__ == "__main__":
    main()
