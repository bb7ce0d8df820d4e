#!/usr/bin/env python3
"""Builds tests/script/golden/library/*.vt and *.out: programs calling the
standard library's routines, answered by fpc -Mdelphi with the engine's fixed
format settings set first, and libraryutils, answered by python3 (urllib, zlib,
base64). With --check it also runs build/bin/vtrun
on each and prints the programs whose output differs.

    python3 tools/golden/script_library.py [--check]

Kept out: printing a bare time (fpc's variant text leaves out a zero date,
the engine's does not; times are printed as numbers), %e (fpc formats Extended with more digits), High(Word) (the
engine's Word is 16-bit signed). Also kept out (checked by tables in library_test.cpp instead): Swap (fpc
swaps the words of a LongInt), Decode, StrIn, Iif and Assigned (no Pascal counterpart), and the
routines whose behaviour is the engine's own. The helpers program calls Insert
on a copy: fpc's string helper Insert also changes the string it is called on,
the engine's only returns the new text; TrimStart/TrimEnd without arguments do
not compile in fpc."""
import base64
import os
import re
import sys
import urllib.parse
import zlib

from script_programs import ROOT, build

OUT = os.path.join(ROOT, "tests", "script", "golden", "library")

PRELUDE = """{$mode delphi}{$Q-}{$R-}
program p;
uses SysUtils, Variants, Classes, Math, StrUtils, DateUtils;
procedure print(v: Variant);
begin
  WriteLn(VarToStr(v));
end;
"""

# The engine's fixed format settings.
SETTINGS = """DecimalSeparator := '.'; ThousandSeparator := ','; DateSeparator := '-';
TimeSeparator := ':'; ShortDateFormat := 'd/m/y'; LongTimeFormat := 'hh:nn:ss';
ShortTimeFormat := 'hh:nn';
"""

# name: (forward declarations for fpc, declarations, main statements)
PROGRAMS = {
    "magic": ("", """var s: string; i: integer; d: double; n: int64;""", """i := 5; Inc(i); print(i); Inc(i, 10); print(i);
Dec(i); print(i); Dec(i, 3); print(i);
i := 2147483647; Inc(i); print(i);
n := 5; Inc(n, 7); print(n);
print(High(Byte)); print(High(Integer));
print(High(Cardinal)); print(High(Int64));
s := 'hello'; print(Length(s)); print(High(s));
s := 'abcdef'; Delete(s, 2, 3); print(s); Delete(s, 10, 1); print(s); Delete(s, 0, 1); print(s);
Delete(s, 2, 100); print(s);
s := 'abc'; Insert('XY', s, 2); print(s); Insert('Z', s, 100); print(s); Insert('W', s, -5); print(s);
s := 'abc'; SetLength(s, 2); print(s);
print(Max(3, 7)); print(Min(3, 7)); print(Max(2.5, 1)); print(Min(-4, 2));
print(InRange(5, 1, 10)); print(InRange(0, 1, 10)); print(InRange(11, 1, 10));
d := 1.25; print(Format('%d|%5s|%-5s|%.3f|%8.2f|%x', [42, 'ab', 'cd', d, d, 255]));
print(Format('%1:s %0:s %2:d', ['a', 'b', 7]));"""),
    "sysroutines": ("", """var d: double; i: integer;""", """d := -2.5; print(Abs(d)); d := 0.5; print(ArcTan(d)); print(Cos(d)); print(Exp(d));
d := 3.75; print(Frac(d)); d := -3.75; print(Frac(d)); d := 2; print(Ln(d)); print(Sqrt(d)); print(Sin(d));
print(Char(65)); print(Ord('A')); print(Odd(3)); print(Odd(-4)); print(Pred(5)); print(Succ(-1));
print(Copy('abcdef', 2, 3)); print(Copy('abcdef', -1, 2)); print(Copy('abcdef', 4, 100));
print(Copy('abcdef', 7, 1)); print(Copy('abcdef', 2, -1));
print(Pos('na', 'banana')); print(Pos('x', 'banana')); print(Pos('', 'banana'));
print(PosEx('a', 'banana', 3)); print(PosEx('na', 'banana', 4)); print(PosEx('a', 'banana', 0));
print(PosEx('a', 'banana', 7));
d := 2.5; print(Round(d)); d := 3.5; print(Round(d)); d := -2.5; print(Round(d)); d := -2.7; print(Round(d));
d := 2.7; print(Trunc(d)); d := -2.7; print(Trunc(d)); print(Sqr(d));
print(Pi); print(MaxInt);"""),
    "mathroutines": ("", """var d, b, e: double;""", """d := 2.4; print(Ceil(d)); print(Floor(d)); d := -2.4; print(Ceil(d)); print(Floor(d));
b := 2; e := 10; print(Power(b, e)); b := 2.25; e := 0.5; print(Power(b, e));
print(Sign(d)); d := 0; print(Sign(d)); d := 3; print(Sign(d));
d := 1.375; print(RoundTo(d, -2)); d := 1.385; print(RoundTo(d, -2)); d := 1234.5; print(RoundTo(d, 1));
d := 2.5; print(RoundTo(d, 0)); d := 3.5; print(RoundTo(d, 0)); d := 1.2345; print(RoundTo(d, -3));
d := 1250; print(RoundTo(d, 2)); d := 1350; print(RoundTo(d, 2));
d := 1.375; print(SimpleRoundTo(d, -2)); d := -1.25; print(SimpleRoundTo(d, -1)); d := 12350; print(SimpleRoundTo(d, 2));
d := 2.5; print(SimpleRoundTo(d, 0)); d := -2.5; print(SimpleRoundTo(d, 0));"""),
    # Dates as day numbers: 44196 is 31 December 2020 (its ISO week is 53).
    "dates": ("", """var t: TDateTime;""", """t := 44196 + 0.5732;
print(YearOf(t)); print(MonthOf(t)); print(WeekOf(t)); print(DayOf(t)); print(HourOf(t)); print(MinuteOf(t));
print(SecondOf(t)); print(MillisecondOf(t));
t := 44199; print(WeekOf(t)); t := 44200; print(WeekOf(t)); t := 43829; print(WeekOf(t)); t := 42370; print(WeekOf(t));
t := 44196 + 0.5732;
print(StartOfTheYear(t)); print(EndOfTheYear(t)); print(StartOfTheMonth(t)); print(EndOfTheMonth(t));
print(StartOfTheWeek(t)); print(EndOfTheWeek(t));
print(DaysInYear(t)); print(DaysInAYear(2100)); print(DaysInAYear(2000)); t := 45332; print(DaysInMonth(t));
print(DaysInAMonth(2023, 2)); print(DaysInAMonth(2024, 2));
print(MonthsBetween(43861, 43891)); print(MonthsBetween(43831, 44196)); print(MonthsBetween(44196, 43831));"""),
    # FloatToStrF takes the format as a number in scripts; fpc gets a wrapper.
    "textdates": ("""function FloatToStrF(v: Double; f, p, d: integer): string; overload;
begin
  Result := SysUtils.FloatToStrF(v, TFloatFormat(f), p, d);
end;""", """var d, e: double; t: TDateTime; i: integer;""", """d := 1234.5678; e := -0.5; i := -42;
print(Format('[%5d] [%-5d] [%.3d] [%d] [%x] [%8.4x] [%X] [%u]', [42, 42, 7, i, 255, 255, 3054, i]));
print(Format('[%s] [%6s] [%-6s] [%.2s]', ['abc', 'de', 'fg', 'hij']));
print(Format('[%1:s %0:s %s] [%*d] [%-*.*f]', ['a', 'b', 5, 7, 8, 2, d]));
print(Format('[%f] [%.1f] [%10.2f] [%-10.2f] [%n] [%.0n] [%.0f] [%.2f]', [d, d, d, d, d, d, e, e]));
print(Format('[%g] [%.3g] [%g] [%5.1f%%]', [d, d, e, e]));
print(FormatFloat('0.00', d)); print(FormatFloat('#,##0.00', d)); print(FormatFloat('0.###', e));
print(FormatFloat('000', 7)); print(FormatFloat('#', 0)); print(FormatFloat('0.00E+00', d));
print(FormatFloat('0.0;(0.0);zero', e)); print(FormatFloat('0.0;(0.0);zero', 0)); print(FormatFloat('#,##0', -d));
print(FloatToStr(d)); d := 0.1; e := 0.2; print(FloatToStr(d + e)); d := 1e20; print(FloatToStr(d));
d := 1 / 3; print(FloatToStr(d)); d := -1.5e-10; print(FloatToStr(d)); d := 1234.5678;
print(FloatToStrF(d, 0, 6, 2)); print(FloatToStrF(d, 1, 6, 2)); print(FloatToStrF(d, 2, 15, 2));
print(FloatToStrF(d, 3, 15, 1)); print(FloatToStrF(e, 2, 15, 3));
t := EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 7, 250);
print(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', t)); print(FormatDateTime('d/m/yy', t));
print(FormatDateTime('ddd dddd mmm mmmm', t)); print(FormatDateTime('h:n:s am/pm', t));
print(FormatDateTime('hh:nn a/p', t)); print(FormatDateTime('"day" d "of" mmmm', t));
print(FormatDateTime('c', t)); print(FormatDateTime('ddddd', t)); print(FormatDateTime('t', t)); print(FormatDateTime('tt', t));
print(DayOfWeek(t)); t := EncodeDate(2024, 3, 3); print(DayOfWeek(t));
t := EncodeDate(2024, 1, 31); print(FormatDateTime('yyyy-mm-dd', IncMonth(t, 1)));
print(FormatDateTime('yyyy-mm-dd', IncMonth(t, -13))); print(FormatDateTime('yyyy-mm-dd', IncMonth(t, 25)));
t := EncodeDate(2023, 3, 31); print(FormatDateTime('yyyy-mm-dd', IncMonth(t, -1)));
print(EncodeDate(2000, 1, 1)); d := EncodeTime(6, 0, 0, 0); print(d); d := EncodeTime(23, 59, 59, 999); print(d);
print(IntToHex(255, 4)); print(IntToHex(i, 2)); print(IntToHex(0, 0)); print(IntToStr(i));
print('[' + Trim('  a b  ') + '][' + TrimLeft('  a b  ') + '][' + TrimRight('  a b  ') + ']');
print(QuotedStr('it''s')); print(QuotedStr(''));
print(StrToFloat('1.5e3')); print(StrToFloat('-0.25')); print(StrToInt('$FF')); print(StrToIntDef('12x', -1));
print(ExtractFilePath('/a/b/c.txt')); print(ExtractFileName('/a/b/c.txt')); print(ExtractFileExt('/a.b/c'));
print(ExtractFileExt('x.tar.gz')); print(ChangeFileExt('x.tar.gz', '.bz2'));
print(UpperCase('abc')); print(LowerCase('ABC')); print(CompareText('abc', 'ABD') < 0); print(SameText('Ab', 'aB'));"""),
    # Methods on plain values through the type helpers (0-based string indexes).
    "helpers": ("", """var s, t: string; n: integer; x: double;""", """s := '  Hello, World  '; print('[' + s.Trim + '][' + s.TrimLeft + '][' + s.TrimRight + ']');
s := 'Hello'; print(s.ToUpper); print(s.ToLower); print(s.UpperCase(s)); print(s.IndexOf('l')); print(s.LastIndexOf('l'));
print(s.IndexOf('z')); print(s.IndexOf('l', 3)); print(s.Contains('ell')); print(s.Contains('xyz'));
print(s.StartsWith('He')); print(s.StartsWith('he')); print(s.EndsWith('lo'));
print(s.Substring(1)); print(s.Substring(1, 3)); print(s.Substring(4, 10)); print(s.Replace('l', 'L'));
t := s; print(t.Insert(2, 'XY')); print(s.Remove(1, 2)); print(s.Remove(3)); print('[' + s.PadLeft(8) + ']'); print('[' + s.PadRight(8, '.') + ']');
print(s.IsEmpty); t := ''; print(t.IsEmpty); print(s.QuotedString); print(s.QuotedString('"')); print(s.CountChar('l'));
print(s.CompareTo('Help') < 0); print(s.Equals('Hello')); print(s.LastDelimiter('el')); print(s.IndexOfAny(['o', 'l']));
t := 'a,b,,c'; print(Length(t.Split([',']))); t := '42'; print(t.ToInteger + 1); t := '2.5'; print(t.ToDouble * 2);
t := 'True'; print(t.ToBoolean);
n := 255; print(n.ToString); print(n.ToHexString); print(n.ToHexString(4)); print(n.ToBoolean); n := 0; print(n.ToBoolean);
n := -7; print(n.ToString); print(n.ToDouble / 2);
x := 2.5; print(x.ToString); print(x.IsNan); print(x.IsInfinity); print(x.IsNegativeInfinity); print(x.IsPositiveInfinity);
x := -0.125; print(x.ToString);"""),
}


# The core library's routines answered by python3: URL encoding by quote_plus
# (the core keeps ! * \\ ( ) and writes lower-case hexadecimal), the CRC-32 of the
# low bytes by zlib (the core leaves out the final inversion), Base64 by base64.
URL_TEXTS = ["a b&c=d", "100% sure?", "~_.-!*()\\", "é€/ü", "tab\there+plus", ""]
CRC_TEXTS = ["", "a", "The quick brown fox", "é€ ÿ", "0123456789" * 7]
BASE64_TEXTS = ["aGk=", "AAEC/w==", "SGVsbG8sIHdvcmxkIQ==", ""]


def pas(s):
    return "'" + s.replace("'", "''") + "'"


def library_utils():
    lines, out = [], []
    for t in URL_TEXTS:
        lines.append("print(HtEncodeUrl(%s));" % pas(t))
        q = urllib.parse.quote_plus(t, safe="!*\\()")
        out.append(re.sub(r"%[0-9A-F]{2}", lambda m: m.group(0).lower(), q))
    for t in CRC_TEXTS:
        lines.append("print(CalcStrCrc32(%s));" % pas(t))
        units = t.encode("utf-16-le")
        out.append(str(zlib.crc32(bytes(units[0::2])) ^ 0xFFFFFFFF))
    for t in BASE64_TEXTS:
        lines.append("b := Base64DecodetoBytes(%s); s := ''; for i := 0 to Length(b) - 1 do s := s + IntToStr(b[i]) + ' '; print(s);"
                     % pas(t))
        out.append("".join("%d " % x for x in base64.b64decode(t)))
    with open(os.path.join(OUT, "libraryutils.vt"), "w") as f:
        f.write("var b: variant; s: string; i: integer;\nbegin\n" + "\n".join(lines) + "\nend;\n")
    with open(os.path.join(OUT, "libraryutils.out"), "w") as f:
        f.write("".join(o + "\n" for o in out))
    if "--check" in sys.argv:
        import subprocess
        r = subprocess.run([os.path.join(ROOT, "build", "bin", "vtrun"),
                            os.path.join(OUT, "libraryutils.vt")], capture_output=True, text=True)
        want = "".join(o + "\n" for o in out)
        print("libraryutils: %s" % ("same" if r.stdout == want else "differs\n" + want + "---\n" + r.stdout + r.stderr))


if __name__ == "__main__":
    build(PROGRAMS, OUT, PRELUDE, SETTINGS)
    library_utils()
