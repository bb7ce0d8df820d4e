#!/usr/bin/env python3
"""Builds tests/script/golden/everyday/*.vt and *.out: programs a script author
writes every day (string lists and lists filled, sorted, searched and split;
number literals, Int64 counters, %g and %e; continue and break in handlers;
for-in over arrays and texts), each answered by fpc -Mdelphi with the engine's
fixed format settings set first. With --check it also runs
build/bin/vtrun on each and prints the programs whose output differs.

    python3 tools/golden/script_everyday.py [--check]

fpc needs a few things the engine does without: declared types of the objects a
list holds (the engine's variables may stay untyped), and a comparison function
of pointers for TList.Sort (kept out: the engine's compare function gets the
objects themselves; a table in library_test.cpp checks it). Also kept out: values
fpc computes in 80-bit Extended (constant expressions such as 0.1 + 0.2 compared
with a literal, SimpleRoundTo of 0.125, which fpc rounds through Single), and %g
or %e of a computed double such as 1/3, whose 17th digit fpc prints from the
binary value while the engine prints the shortest digits that read back as the
value (as fpc does for every value written as a literal)."""
import os

from script_programs import ROOT, build
from script_library import PRELUDE, SETTINGS

OUT = os.path.join(ROOT, "tests", "script", "golden", "everyday")

# name: (forward declarations for fpc, declarations, main statements)
PROGRAMS = {
    "sl_sort": ("", "var l: TStringList;", """l := TStringList.Create;
l.Add('pear'); l.Add('Apple'); l.Add('fig'); l.Add('banana'); l.Sort; print(l.CommaText);
l.Sorted := true; l.Add('cherry'); print(l.CommaText); print(l.IndexOf('FIG')); print(l.Sorted);
l.free;"""),
    "sl_find": ("", "var l: TStringList; i: integer;", """l := TStringList.Create; l.Sorted := true;
l.Add('delta'); l.Add('alpha'); l.Add('charlie');
if l.Find('charlie', i) then print('found ' + IntToStr(i)) else print('missing ' + IntToStr(i));
if l.Find('bravo', i) then print('found ' + IntToStr(i)) else print('missing ' + IntToStr(i));
if l.Find('zulu', i) then print('found ' + IntToStr(i)) else print('missing ' + IntToStr(i));
l.free;"""),
    "sl_duplicates": ("", "var l: TStringList;", """l := TStringList.Create; l.Sorted := true; l.Duplicates := dupIgnore;
l.Add('b'); l.Add('a'); l.Add('b'); print(l.Count); print(l.CommaText);
l.Duplicates := dupAccept; l.Add('a'); print(l.Count); print(l.CommaText);
l.Duplicates := dupError;
try l.Add('a'); print('added') except print('refused') end;
l.free;"""),
    "sl_values": ("", "var l: TStringList; i: integer;", """l := TStringList.Create;
l.Add('host=example.org'); l.Add('port=8080');
print(l.Values['port']); print(l.Values['none'] = ''); l.Values['user'] := 'ann'; l.Values['port'] := '443';
for i := 0 to l.Count - 1 do print(l.Names[i] + '|' + l.ValueFromIndex[i]);
print(l.IndexOfName('user')); print(l.CommaText);
l.NameValueSeparator := ':'; l.Add('a:b'); print(l.Values['a']);
l.free;"""),
    "sl_delimited": ("", "var l: TStringList; i: integer;", """l := TStringList.Create;
l.Delimiter := ';'; l.StrictDelimiter := true; l.DelimitedText := 'a b;c;;d e';
print(l.Count); for i := 0 to l.Count - 1 do print('[' + l[i] + ']');
l.StrictDelimiter := false; l.DelimitedText := 'a b;c'; print(l.Count);
l.Clear; l.Add('x y'); l.Add('z'); print(l.DelimitedText);
l.QuoteChar := ''''; print(l.DelimitedText);
l.Delimiter := ','; l.CommaText := '"p,q",r'; print(l.Count); print(l[0]);
l.free;"""),
    "sl_objects": ("", "var l, a, b: TStringList;", """l := TStringList.Create; a := TStringList.Create; b := TStringList.Create;
a.Add('one'); b.Add('two'); b.Add('three');
l.AddObject('first', a); l.AddObject('second', b); l.Add('none');
print(TStringList(l.Objects[1]).Count); print(TStringList(l.Objects[0])[0]); print(l.Objects[2] = nil);
l.Objects[2] := a; print(TStringList(l.Objects[2]).Text = a.Text);
l.free; a.free; b.free;"""),
    "sl_exchange": ("", "var l: TStringList;", """l := TStringList.Create; l.CommaText := 'a,b,c,d,e';
l.Exchange(0, 4); print(l.CommaText); l.Move(1, 3); print(l.CommaText); l.Move(4, 0); print(l.CommaText);
l.Insert(2, 'x'); l.Delete(0); print(l.CommaText);
l.free;"""),
    "sl_assign": ("", "var a, b: TStringList;", """a := TStringList.Create; b := TStringList.Create;
a.CommaText := 'x,y'; b.CommaText := 'p'; b.AddStrings(a); print(b.CommaText);
b.Assign(a); print(b.CommaText); print(b.Count);
a.Delimiter := '|'; b.Assign(a); print(b.DelimitedText);
a.free; b.free;"""),
    "sl_case": ("", "var l: TStringList;", """l := TStringList.Create; l.CommaText := 'Alpha,beta';
print(l.IndexOf('ALPHA')); l.CaseSensitive := true; print(l.IndexOf('ALPHA')); print(l.IndexOf('Alpha'));
l.Sorted := true; l.Add('alpha'); l.Add('Beta'); print(l.CommaText);
l.free;"""),
    "sl_text": ("", "var l: TStringList; i: integer;", """l := TStringList.Create;
l.Text := 'one' + #10 + 'two' + #13#10 + #13#10 + 'four'; print(l.Count);
for i := 0 to l.Count - 1 do print(IntToStr(i) + ':' + l[i]);
l.Append('five'); print(l.Count); l.Strings[0] := 'ONE'; print(l[0]);
l.BeginUpdate; l.Add('six'); l.EndUpdate; print(l.Count);
l.free;"""),
    "sl_words": ("", "var l, w: TStringList; i: integer; s: string;", """l := TStringList.Create; w := TStringList.Create;
l.Delimiter := ' '; l.StrictDelimiter := true;
l.DelimitedText := 'the cat sat on the mat the end';
w.Sorted := true; w.Duplicates := dupIgnore;
for i := 0 to l.Count - 1 do w.Add(l[i]);
print(w.Count); print(w.CommaText);
s := ''; for i := w.Count - 1 downto 0 do s := s + w[i] + ' '; print(Trim(s));
l.free; w.free;"""),
    "list_basic": ("", "var l: TList; a, b, c: TStringList;", """l := TList.Create;
a := TStringList.Create; b := TStringList.Create; c := TStringList.Create;
a.Add('a'); b.Add('b'); c.Add('c');
print(l.Add(a)); print(l.Add(b)); l.Add(c); print(l.Count);
print(TStringList(l[1])[0]); print(TStringList(l.Items[2])[0]); print(l.IndexOf(c)); print(l.IndexOf(nil));
l.Exchange(0, 2); print(TStringList(l.First)[0] + TStringList(l.Last)[0]);
l.Move(0, 1); print(TStringList(l[0])[0] + TStringList(l[1])[0] + TStringList(l[2])[0]);
print(l.Remove(b)); print(l.Count); print(l.Extract(a) = a); print(l.Count); print(l.Extract(a) = nil);
l.Insert(0, b); print(TStringList(l[0])[0]); l.Delete(0); l.Clear; print(l.Count);
l.free; a.free; b.free; c.free;"""),
    "list_items": ("", "var l: TList; a, b: TStringList; i: integer;", """l := TList.Create;
a := TStringList.Create; b := TStringList.Create; a.Text := 'x'; b.Text := 'y';
for i := 1 to 3 do l.Add(a);
l[1] := b; l.Items[2] := nil; print(l.Count);
for i := 0 to l.Count - 1 do if l[i] = nil then print('nil') else print(TStringList(l[i])[0]);
l.Pack; print(l.Count);
l.free; a.free; b.free;"""),
    "num_literals": ("", "var d: double;", """print(3.14159265358979); print(2.718281828459045); print(1.0000001);
print(123456789.123); print(0.1 + 0.2); print(1.5e-7); print(6.02214076e23); print(-0.000123456789);
d := 3.14159265358979; print(d * 2); print(FloatToStr(1/3 + 0.333333333333333));
print(99999999999.5);"""),
    "num_roundto": ("", "", """print(SimpleRoundTo(1.235, -2)); print(SimpleRoundTo(2.675, -2));
print(SimpleRoundTo(1234.5678, -3)); print(RoundTo(1.2345678, -4));"""),
    "num_int64": ("", "var n: int64; k: integer;", """n := 2147483647; Inc(n); print(n); n := 3000000000; Inc(n); print(n);
Inc(n, 5000000000); print(n); Dec(n, 8000000002); print(n); Dec(n); print(n);
n := -2147483648; Dec(n); print(n);
k := 2147483647; Inc(k); print(k);
n := 9223372036854775806; Inc(n); print(n);"""),
    "num_format": ("", "var d: double;", """print(Format('%g', [0.00001])); print(Format('%g', [1234.5678])); print(Format('%g', [1e20]));
print(Format('%g', [0.5])); print(Format('%g', [100.0])); print(Format('%g', [-2.5e-10]));
print(Format('%e', [-9876.54321])); print(Format('%e', [0.000123])); print(Format('%e', [1.0]));
print(Format('%.3e', [1234.5])); print(Format('%.4g', [3.14159265]));
d := 0.25; print(Format('%g', [d])); print(Format('%e', [d]));"""),
    "str_helpers": ("", "var s: string; a: array of char;", """s := 'Hello';
a := ['.', '.', '.', '.', '.']; s.CopyTo(1, a, 0, 3); print(a[0] + a[1] + a[2] + a[3] + a[4]);
print(s.Contains('')); print(s.Contains('ll')); print('[' + s.Substring(5) + ']'); print('[' + s.Substring(9) + ']');
print('[' + s.Substring(3, 10) + ']'); print('[' + s.Substring(2, 0) + ']');"""),
    "continue_except": ("", "var i: integer; l: TStringList;", """l := TStringList.Create;
for i := 1 to 5 do begin
  try
    if Odd(i) then raise Exception.Create('bad ' + IntToStr(i));
    l.Add(IntToStr(i));
  except
    on E: Exception do begin print(E.Message); continue; end;
  end;
  print('added ' + IntToStr(i));
end;
print(l.CommaText); l.free;"""),
    "continue_finally": ("", "var i: integer;", """for i := 1 to 4 do begin
  try
    if i = 2 then continue;
    if i = 4 then break;
    print('body ' + IntToStr(i));
  finally
    print('finally ' + IntToStr(i));
  end;
  print('after ' + IntToStr(i));
end;
print('done');"""),
    "continue_while": ("", "var i, n: integer;", """i := 0; n := 0;
while i < 6 do begin
  i := i + 1;
  try
    if i mod 3 = 0 then raise Exception.Create('skip');
  except
    continue;
  end;
  n := n + i;
end;
print(n);
i := 0;
repeat
  i := i + 1;
  try
    if i = 2 then continue;
    print('r ' + IntToStr(i));
  finally
    print('f ' + IntToStr(i));
  end;
until i >= 3;"""),
    "break_except": ("", "var i: integer;", """for i := 1 to 10 do begin
  try
    if i = 3 then raise Exception.Create('stop');
    print(i);
  except
    on E: Exception do begin print(E.Message); break; end;
  end;
  print('next');
end;
print('out');"""),
    "except_names": ("", "var i, n: integer; l: TStringList;", """l := TStringList.Create;
for i := 1 to 3 do
  try
    case i of
      1: n := StrToInt('q' + IntToStr(i));
      2: l.Delete(5);
      3: raise Exception.Create('plain');
    end;
  except
    on E: EConvertError do print(E.ClassName + ' first');
    on E: EListError do print('list: ' + E.ClassName);
    on E: Exception do print(E.ClassName + ' last');
  end;
try
  try
    n := StrToInt('y');
  except
    on EListError do print('not this one');
  end;
except
  on Exception do print('passed on');
end;
l.free;"""),
    "forin_array": ("", "var a: array of integer; x: integer; s: string; c: char; t: integer;", """a := [5, 7, 11, 13];
t := 0; for x in a do t := t + x; print(t);
for x in a do print(x);
s := 'abc'; for c in s do print(c);"""),
    "forin_stringlist": ("", "var l: TStringList; s, all: string;", """l := TStringList.Create; l.CommaText := 'x,y,z';
all := ''; for s in l do all := all + s + '.'; print(all); l.free;"""),
    "sl_csv": ("", "var rows, cells: TStringList; i, total: integer;", """rows := TStringList.Create; cells := TStringList.Create;
rows.Text := 'apple,3,red' + #10 + 'kiwi,12,green' + #10 + '"fig, dried",7,brown';
cells.StrictDelimiter := true; total := 0;
for i := 0 to rows.Count - 1 do begin
  cells.CommaText := rows[i];
  total := total + StrToInt(cells[1]);
  print(cells[0] + ' | ' + cells[2] + ' | ' + IntToStr(cells.Count));
end;
print(total); rows.free; cells.free;"""),
    "sl_config": ("", "var l: TStringList; i: integer;", """l := TStringList.Create;
l.Text := 'name=Glyph' + #10 + 'size=12' + #10 + 'style=bold';
l.Sort; for i := 0 to l.Count - 1 do print(l.Names[i] + ' -> ' + l.ValueFromIndex[i]);
print(StrToInt(l.Values['size']) * 2); l.Values['size'] := '14'; print(l.Values['size']);
print(l.IndexOfName('style')); print(l.IndexOfName('weight'));
l.free;"""),
    "sl_sorted_insert": ("", "var l: TStringList; i: integer;", """l := TStringList.Create; l.Sorted := true;
for i := 10 downto 1 do l.Add(IntToStr(i * 7 mod 11));
print(l.CommaText); print(l.Count);
if l.Find('7', i) then print(i) else print('no');
l.Sorted := false; l.Insert(0, 'first'); print(l[0]); l.Sort; print(l[l.Count - 1]);
l.free;"""),
    "num_mixed": ("", "var d: double; i: int64;", """d := 0.1; print(d * 3); print(1.23456789012345e-5); print(1e-300 * 1e-10 = 0);
i := 4294967296; Inc(i, 4294967296); print(i); print(i div 3); print(i mod 1000);
print(Format('%.2f|%8.3f|%g', [3.14159265358979, 2.71828182845905, 1234567.0]));
print(FloatToStr(2.5e-5)); print(FloatToStr(123456789012.0));"""),
    "handlers_nested": ("", "var i, j: integer;", """for i := 1 to 3 do begin
  for j := 1 to 3 do begin
    try
      try
        if j = 2 then raise Exception.Create('x');
        if (i = 2) and (j = 3) then break;
      finally
        print(IntToStr(i) + IntToStr(j) + 'f');
      end;
    except
      continue;
    end;
    print(IntToStr(i) + IntToStr(j));
  end;
  if i = 3 then continue;
  print('end ' + IntToStr(i));
end;"""),
    "forin_break": ("", "var a: array of string; s, all: string;", """a := ['red', 'green', 'blue', 'cyan'];
all := ''; for s in a do begin if s = 'blue' then break; all := all + s + ';'; end; print(all);
all := ''; for s in a do begin if s[1] = 'g' then continue; all := all + s + ';'; end; print(all);
all := ''; for s in 'xyz' do all := s + all; print(all);"""),
    "array_setlength": ("", "var a: array of integer; l: array of TStringList; c: array of char; i: integer;", """SetLength(a, 5); print(Length(a)); print(High(a));
for i := 0 to High(a) do a[i] := i * i; print(a[4]);
SetLength(a, 2); print(Length(a)); print(a[1]); SetLength(a, 0); print(Length(a)); print(High(a));
SetLength(l, 3); print(Length(l));
for i := 0 to High(l) do begin l[i] := TStringList.Create; l[i].Add(IntToStr(i * 10)); end;
print(l[2][0] + '|' + l[0][0]); print(l[1].Count);
for i := 0 to High(l) do l[i].Free;
SetLength(c, 2); c[0] := 'o'; c[1] := 'k'; print(c[0] + c[1]); print(High(c));"""),
    "num_inttohex": ("", "var n: int64; i: integer;", """print(IntToHex(123456789012, 12)); print(IntToHex(255, 4)); print(IntToHex(-1, 4));
n := 1099511627776; print(IntToHex(n, 4)); n := -2; print(IntToHex(n, 4)); i := -2; print(IntToHex(i, 2));
print(IntToHex(9223372036854775807, 1)); print(IntToHex(4294967295, 2));"""),
    "num_floatformats": ("", "var d: double;", """d := 1234.5678;
print(FloatToStrF(d, ffFixed, 10, 2)); print(FloatToStrF(d, ffNumber, 10, 2)); print(FloatToStrF(d, ffExponent, 5, 2));
print(FloatToStrF(d, ffGeneral, 6, 2)); print(FloatToStrF(-0.000123, ffExponent, 3, 1)); print(FloatToStrF(2.5, ffFixed, 15, 0));
print(Ord(ffGeneral)); print(Ord(ffExponent)); print(Ord(ffFixed)); print(Ord(ffNumber)); print(Ord(ffCurrency));"""),
    "char_vars": ("", "var c, d: char; s: string; n: integer;", """c := 'e'; print(c); print(Ord(c)); s := 'x' + c; print(s);
d := s[1]; print(d); print(c = 'e'); print(c < d); print(UpperCase(c));
n := 0; for c in 'hello' do if c = 'l' then Inc(n); print(n);
c := Char(65); print(c); s := ''; for n := 1 to 3 do s := s + c; print(s);"""),
    "except_library": ("", """procedure Check(n: integer);
begin
  if n < 0 then raise EArgumentException.Create('negative ' + IntToStr(n));
  if n > 9 then raise ERangeError.Create('too large ' + IntToStr(n));
end;
var i: integer;""", """try raise EConvertError.Create('bad number') except on E: EConvertError do print('caught: ' + E.Message) end;
try raise ERangeError.Create('too far') except on E: EConvertError do print('wrong'); on E: ERangeError do print(E.ClassName + ' ' + E.Message) end;
try raise EAbort.Create('quiet') except on E: Exception do print(E.ClassName + ': ' + E.Message) end;
try raise EListError.Create('index') except on E: EListError do print(E.ClassName) end;
for i := -1 to 11 do
  try
    Check(i);
  except
    on E: EIntError do print('int: ' + E.Message);
    on E: EArgumentException do print('arg: ' + E.Message);
  end;
try
  try raise EZeroDivide.Create('zero') except on E: EConvertError do print('not here') end;
except
  on E: EMathError do print(E.ClassName + ' passed to ' + 'EMathError');
end;"""),
    "num_int64_routines": ("", "var n: int64; i: integer; d: double;", """n := -9007199254740993; print(Abs(n)); print(Odd(n));
n := 4294967297; print(Pred(n)); print(Succ(n)); print(Odd(n)); print(IntToHex(n, 1));
i := -7; print(Abs(i)); print(Pred(i)); print(Succ(i)); d := -2.5; print(Abs(d));
print(Abs(-3)); print(Succ(2147483646)); print(Pred(-2147483647));"""),
    "str_concat": ("", "var s, t, w: string; i: integer;", """s := ''; w := 'ab';
for i := 1 to 2000 do s := s + IntToStr(i) + ',';
print(Length(s)); print(Copy(s, 1, 20)); print(Copy(s, Length(s) - 9, 10));
t := ''; for i := 1 to 5 do t := t + w + IntToStr(i) + '-' + w; print(t);
t := s + w + ','; print(Length(t)); print(Length(s));
s := 'x'; for i := 1 to 3 do s := w + s + w; print(s);
s := ''; for i := 1 to 3 do begin s := s + 'q' + s; end; print(s);"""),
}


if __name__ == "__main__":
    build(PROGRAMS, OUT, PRELUDE, SETTINGS)
