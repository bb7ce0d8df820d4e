#!/usr/bin/env python3
"""Builds tests/script/golden/programs/*.vt and *.out: small programs written
once, run by an independent oracle (fpc -Mdelphi, after a prelude with print and
the forward declarations that Pascal needs) whose output is stored beside each
program. With --check it also runs build/bin/vtrun on each and prints
the programs whose output differs.

    python3 tools/golden/script_programs.py [--check]

Kept out: Integer overflow inside comparisons (fpc computes 64-bit), reading
uninitialised locals, "end." closing the main block, and the loop variable after
a for loop that ran to its end (undefined in Pascal)."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "tests", "script", "golden", "programs")

PRELUDE = """{$mode delphi}{$Q-}{$R-}
program p;
uses SysUtils, Variants, Classes;
procedure print(v: Variant);
begin
  WriteLn(VarToStr(v));
end;
"""

# name: (forward declarations for fpc, declarations, main statements)
PROGRAMS = {
    "fib": ("", """function Fib(n: integer): integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;""", """print(Fib(0)); print(Fib(1)); print(Fib(20));"""),
    "ackermann": ("", """function Ack(m, n: integer): integer;
begin
  if m = 0 then Result := n + 1
  else if n = 0 then Result := Ack(m - 1, 1)
  else Result := Ack(m - 1, Ack(m, n - 1));
end;""", """print(Ack(2, 3)); print(Ack(1, 5));"""),
    "mutual": ("function IsOdd(n: integer): boolean; forward;", """function IsEven(n: integer): boolean;
begin
  if n = 0 then Result := true else Result := IsOdd(n - 1);
end;
function IsOdd(n: integer): boolean;
begin
  if n = 0 then Result := false else Result := IsEven(n - 1);
end;""", """print(IsEven(10)); print(IsOdd(7)); print(IsEven(3));"""),
    "factorial": ("", """function Fact(n: integer): integer;
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;""", """print(Fact(10)); print(Fact(12));"""),
    "defaults": ("", """function Add(a: integer; b: integer = 10; c: integer = 100): integer;
begin
  Result := a + b + c;
end;""", """print(Add(1)); print(Add(1, 2)); print(Add(1, 2, 3));"""),
    "varparams": ("", """procedure Exchange(var a, b: integer);
var t: integer;
begin
  t := a; a := b; b := t;
end;
procedure Bump(var x: integer; by: integer);
begin
  x := x + by; by := 0;
end;
var x, y, z: integer;""", """x := 1; y := 2; Exchange(x, y); print(x); print(y);
z := 5; y := 3; Bump(z, y); print(z); print(y);"""),
    "varrecursion": ("", """procedure Count(var x: integer; n: integer);
begin
  if n > 0 then begin
    x := x + 1;
    Count(x, n - 1);
  end;
end;
var c: integer;""", """c := 0; Count(c, 6); print(c);"""),
    "argorder": ("", """function Order(a, b: integer): integer;
begin
  if a > 0 then Result := Order(b, a - 1) * 10 + a else Result := b;
end;""", """print(Order(2, 7)); print(Order(3, 1));"""),
    "whileloop": ("", """var i, total: integer;""", """i := 0; total := 0;
while i < 20 do begin
  i := i + 1;
  if i mod 3 = 0 then continue;
  if i > 15 then break;
  total := total + i;
end;
print(i); print(total);"""),
    "nestedloops": ("", """var i, j, n: integer;""", """i := 0; n := 0;
while i < 5 do begin
  j := 0;
  while j < 5 do begin
    j := j + 1;
    if j = 3 then break;
    n := n + i * j;
  end;
  i := i + 1;
end;
print(n);"""),
    "tryexcept": ("", """var a, b: integer;""", """a := 1; b := 0;
try
  a := a div b;
  print('not reached');
except
  print('caught');
end;
print(a);"""),
    "tryfinally": ("", """function F(n: integer): integer;
begin
  Result := 0;
  try
    if n > 0 then exit(n * 2);
    Result := -1;
  finally
    print('finally');
  end;
end;""", """print(F(4)); print(F(0));"""),
    "exitvalue": ("", """function SignOf(n: integer): integer;
begin
  if n > 0 then exit(1);
  if n < 0 then exit(-1);
  Result := 0;
end;
procedure P(n: integer);
begin
  if n = 0 then exit;
  print(n);
end;""", """print(SignOf(5)); print(SignOf(-5)); print(SignOf(0)); P(0); P(3);"""),
    "exceptnested": ("", """var a: integer;""", """a := 0;
try
  try
    a := 10 div a;
  finally
    print('inner finally');
  end;
except
  print('outer except');
end;"""),
    "exitintry": ("", """function G: integer;
begin
  Result := 1;
  try
    Result := 2;
    exit;
  except
    Result := 3;
  end;
  Result := 4;
end;""", """print(G());"""),
    "typedconsts": ("", """const Limit = 5; Name = 'abc'; Half = 0.5;
const Start: integer = 7;
var i: integer;""", """print(Limit); print(Name); print(Half * 4); print(Start);
i := Start; i := i + Limit; print(i);"""),
    "strings": ("", """var s, t: string; i: integer;""", """s := ''; i := 0;
while i < 5 do begin
  s := s + 'ab';
  i := i + 1;
end;
print(s); t := s + '!'; print(t);
print(s = 'ababababab'); print(s < 'b'); print(s[3]);"""),
    "stringfunc": ("", """function Repeat3(s: string): string;
begin
  Result := s + s + s;
end;
function Join(a, b: string; sep: string = ', '): string;
begin
  Result := a + sep + b;
end;""", """print(Repeat3('xy')); print(Join('a', 'b')); print(Join('a', 'b', '-'));"""),
    "integers": ("", """var a, b: integer;""", """a := 2147483647; b := a + 1; print(b);
a := 7; print(a div 2); print(a mod 3); print(-a div 2); print(a shl 3); print(a shr 1);
print(a and 3); print(a or 8); print(a xor 5); print(not 0);"""),
    "booleans": ("", """var a, b: boolean;""", """a := true; b := false;
print(a and b); print(a or b); print(a xor b); print(not a);
print((1 < 2) and (3 > 2)); print(5 = 5);"""),
    "reals": ("", """var d: double;""", """d := 7 / 2; print(d); d := d * 2; print(d); print(10 / 4); print(2.5 + 1.5);"""),
    "ifelse": ("", """function Classify(n: integer): string;
begin
  if n < 0 then Result := 'negative'
  else if n = 0 then Result := 'zero'
  else if n < 10 then Result := 'small'
  else Result := 'large';
end;""", """print(Classify(-3)); print(Classify(0)); print(Classify(5)); print(Classify(50));"""),
    "compound": ("", """var i: integer; d: double;""", """i := 10; i += 5; print(i); i -= 3; print(i); i *= 2; print(i);
d := 1.5; d += 1; print(d); d *= 3; print(d);"""),
    "globalsinfunc": ("", """var counter: integer;
procedure Tick;
begin
  counter := counter + 1;
end;""", """counter := 0; Tick; Tick; Tick(); print(counter);"""),
    "locals": ("", """function Sum(n: integer): integer;
var i, s: integer;
begin
  i := 1; s := 0;
  while i <= n do begin
    s := s + i;
    i := i + 1;
  end;
  Result := s;
end;""", """print(Sum(10)); print(Sum(100)); print(Sum(0));"""),
    "recursivelocals": ("", """function Depth(n: integer): integer;
var mine: integer;
begin
  mine := n * 100;
  if n > 0 then Result := Depth(n - 1) + mine else Result := 0;
  print(mine);
end;""", """print(Depth(3));"""),
    "gcd": ("", """function Gcd(a, b: integer): integer;
begin
  while b <> 0 do begin
    Result := b;
    b := a mod b;
    a := Result;
  end;
  Result := a;
end;""", """print(Gcd(48, 18)); print(Gcd(17, 5)); print(Gcd(100, 75));"""),
    "hanoi": ("", """var moves: integer;
procedure Hanoi(n: integer; a, b, c: string);
begin
  if n = 0 then exit;
  Hanoi(n - 1, a, c, b);
  moves := moves + 1;
  Hanoi(n - 1, c, b, a);
end;""", """moves := 0; Hanoi(6, 'a', 'b', 'c'); print(moves);"""),
    "collatz": ("", """function Steps(n: integer): integer;
begin
  Result := 0;
  while n <> 1 do begin
    if n mod 2 = 0 then n := n div 2 else n := 3 * n + 1;
    Result := Result + 1;
  end;
end;""", """print(Steps(27)); print(Steps(1)); print(Steps(97));"""),
    "primes": ("", """function IsPrime(n: integer): boolean;
var d: integer;
begin
  Result := n > 1;
  d := 2;
  while d * d <= n do begin
    if n mod d = 0 then begin
      Result := false;
      break;
    end;
    d := d + 1;
  end;
end;
var i, c: integer;""", """c := 0; i := 0;
while i < 100 do begin
  if IsPrime(i) then c := c + 1;
  i := i + 1;
end;
print(c);"""),
    "reraisefinally": ("", """function Safe(a, b: integer): integer;
begin
  try
    Result := a div b;
  except
    Result := -1;
  end;
end;""", """print(Safe(10, 2)); print(Safe(1, 0)); print(Safe(-9, 3));"""),
    "breakinfunc": ("", """function FirstOver(limit: integer): integer;
var i: integer;
begin
  i := 0;
  while true do begin
    i := i + 7;
    if i > limit then break;
  end;
  Result := i;
end;""", """print(FirstOver(50)); print(FirstOver(0));"""),
    "stringcompare": ("", """function Larger(a, b: string): string;
begin
  if a > b then Result := a else Result := b;
end;""", """print(Larger('apple', 'banana')); print(Larger('b', 'a')); print('abc' = 'abc'); print('abc' <> 'abd');"""),
    "evenodd": ("", """var i, evens, odds: integer;""", """i := 0; evens := 0; odds := 0;
while i < 25 do begin
  if i mod 2 = 0 then evens := evens + 1 else odds := odds + 1;
  i := i + 1;
end;
print(evens); print(odds);"""),
    "power": ("", """function Pow(b, e: integer): integer;
begin
  if e = 0 then Result := 1
  else if e mod 2 = 0 then Result := Pow(b * b, e div 2)
  else Result := b * Pow(b, e - 1);
end;""", """print(Pow(2, 10)); print(Pow(3, 5)); print(Pow(7, 0));"""),
    "digits": ("", """function DigitSum(n: integer): integer;
begin
  Result := 0;
  while n > 0 do begin
    Result := Result + n mod 10;
    n := n div 10;
  end;
end;""", """print(DigitSum(12345)); print(DigitSum(0)); print(DigitSum(99999));"""),
    "countdown": ("", """procedure Down(n: integer);
begin
  while n > 0 do begin
    print(n);
    n := n - 1;
  end;
end;""", """Down(3);"""),
    "finallyorder": ("", """procedure Steps;
begin
  try
    print('one');
    try
      print('two');
    finally
      print('three');
    end;
  finally
    print('four');
  end;
end;""", """Steps; print('five');"""),
    "forloops": ("", """var i, s: integer;""", """s := 0;
for i := 1 to 3 do s := s + i;
print(s);
for i := 3 downto 1 do print(i);
s := 0;
for i := 1 to 10 do begin if i = 3 then break; s := s + i; end;
print(i); print(s);
s := 0;
for i := 1 to 6 do begin if i mod 2 = 0 then continue; s := s + i; end;
print(s);
for i := 5 to 1 do print('never');"""),
    "forfunc": ("", """function Sum(n: integer): integer;
var i: integer;
begin
  Result := 0;
  for i := 1 to n do Result := Result + i;
end;
function FirstSquareOver(n: integer): integer;
var i: integer;
begin
  Result := -1;
  for i := 1 to 100 do
    if i * i > n then begin Result := i; exit; end;
end;""", """print(Sum(10)); print(Sum(0)); print(FirstSquareOver(50));"""),
    "repeatloop": ("", """var i, n: integer;""", """i := 0;
repeat i := i + 1; until i = 3;
print(i);
i := 10;
repeat i := i + 1; until true;
print(i);
i := 0; n := 0;
repeat
  i := i + 1;
  if i mod 2 = 0 then continue;
  if i > 7 then break;
  n := n + i;
until i >= 10;
print(i); print(n);"""),
    "casestatement": ("", """function Name(n: integer): string;
begin
  case n of
    1: Result := 'one';
    2, 3: Result := 'two or three';
    4: begin Result := 'four'; end;
  else
    Result := 'many';
  end;
end;
function Grade(s: string): integer;
begin
  Result := 0;
  case s[1] of
    'a': Result := 1;
    'b': Result := 2;
  end;
end;""", """print(Name(1)); print(Name(3)); print(Name(4)); print(Name(9));
print(Grade('b')); print(Grade('z'));"""),
    "forinstring": ("", """var c: string; n: integer;""", """n := 0;
for c in 'hello' do begin print(c); n := n + 1; end;
print(n);"""),
    "caseranges": ("", """function Classify(n: integer): string;
begin
  case n of
    0: Result := 'zero';
    1..9: Result := 'digit';
    10, 20..29, 30: Result := 'tens';
    -9..-1: Result := 'negative digit';
  else
    Result := 'other';
  end;
end;
function CharKind(s: string): string;
begin
  case s[1] of
    'a'..'z': Result := 'lower';
    'A'..'Z': Result := 'upper';
    '0'..'9', '_': Result := 'word';
  else
    Result := 'other';
  end;
end;
var i: integer;""", """for i := -11 to 12 do print(Classify(i));
print(Classify(25)); print(Classify(31));
print(CharKind('q')); print(CharKind('Q')); print(CharKind('7')); print(CharKind('_')); print(CharKind('#'));"""),
    "forinstringlist": ("", """function Initials(list: TStringList): string;
var s: string;
begin
  Result := '';
  for s in list do
    case s[1] of
      'a'..'m': Result := Result + s[1];
      'n'..'z': Result := Result + '-';
    end;
end;
var sl: TStringList; s: string; n: integer;""", """sl := TStringList.Create;
sl.Add('one'); sl.Add('two'); sl.Add('three'); sl.Add('eleven'); sl.Add('five');
n := 0;
for s in sl do begin print(s); n := n + 1; end;
print(n);
for s in sl do if s = 'three' then break;
print(s);
print(Initials(sl));
sl.Delete(0); sl.Insert(1, 'inserted');
for s in sl do print(s);
sl.Clear;
for s in sl do print('never');
print(sl.Count);
sl.Free;"""),
    "sumsquares": ("", """var i, s: integer;""", """i := 1; s := 0;
while i <= 10 do begin
  s := s + i * i;
  i := i + 1;
end;
print(s);"""),
}


def vantrel_text(decls, main):
    return decls + "\nbegin\n" + main + "\nend;\n"


def fpc_text(fwd, decls, main, prelude=PRELUDE, settings=""):
    return prelude + fwd + "\n" + decls + "\nbegin\n" + settings + main + "\nend.\n"


def build(programs, out, prelude=PRELUDE, settings=""):
    """Writes NAME.vt and the oracle's NAME.out for each program into out; with
    --check on the command line also runs vtrun on each and prints differences."""
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, (fwd, decls, body) in sorted(programs.items()):
            with open(os.path.join(out, name + ".vt"), "w") as f:
                f.write(vantrel_text(decls, body))
            src = os.path.join(tmp, name + ".pas")
            with open(src, "w") as f:
                f.write(fpc_text(fwd, decls, body, prelude, settings))
            subprocess.run(["fpc", "-Mdelphi", "-o" + os.path.join(tmp, name), src], check=True,
                           stdout=subprocess.DEVNULL)
            r = subprocess.run([os.path.join(tmp, name)], capture_output=True, text=True, check=True)
            with open(os.path.join(out, name + ".out"), "w") as f:
                f.write(r.stdout)
    print("%d programs -> %s" % (len(programs), out))
    if "--check" in sys.argv:
        vtrun = os.path.join(ROOT, "build", "bin", "vtrun")
        diffs = 0
        for name in sorted(programs):
            r = subprocess.run([vtrun, os.path.join(out, name + ".vt")], capture_output=True, text=True)
            want = open(os.path.join(out, name + ".out")).read()
            if r.stdout != want or r.returncode != 0:
                diffs += 1
                print("%s: differs\n--- oracle\n%s--- engine (rc %d)\n%s%s" % (name, want, r.returncode, r.stdout, r.stderr))
        print("%d differences" % diffs)


def main():
    build(PROGRAMS, OUT)


if __name__ == "__main__":
    main()
