#!/usr/bin/env python3
"""Builds tests/rtl/golden/rtl_text.tsv: number and date text cases answered by an
independent oracle, a Pascal program (rtl_text.pas beside this script) compiled
with the Free Pascal compiler in Delphi mode. Run it from anywhere:

    python3 tools/golden/make_rtl_text.py

Each output line is: kind, the case's fields, expected result, tab-separated.
Doubles are written as the hexadecimal digits of their bits. A result starting
with "!" names the exception class raised. Results escape \\ \\t \\n \\r."""
import math
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "tests", "rtl", "golden", "rtl_text.tsv")


def bits(x):
    return "%016X" % struct.unpack("<Q", struct.pack("<d", x))[0]


VALUES = [
    0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1.5, 2.5, 0.125, 0.375, -0.125, 0.15, 1.005, 0.045,
    1 / 3, 2 / 3, 123.456, -123.456, 1234567.891, 1e-5, 1e-4, 0.0001234, 9.99999e-5,
    1e15, 1e16, 123456789012345678.0, 1e17, 1e18, 1e19, 1e21, 1e22, 1.7976931348623157e308,
    5e-324, 2.2250738585072014e-308, 1e100, 1.23e-100, 999999999999999.9, 0.999999999999999,
    0.05, 0.95, 99.995, 1e-10, 12345.6789, -9876.54321, 3.14159265358979, math.e, 100.0,
    1000000.0, 1e-6, 1e-7, 65535.5, 255.75, 1.25, 1.35, 2.675, 8.5, 9.5, 10.5, 0.1 * 3,
    -1234567.5, 0.0005, 5e-5, 123456789.0, 1e-3, -0.0015,
    math.inf, -math.inf, math.nan,
]

FLOAT_F = [  # format, precision, digits
    (0, 15, 0), (0, 4, 2), (0, 1, 0), (0, 18, 0),
    (1, 15, 3), (1, 4, 2), (1, 1, 0),
    (2, 15, 2), (2, 15, 0), (2, 4, 3), (2, 15, 18), (2, 15, -1), (0, 0, 0), (1, 0, 0), (1, 20, 5),
    (3, 15, 2), (3, 18, 0),
    (4, 15, 2),
]

MASKS = [
    "0", "0.00", "#.##", "#,##0.00", "0.###E+00", "0.0E-0", "00000", "#", ".##",
    "0.00;(0.00)", "0.00;-0.00;'zero'", "#,##0;-#,##0;0", "'val='0.0", "0.0e+000",
    "#,##0.###", "", "0.#", "##0.0#", "0000.0000", "# ### ##0", "\"x\"0\"y\"", "0.00E+",
    "0;;'z'", ";", "#.#E-00", "0.0000000000000000000", "00.00E+00", "##0.0E+0", "0E+0",
    "#E+0", "'abc'", "#,##0.00;;", "0.0;-0.0;", "0.00\"%\"", "#.", "0,0.0", ",0",
]

FORMATS = [
    ("%d", "i:0"), ("%d", "i:-42"), ("%5d|", "i:42"), ("%-5d|", "i:42"), ("%.5d", "i:42"),
    ("%.5d", "i:-42"), ("%8.5d|", "i:-42"), ("%.0d", "i:0"), ("%d", "I:-9223372036854775808"),
    ("%d", "I:9223372036854775807"), ("%u", "i:-1"), ("%u", "I:-1"), ("%x", "i:-1"),
    ("%x", "I:-1"), ("%x", "i:255"), ("%.4x", "i:255"), ("%X", "i:48879"), ("%10x|", "i:48879"),
    ("%-10x|", "i:48879"), ("%s", "s:abc"), ("%5s|", "s:abc"), ("%-5s|", "s:abc"),
    ("%.2s", "s:abc"), ("%5.2s|", "s:abc"), ("%s", "s:"), ("%s", "c:x"), ("%3s|", "c:x"),
    ("%0:s %0:s", "s:a"), ("%1:s %0:s", "s:a", "s:b"), ("%1:s %s", "s:a", "s:b", "s:c"),
    ("%s %0:s %s", "s:a", "s:b"), ("%*d|", "i:6", "i:42"), ("%-*d|", "i:6", "i:42"),
    ("%.*f", "i:3", "e:" + bits(3.14159)), ("%*.*f|", "i:10", "i:2", "e:" + bits(-3.14159)),
    ("%.*s", "i:2", "s:abcdef"), ("%%", ), ("100%%", ), ("a%%b%d", "i:1"),
    ("%f", "e:" + bits(1234.5)), ("%.0f", "e:" + bits(2.5)), ("%.0f", "e:" + bits(3.5)),
    ("%.1f", "e:" + bits(0.05)), ("%.2f", "e:" + bits(0.125)), ("%.2f", "e:" + bits(-0.125)),
    ("%.2f", "e:" + bits(-0.001)), ("%10.3f|", "e:" + bits(3.14159)), ("%-10.3f|", "e:" + bits(3.14159)),
    ("%f", "e:" + bits(-0.0)), ("%e", "e:" + bits(1234.5)), ("%.3e", "e:" + bits(1234.5)),
    ("%.0e", "e:" + bits(1234.5)), ("%12.3e|", "e:" + bits(-0.000123)), ("%e", "e:" + bits(0.0)),
    ("%.2e", "e:" + bits(1e300)), ("%.2e", "e:" + bits(1e-300)), ("%g", "e:" + bits(1234.5)),
    ("%g", "e:" + bits(0.1)), ("%g", "e:" + bits(1e20)), ("%g", "e:" + bits(1e-7)),
    ("%.3g", "e:" + bits(1234.5)), ("%.3g", "e:" + bits(0.00012345)), ("%10.4g|", "e:" + bits(3.14159)),
    ("%g", "e:" + bits(100.0)), ("%n", "e:" + bits(1234567.891)), ("%.0n", "e:" + bits(1234567.891)),
    ("%.3n", "e:" + bits(-1234.5)), ("%n", "e:" + bits(999.999)), ("%15n|", "e:" + bits(1234567.891)),
    ("%m", "e:" + bits(1234.5)), ("%m", "e:" + bits(-1234.5)), ("%.0m", "e:" + bits(2.5)),
    ("%f", "e:" + bits(1e15)), ("%.2f", "e:" + bits(1e22)), ("%.3f", "e:" + bits(1.0005)),
    ("%n", "e:" + bits(-0.001)), ("%.1f", "e:" + bits(0.25)), ("%.1f", "e:" + bits(0.35)),
    ("%d %s %f", "i:1", "s:two", "e:" + bits(3.0)), ("[%6.2f] [%-6.2f]", "e:" + bits(2.0), "e:" + bits(2.0)),
    # errors
    ("%d", "s:x"), ("%s", "i:1"), ("%f", "i:1"), ("%d %d", "i:1"), ("%s"), ("%z", "i:1"),
    ("%", "i:1"), ("%5", "i:1"), ("%2:d", "i:1", "i:2"), ("%x", "e:" + bits(1.0)),
    ("%*d", "s:x", "i:1"), ("%d", "e:" + bits(1.0)), ("%.3", "i:1"), ("abc%-", "i:1"),
    ("%.1e", "e:" + bits(2.675)), ("%.20g", "e:" + bits(2.675)), ("%.18g", "e:" + bits(0.1)),
    ("%.17e", "e:" + bits(2.675)), ("%.20f", "e:" + bits(0.1)), ("%.2f", "e:" + bits(1.005)),
    ("%.2f", "e:" + bits(2.675)), ("%.2n", "e:" + bits(999999999999999.9)), ("%.1g", "e:" + bits(0.05)),
    ("%f", "e:" + bits(math.inf)), ("%n", "e:" + bits(math.inf)), ("%m", "e:" + bits(-math.inf)),
    ("%g", "e:" + bits(math.nan)), ("%e", "e:" + bits(-0.0)), ("%g", "e:" + bits(-0.0)),
    ("%.2f", "e:" + bits(1e250)), ("%.2f", "e:" + bits(1e253)), ("%u", "i:42"), ("%5.1s|", "s:xyz"),
    ("%-3d|%3d|", "i:12345", "i:-1"), ("%08.3f", "e:" + bits(3.14159)), ("%3$s", "s:a"),
    ("%s", "b:1"), ("%d", "c:x"), ("%-.3d|", "i:7"), ("%10.4d|", "I:-12"), ("%x", "I:255"),
    ("%.3x", "i:-1"), ("%.0s|", "s:abc"), ("%1:d %d %0:d", "i:1", "i:2", "i:3"),
]

INTS = [
    "0", "12", " 12", "12 ", "-12", "+12", "$FF", "-$ff", "0x1F", "0X1f", "x1F", "X1f", "2147483647",
    "2147483648", "-2147483648", "-2147483649", "$FFFFFFFF", "$7FFFFFFF", "$80000000", "$100000000",
    "", " ", "1.0", "1e3", "--1", "+-1", "007", "$", "0x", "12a", "&17", "%101", "- 1", "  -0",
    "4294967295", "99999999999", "0x-1", "$-1", "-0x10", "1_000", "٣",
]

INTS64 = [
    "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
    "$FFFFFFFFFFFFFFFF", "$8000000000000000", "0x7FFFFFFFFFFFFFFF", " -42", "18446744073709551616",
]

FLOATS = [
    "1.5", " -2.5e2 ", "+.5", "5.", "1E-3", "0", "123456789012345678", "1e-400", "1,5", "", " ",
    ".", "e5", "1e", "1e+", "0x10", "1.5x", "--1", "1e400", "inf", "-INF", "nan", "Infinity",
    "1.7976931348623157e308", "4.9e-324", "0.1", "1e+5", "1 ", "1. 5", "+-1", "2.5E+", "$10",
    "1d", "1.e5", ".e5",
]

HEX32 = [("0", 0), ("255", 1), ("255", 4), ("-1", 4), ("-1", 8), ("-1", 10), ("48879", 2), ("2147483647", 0)]
HEX64 = [("-1", 4), ("255", 4), ("-9223372036854775808", 1), ("1", 20)]

DATES = [  # serial dates
    45356.58829861111, 45356.0, 0.0, 0.5, -1.25, 0.99999999999, 36526.999988425925,
    2958465.99998843, -693593.0, 1.0000115740740741, 45356.04166666666, 45356.54166666667,
    45356.95833333333,
]

DATE_FORMATS = [
    "c", "", "y yy yyy yyyy yyyyy", "m mm mmm mmmm mmmmm", "d dd ddd dddd", "ddddd", "dddddd",
    "ddddddd", "h hh n nn s ss z zz zzz zzzz", "t tt", "hh:mm", "hh:nn:ss.zzz", "h:nn am/pm",
    "h:nn AM/PM", "h:nn a/p", "h:nn A/P", "hh ampm", "am/pm h", "mm/dd/yyyy", "yyyy-mm-dd\"T\"hh:nn",
    "'quoted' \"dq\" x", "dddd, mmmm d, yyyy", "e ee g gg", "h m", "hh 'x' mm", "m h m", "yyyy m",
    "n m", "s m", "hh:mm:ss mm", "q w j k l", "d.m.yyyy", "\"unclosed", "h\"x\"m",
]

DATE_TEXTS = [
    # No two-number dates: they take the current year, which a table cannot hold.
    "5-3-2024", "5-3-24", " 5-3-2024 ", "31-2-2020", "5/3/2024", "29-2-2023", "1-1-1",
    "31-12-9999", "0-1-2024", "5-13-2024", "5-3-2024 14:07", "5-3-2024 14:07:09",
    "5-3-2024 2:07 PM", "14:07", "5-3-2024 x", "", "5--3-2024", "5-3-2024-1",
]

TIME_TEXTS = [
    "14:07:09", "14:07", "2:07 PM", "2:07 AM", "12:00 AM", "12:00 PM", "25:07", "13:00 PM",
    "14:07:09.5", "14:07:09.123", "14", "14:60", " 14:07 ", "14:07:09.1234", "2:07pm", "x",
]


def cases():
    out = []
    for v in VALUES:
        out.append(("FloatToStr", bits(v)))
        for f, p, d in FLOAT_F:
            out.append(("FloatToStrF", bits(v), str(f), str(p), str(d)))
    mask_values = [0.0, -0.0, 1.0, -1.0, 0.5, 2.5, 0.125, -0.125, 0.045, 1234567.891, -1234.5,
                   0.0005, 1e-10, 1e15, 1e19, 1e22, 123.456, 99.995, 1.005, 5e-324, math.inf,
                   math.nan, 12345.6789, -0.004, 1e16, 9.9e16, 1e17, -5e-5]
    for m in MASKS:
        for v in mask_values:
            out.append(("FormatFloat", m, bits(v)))
    for f in FORMATS:
        if isinstance(f, str):
            f = (f,)
        out.append(("Format",) + tuple(f))
    for s in INTS:
        out.append(("StrToInt", s))
    for s in INTS64:
        out.append(("StrToInt64", s))
    for s in FLOATS:
        out.append(("StrToFloat", s))
    for v, d in HEX32:
        out.append(("IntToHex32", v, str(d)))
    for v, d in HEX64:
        out.append(("IntToHex64", v, str(d)))
    for f in DATE_FORMATS:
        for v in DATES:
            out.append(("FormatDateTime", f, bits(v)))
    for s in DATE_TEXTS:
        out.append(("StrToDateTime", s))
        out.append(("StrToDate", s))
    for s in TIME_TEXTS:
        out.append(("StrToTime", s))
    for c in out:
        for field in c:
            assert "\t" not in field and "\n" not in field and "\\" not in field, c
    return out


def main():
    cs = cases()
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "rtl_text.pas")
        with open(os.path.join(HERE, "rtl_text.pas")) as f:
            text = f.read()
        with open(src, "w") as f:
            f.write(text)
        subprocess.run(["fpc", "-Mdelphi", "-O1", "-v0", "-FE" + tmp, src], check=True,
                       stdout=subprocess.DEVNULL)
        inp = "".join("\t".join(c) + "\n" for c in cs).encode("utf-8")
        res = subprocess.run([os.path.join(tmp, "rtl_text")], input=inp, stdout=subprocess.PIPE,
                             check=True, env=dict(os.environ, LANG="C", LC_ALL="C"))
    results = res.stdout.decode("utf-8").split("\n")
    assert len(results) >= len(cs), (len(results), len(cs))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        f.write("# Made by tools/golden/make_rtl_text.py; do not edit.\n")
        for c, r in zip(cs, results):
            f.write("\t".join(c) + "\t" + r + "\n")
    print("wrote", OUT, len(cs), "cases")


if __name__ == "__main__":
    sys.exit(main())
