#!/usr/bin/env python3
"""Builds tests/script/golden/library/*.vt and *.out: programs calling the
standard library's routines, answered by fpc -Mdelphi with the engine's fixed
format settings set first. With --check it also runs build/tests/script/vtrun
on each and prints the programs whose output differs.

    python3 tools/golden/script_library.py [--check]

Kept out: %e (fpc formats Extended with more digits), High(Word) (the
engine's Word is 16-bit signed). Also kept out (checked by tables in library_test.cpp instead): SetLength on arrays
(the engine's new length is the high bound), Swap (fpc swaps the words of a
LongInt), Decode, StrIn, Iif and Assigned (no Pascal counterpart), and the
routines whose behaviour is the engine's own."""
import os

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
}


if __name__ == "__main__":
    build(PROGRAMS, OUT, PRELUDE, SETTINGS)
