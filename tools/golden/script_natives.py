#!/usr/bin/env python3
"""Builds the golden files of scripts that reach native objects, with fpc
-Mdelphi as the oracle:

  tests/script/golden/reflection.txt   the published properties of the fixture
      class TFixture as fpc's TypInfo lists them (name, kind, type name, ordinal
      or float type, value of a fresh instance) and the enumeration names;
      tests/script/native_golden_test.cpp prints the same lines from our
      reflection of the C++ fixture.
  tests/script/golden/natives/*.vt, *.out   programs over the fixture classes and
      native routines, written once: the fpc side gets the fixture classes and
      routines in Pascal, the engine side gets them in C++ (the test registers
      them). Output of the fpc program is the expected output.

Program texts are shared; a part written ⟦pascal|vantrel⟧ differs per side
(casts, method pointers, typed declarations the engine does not need).

Names fpc gives differently from the platform our reflection follows are
mapped in the listing: LongInt is Integer, LongWord is Cardinal, UnicodeString
is string, Char (an AnsiChar in delphi mode) is AnsiChar, WideChar is Char;
kinds tkBool, tkAString, tkQWord, tkSString and tkUChar are tkEnumeration,
tkLString, tkInt64, tkString and tkWChar; a named set type is "set of" its
element (C++ sets carry no name of their own).

    python3 tools/golden/script_natives.py
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
GOLDEN = os.path.join(ROOT, "tests", "script", "golden")
OUT = os.path.join(GOLDEN, "natives")

# The fixture classes and routines in Pascal; tests/script/native_golden_test.cpp
# holds the same in C++.
FIXTURES = r"""{$mode delphi}{$Q-}{$R-}{$M+}
program p;
uses SysUtils, Classes, Variants, TypInfo, DateUtils;
type
  TColorKind = (ckRed, ckGreen, ckBlue);
  TColorKinds = set of TColorKind;
  TSmallSet = set of 0..31;
  TSpan = record
    First, Last: Integer;
    Name: string;
  end;
  TStringArray = array of string;

  TFixture = class
  private
    FSize: Integer;
    FByteValue: Byte;
    FSmall: SmallInt;
    FWordValue: Word;
    FCount: Cardinal;
    FShort: ShortInt;
    FBig: Int64;
    FLetter: AnsiChar;
    FGlyph: WideChar;
    FFlag: Boolean;
    FColor: TColorKind;
    FColors: TColorKinds;
    FRatio: Single;
    FScale: Double;
    FPrice: Currency;
    FStamp: TDateTime;
    FDay: TDate;
    FHour: TTime;
    FCaption: UnicodeString;
    FBytes: AnsiString;
    FData: Variant;
    FLink: TObject;
    FOnChange: TNotifyEvent;
    FItems: array[0..2] of string;
    function GetItem(I: Integer): string;
    procedure SetItem(I: Integer; const V: string);
    procedure SetSize(V: Integer);
  public
    constructor Create; virtual;
    function Describe: string; virtual;
    function Add(A: Integer): string; overload;
    function Add(const S: string): string; overload;
    function Span: TSpan;
    function Sum(const V: array of Integer): Integer;
    procedure Twice(var S: string);
    function Linked(I: Integer): TFixture;
    function CountColors(C: TColorKinds): Integer;
    function When: TDateTime;
    function Pair(A, B: Integer): Integer;
    property Items[I: Integer]: string read GetItem write SetItem; default;
  published
    property Size: Integer read FSize write SetSize;
    property ByteValue: Byte read FByteValue write FByteValue;
    property Small: SmallInt read FSmall write FSmall;
    property WordValue: Word read FWordValue write FWordValue;
    property Count: Cardinal read FCount write FCount;
    property Short: ShortInt read FShort write FShort;
    property Big: Int64 read FBig write FBig;
    property Letter: AnsiChar read FLetter write FLetter;
    property Glyph: WideChar read FGlyph write FGlyph;
    property Flag: Boolean read FFlag write FFlag;
    property Color: TColorKind read FColor write FColor;
    property Colors: TColorKinds read FColors write FColors;
    property Ratio: Single read FRatio write FRatio;
    property Scale: Double read FScale write FScale;
    property Price: Currency read FPrice write FPrice;
    property Stamp: TDateTime read FStamp write FStamp;
    property Day: TDate read FDay write FDay;
    property Hour: TTime read FHour write FHour;
    property Caption: UnicodeString read FCaption write FCaption;
    property Bytes: AnsiString read FBytes write FBytes;
    property Data: Variant read FData write FData;
    property Link: TObject read FLink write FLink;
    property OnChange: TNotifyEvent read FOnChange write FOnChange;
  end;

  TDerived = class(TFixture)
  public
    constructor Create; override;
    constructor CreateSized(N: Integer);
    function Describe: string; override;
  end;

constructor TFixture.Create;
begin
  FSize := 1;
  FByteValue := 200;
  FSmall := -300;
  FWordValue := 60000;
  FCount := 4000000000;
  FShort := -5;
  FBig := 9000000000;
  FLetter := 'a';
  FGlyph := 'z';
  FFlag := True;
  FColor := ckGreen;
  FColors := [ckRed, ckBlue];
  FRatio := 0.5;
  FScale := 2.75;
  FPrice := 12.5;
  FStamp := 45000.5;
  FDay := 45001;
  FHour := 0.25;
  FCaption := 'fixture';
  FBytes := 'bytes';
  FData := 42;
  FItems[0] := 'zero';
  FItems[1] := 'one';
  FItems[2] := 'two';
end;

function TFixture.GetItem(I: Integer): string;
begin
  Result := FItems[I];
end;

procedure TFixture.SetItem(I: Integer; const V: string);
begin
  FItems[I] := V;
end;

procedure TFixture.SetSize(V: Integer);
begin
  FSize := V;
  if Assigned(FOnChange) then FOnChange(Self);
end;

function TFixture.Describe: string;
begin
  Result := 'fixture ' + IntToStr(FSize);
end;

function TFixture.Add(A: Integer): string;
begin
  Result := 'int ' + IntToStr(A);
end;

function TFixture.Add(const S: string): string;
begin
  Result := 'text ' + S;
end;

function TFixture.Span: TSpan;
begin
  Result.First := 1;
  Result.Last := 3;
  Result.Name := 'span';
end;

function TFixture.Sum(const V: array of Integer): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 0 to High(V) do Result := Result + V[i];
end;

procedure TFixture.Twice(var S: string);
begin
  S := S + S;
end;

function TFixture.Linked(I: Integer): TFixture;
begin
  if (I = 0) and (FLink is TFixture) then Result := TFixture(FLink) else Result := nil;
end;

function TFixture.CountColors(C: TColorKinds): Integer;
var k: TColorKind;
begin
  Result := 0;
  for k := Low(TColorKind) to High(TColorKind) do
    if k in C then Result := Result + 1;
end;

function TFixture.When: TDateTime;
begin
  Result := FStamp + 1;
end;

function TFixture.Pair(A, B: Integer): Integer;
begin
  Result := A * 10 + B;
end;

constructor TDerived.Create;
begin
  inherited Create;
  FSize := 2;
  FCaption := 'derived';
end;

constructor TDerived.CreateSized(N: Integer);
begin
  Create;
  FSize := N;
end;

function TDerived.Describe: string;
begin
  Result := 'derived ' + IntToStr(FSize);
end;

// Native routines the engine side registers with RegisterFunc.
function Mask(m: TSmallSet): Integer;
begin
  Result := LongInt(m);
end;

function Join(const a: string; const b: string = 'dflt'): string;
begin
  Result := a + '+' + b;
end;

procedure Grow(var s: string);
begin
  s := s + '!';
end;

function Total(const v: array of Integer): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 0 to High(v) do Result := Result + v[i];
  Result := Result * 100 + High(v);
end;

function Fmt(const f: string; const args: array of const): string;
begin
  Result := Format(f, args);
end;

function MakeDate(y, m, d: Integer): TDateTime;
begin
  Result := EncodeDate(y, m, d);
end;

function Words(n: Integer): TStringArray;
var i: Integer;
begin
  SetLength(Result, n);
  for i := 0 to n - 1 do Result[i] := 'w' + IntToStr(i);
end;

function Half(x: Double): Double;
begin
  Result := x / 2;
end;

procedure print(v: Variant);
begin
  WriteLn(VarToStr(v));
end;
"""

# The reflection listing: one line per published property, then the names of
# the enumeration and the values GetEnumValue gives.
LISTING = r"""
function KindName(k: TTypeKind): string;
begin
  case k of
    tkBool: Result := 'tkEnumeration';
    tkAString: Result := 'tkLString';
    tkQWord: Result := 'tkInt64';
    tkSString: Result := 'tkString';
    tkUChar: Result := 'tkWChar';
  else
    Result := GetEnumName(TypeInfo(TTypeKind), Ord(k));
  end;
end;

function TypeName(t: PTypeInfo): string;
begin
  Result := t^.Name;
  if Result = 'LongInt' then Result := 'Integer'
  else if Result = 'LongWord' then Result := 'Cardinal'
  else if Result = 'UnicodeString' then Result := 'string'
  else if Result = 'Char' then Result := 'AnsiChar'
  else if Result = 'WideChar' then Result := 'Char'
  else if t^.Kind = tkSet then Result := 'set of ' + GetTypeData(t)^.CompType^.Name;
end;

function Detail(t: PTypeInfo): string;
begin
  case t^.Kind of
    tkInteger, tkChar, tkWChar, tkEnumeration, tkBool, tkSet:
      Result := GetEnumName(TypeInfo(TOrdType), Ord(GetTypeData(t)^.OrdType));
    tkFloat: Result := GetEnumName(TypeInfo(TFloatType), Ord(GetTypeData(t)^.FloatType));
  else
    Result := '-';
  end;
end;

function ValueText(o: TObject; p: PPropInfo): string;
var m: TMethod; x: TObject;
begin
  case p^.PropType^.Kind of
    tkInteger:
      if GetTypeData(p^.PropType)^.OrdType = otULong then Result := IntToStr(LongWord(GetOrdProp(o, p)))
      else Result := IntToStr(GetOrdProp(o, p));
    tkInt64, tkQWord: Result := IntToStr(GetInt64Prop(o, p));
    tkChar, tkWChar, tkUChar: Result := string(WideChar(GetOrdProp(o, p)));
    tkBool, tkEnumeration: Result := GetEnumProp(o, p);
    tkSet: Result := GetSetProp(o, p, True);
    tkFloat: Result := FloatToStr(GetFloatProp(o, p));
    tkUString: Result := string(GetUnicodeStrProp(o, p));
    tkAString, tkSString, tkLString: Result := GetStrProp(o, p);
    tkVariant: Result := VarToStr(GetVariantProp(o, p));
    tkClass: begin
      x := GetObjectProp(o, p);
      if x = nil then Result := 'nil' else Result := x.ClassName;
    end;
    tkMethod: begin
      m := GetMethodProp(o, p);
      if m.Code = nil then Result := 'nil' else Result := 'assigned';
    end;
  else
    Result := '?';
  end;
end;

var
  f: TFixture;
  list: PPropList;
  n, i: Integer;
  pi: PPropInfo;
begin
  f := TFixture.Create;
  n := GetPropList(f, list);
  for i := 0 to n - 1 do begin
    pi := list^[i];
    WriteLn(pi^.Name, #9, KindName(pi^.PropType^.Kind), #9, TypeName(pi^.PropType), #9, Detail(pi^.PropType), #9,
      ValueText(f, pi));
  end;
  FreeMem(list);
  for i := Ord(Low(TColorKind)) to Ord(High(TColorKind)) do
    WriteLn('enum', #9, i, #9, GetEnumName(TypeInfo(TColorKind), i));
  WriteLn('value', #9, 'ckBlue', #9, GetEnumValue(TypeInfo(TColorKind), 'ckBlue'));
  WriteLn('value', #9, 'CKGREEN', #9, GetEnumValue(TypeInfo(TColorKind), 'CKGREEN'));
  WriteLn('value', #9, 'ckPink', #9, GetEnumValue(TypeInfo(TColorKind), 'ckPink'));
  WriteLn('bool', #9, GetEnumName(TypeInfo(Boolean), 0), #9, GetEnumName(TypeInfo(Boolean), 1));
  f.Free;
end.
"""

# name: (declarations, main statements); ⟦pascal|vantrel⟧ where the sides differ.
PROGRAMS = {
    # Published properties of each kind, read and written.
    "properties": ("var f: TFixture;", """f := TFixture.Create;
print(f.Size); f.Size := 5; print(f.Size);
print(f.Caption); f.Caption := 'new'; print(f.Caption);
print(f.Flag); f.Flag := False; print(f.Flag);
print(f.Scale); f.Scale := 2.25; print(f.Scale * 2);
print(f.Ratio); f.Ratio := 1.5; print(f.Ratio);
print(f.Big); f.Big := 1234567890123; print(f.Big + 1);
print(f.ByteValue); print(f.Small); print(f.WordValue); print(f.Count); print(f.Short);
f.ByteValue := 7; f.Small := -7; f.WordValue := 65535; f.Short := 100;
print(f.ByteValue); print(f.Small); print(f.WordValue); print(f.Short);
print(f.Price); f.Price := 3.25; print(f.Price * 2);
print(⟦Ord(f.Color)|f.Color⟧); f.Color := ckBlue; print(⟦Ord(f.Color)|f.Color⟧);
print(⟦Byte(f.Colors)|f.Colors⟧); f.Colors := [ckGreen, ckBlue]; print(⟦Byte(f.Colors)|f.Colors⟧);
print(f.Data); f.Data := 'text'; print(f.Data);
print(f.Bytes); f.Bytes := 'abc'; print(f.Bytes);
print(f.Glyph); f.Glyph := 'q'; print(f.Glyph);
print(f.Stamp); f.Stamp := 45100.75; print(f.Stamp);
print(f.Link = nil); f.Link := f; print(f.Link = f); f.Link := nil; print(f.Link = nil);
f.Free;"""),
    # The default indexed property and the named one.
    "indexed": ("var f: TFixture;", """f := TFixture.Create;
print(f[0]); print(f[2]); f[1] := 'uno'; print(f[1]);
print(f.Items[1]); f.Items[2] := 'dos'; print(f[2]);
f.Free;"""),
    # Overloaded methods picked by the argument, record results, var and open
    # array parameters, set parameters, objects and dates from methods.
    "methods": ("var f, g: TFixture; t: string;⟦ r: TSpan;|⟧", """f := TFixture.Create;
print(f.Add(3)); print(f.Add('x')); print(f.Add(f.Size));
print(f.Span.Name); print(f.Span.First + f.Span.Last);
r := f.Span; print(r.Last); r.First := 7; print(r.First); print(f.Span.First);
t := 'ab'; f.Twice(t); print(t);
print(f.Sum([1, 2, 3])); print(f.Pair(4, 2));
print(f.CountColors([ckRed, ckBlue])); print(f.CountColors([]));
print(f.When);
g := TFixture.Create; g.Size := 8; f.Link := g;
print(f.Linked(0).Describe); print(f.Linked(1) = nil);
f.Free; g.Free;"""),
    # Events assigned from script functions, fired by the native side, cleared.
    "events": ("""var f: TFixture; calls: integer;
⟦procedure TSink.Changed|procedure Changed⟧(Sender: TObject);
begin
  calls := calls + 1;
  print('changed');
  print(⟦TFixture(Sender)|Sender⟧.Size);
end;""", """calls := 0;
f := TFixture.Create;
f.OnChange := ⟦Sink.Changed|@Changed⟧;
f.Size := 9; f.Size := 10;
f.OnChange := nil; f.Size := 11;
print(calls); print(f.Size);
f.Free;"""),
    # Constructors through derived classes; virtual methods run the override.
    "derived": ("var f, d, e: TFixture;", """f := TFixture.Create; d := TDerived.Create; e := TDerived.CreateSized(6);
print(f.Describe); print(d.Describe); print(e.Describe);
print(d.Caption); print(d.Size); print(e.Caption);
d.Size := 4; print(d.Describe);
f.Free; d.Free; e.Free;"""),
    # Characters of texts, read and written by index, 1-based.
    "strings": ("var f: TFixture; s: string;", """s := 'abc'; print(s[2]); s[2] := 'X'; print(s); s[1] := 'Q'; print(s);
f := TFixture.Create; print(f.Caption[1]); s := f.Caption; s[3] := '-'; print(s); print(f.Caption);
f.Free;"""),
    # Native routines: sets from arrays, defaults, var strings, open arrays,
    # array of const, date and array results.
    "routines": ("var s: string;⟦ w: TStringArray;|⟧", """print(Mask([1, 3])); print(Mask([])); print(Mask([0, 31]));
print(Join('x')); print(Join('x', 'y'));
s := 'a'; Grow(s); Grow(s); print(s);
print(Total([1, 2])); print(Total([5]));
print(Fmt('%d-%s', [7, 'z'])); print(Fmt('%s/%s/%d', ['a', 'b', 3]));
print(MakeDate(2024, 2, 29)); print(MakeDate(2024, 2, 29) + 1);
w := Words(3); print(w[0]); print(w[2]);
print(Half(5)); print(Half(0.5));"""),
}

SIDE = re.compile("⟦([^|⟧]*)\\|([^⟧]*)⟧")

# fpc's events need a method: the sink's handler class.
FPC_SINK = """type
  TSink = class
    procedure Changed(Sender: TObject);
  end;
var Sink: TSink;
"""


def side(text, pascal):
    return SIDE.sub(lambda m: m.group(1) if pascal else m.group(2), text)


def vantrel_text(decls, main):
    return side(decls, False) + "\nbegin\n" + side(main, False) + "\nend;\n"


def fpc_text(decls, main):
    sink = FPC_SINK if "TSink." in decls else ""
    return FIXTURES + sink + side(decls, True) + "\nbegin\n" + side(main, True) + "\nend.\n"


def compile_and_run(tmp, name, text):
    src = os.path.join(tmp, name + ".pas")
    with open(src, "w") as f:
        f.write(text)
    r = subprocess.run(["fpc", "-Mdelphi", "-o" + os.path.join(tmp, name), src], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("%s: fpc failed\n%s" % (name, r.stdout))
    return subprocess.run([os.path.join(tmp, name)], capture_output=True, text=True, check=True).stdout


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(GOLDEN, "reflection.txt"), "w") as f:
            f.write(compile_and_run(tmp, "listing", FIXTURES + LISTING))
        for name, (decls, body) in sorted(PROGRAMS.items()):
            with open(os.path.join(OUT, name + ".vt"), "w") as f:
                f.write(vantrel_text(decls, body))
            with open(os.path.join(OUT, name + ".out"), "w") as f:
                f.write(compile_and_run(tmp, name, fpc_text(decls, body)))
    print("reflection listing and %d programs -> %s" % (len(PROGRAMS), GOLDEN))


if __name__ == "__main__":
    sys.exit(main())
