{ Oracle for the variant core's mixed-kind rules: reads cases from standard input,
  one per line as tab-separated fields (operation, then kind and value of each
  operand), and writes the result kind and value of each, or "!" and the exception
  class. Operands are built from typed variables so every kind is the one asked
  for. Doubles travel as the 16 hexadecimal digits of their bits. }
program variant_ops;
{$mode delphi}{$H+}
uses cwstring, SysUtils, Variants;

type TFields = array of string;

function Split(const s: string): TFields;
var i, start, n: Integer;
begin
  SetLength(Result, 0);
  n := 0; start := 1;
  for i := 1 to Length(s) + 1 do
    if (i > Length(s)) or (s[i] = #9) then
    begin
      SetLength(Result, n + 1);
      Result[n] := Copy(s, start, i - start);
      Inc(n); start := i + 1;
    end;
end;

function BitsToDouble(const h: string): Double;
var q: QWord;
begin
  q := StrToQWord('$' + h);
  Move(q, Result, 8);
end;

function DoubleToBits(d: Double): string;
var q: QWord;
begin
  Move(d, q, 8);
  Result := IntToHex(q, 16);
end;

function Escape(const s: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do
    case s[i] of
      '\': Result := Result + '\\';
      #9: Result := Result + '\t';
      #10: Result := Result + '\n';
      #13: Result := Result + '\r';
    else Result := Result + s[i];
    end;
end;

function MakeVar(k: Integer; const t: string): Variant;
var
  si: SmallInt; i: Integer; sg: Single; d: Double; c: Currency; dt: TDateTime;
  w: WideString; b: Boolean; sh: ShortInt; by: Byte; wo: Word; lw: LongWord;
  i6: Int64; q: QWord; a: AnsiString; u: UnicodeString; ci: Int64;
begin
  case k of
    0: Result := Unassigned;
    1: Result := Null;
    2: begin si := StrToInt(t); Result := si; end;
    3: begin i := StrToInt(t); Result := i; end;
    4: begin sg := BitsToDouble(t); Result := sg; end;
    5: begin d := BitsToDouble(t); Result := d; end;
    6: begin ci := StrToInt64(t); Move(ci, c, 8); Result := c; end;
    7: begin dt := BitsToDouble(t); Result := dt; end;
    8: begin w := WideString(t); Result := w; end;
    11: begin b := t = 'True'; Result := b; end;
    16: begin sh := StrToInt(t); Result := sh; end;
    17: begin by := StrToInt(t); Result := by; end;
    18: begin wo := StrToInt(t); Result := wo; end;
    19: begin lw := StrToInt64(t); Result := lw; end;
    20: begin i6 := StrToInt64(t); Result := i6; end;
    21: begin q := StrToQWord(t); Result := q; end;
    256: begin a := t; Result := a; end;
    258: begin u := UnicodeString(t); Result := u; end;
  else raise Exception.Create('bad kind');
  end;
end;

function Show(const v: Variant): string;
var k: Integer; c: Currency; ci: Int64;
begin
  k := VarType(v);
  case k of
    0, 1: Result := '';
    2, 3, 16, 17, 18, 19, 20: Result := IntToStr(Int64(v));
    21: Result := IntToStr(QWord(v));
    4: Result := DoubleToBits(Single(TVarData(v).VSingle));
    5, 7: Result := DoubleToBits(TVarData(v).VDouble);
    6: begin c := TVarData(v).VCurrency; Move(c, ci, 8); Result := IntToStr(ci); end;
    8, 256, 258: Result := Escape(VarToStr(v));
    11: if TVarData(v).VBoolean then Result := 'True' else Result := 'False';
  else Result := '?';
  end;
  Result := IntToStr(k) + #9 + Result;
end;

{ A store into a typed variable of the declared kind, handed back as a variant. }
function Store(const a: Variant; k: Integer): Variant;
var
  si: SmallInt; i: Integer; sg: Single; d: Double; c: Currency; dt: TDateTime;
  b: Boolean; sh: ShortInt; by: Byte; wo: Word; lw: LongWord; i6: Int64; u: UnicodeString;
begin
  case k of
    2: begin si := a; Result := si; end;
    3: begin i := a; Result := i; end;
    4: begin sg := a; Result := sg; end;
    5: begin d := a; Result := d; end;
    6: begin c := a; Result := c; end;
    7: begin dt := a; Result := dt; end;
    11: begin b := a; Result := b; end;
    16: begin sh := a; Result := sh; end;
    17: begin by := a; Result := by; end;
    18: begin wo := a; Result := wo; end;
    19: begin lw := a; Result := lw; end;
    20: begin i6 := a; Result := i6; end;
    258: begin u := a; Result := u; end;
  else raise Exception.Create('bad kind');
  end;
end;

function Apply(const op: string; const a, b: Variant): Variant;
begin
  if op = 'add' then Result := a + b
  else if op = 'sub' then Result := a - b
  else if op = 'mul' then Result := a * b
  else if op = 'rdiv' then Result := a / b
  else if op = 'div' then Result := a div b
  else if op = 'mod' then Result := a mod b
  else if op = 'and' then Result := a and b
  else if op = 'or' then Result := a or b
  else if op = 'xor' then Result := a xor b
  else if op = 'shl' then Result := a shl b
  else if op = 'shr' then Result := a shr b
  else if op = 'eq' then Result := a = b
  else if op = 'ne' then Result := a <> b
  else if op = 'lt' then Result := a < b
  else if op = 'le' then Result := a <= b
  else if op = 'gt' then Result := a > b
  else if op = 'ge' then Result := a >= b
  else if op = 'not' then Result := not a
  else if op = 'neg' then Result := -a
  else if op = 'cast' then Result := VarAsType(a, Integer(b))
  else if op = 'store' then Result := Store(a, Integer(b))
  else if op = 'str' then Result := VarToStr(a)
  else raise Exception.Create('bad op');
end;

var
  line: string;
  f: TFields;
  a, b: Variant;
begin
  while not EOF(Input) do
  begin
    ReadLn(line);
    if line = '' then continue;
    f := Split(line);
    try
      a := MakeVar(StrToInt(f[1]), f[2]);
      if (f[0] = 'cast') or (f[0] = 'store') then b := StrToInt(f[3])
      else if (Length(f) > 4) and (f[3] <> '') then b := MakeVar(StrToInt(f[3]), f[4])
      else b := Unassigned;
      WriteLn(Show(Apply(f[0], a, b)));
      Flush(Output);
    except
      on E: Exception do begin WriteLn('!' + E.ClassName); Flush(Output); end;
    end;
  end;
end.
