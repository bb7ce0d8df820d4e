{ Oracle for the run-time library's text routines: reads cases from standard
  input, one per line as tab-separated fields (kind, arguments), and writes the
  result of each (or "!" and the exception class) on its own line. Doubles travel
  as the 16 hexadecimal digits of their bits so no text conversion is involved. }
program rtl_text;
{$mode delphi}{$H+}
uses SysUtils;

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

var
  ints: array[0..15] of Int64;
  exts: array[0..15] of Extended;
  strs: array[0..15] of AnsiString;
  args: array of TVarRec;

function DoFormat(const f: TFields): string;
var k: Integer; a, v: string;
begin
  SetLength(args, Length(f) - 2);
  for k := 2 to High(f) do
  begin
    a := f[k]; v := Copy(a, 3, MaxInt);
    case a[1] of
      'i': begin args[k-2].VType := vtInteger; args[k-2].VInteger := StrToInt(v); end;
      'I': begin ints[k] := StrToInt64(v); args[k-2].VType := vtInt64; args[k-2].VInt64 := @ints[k]; end;
      'e': begin exts[k] := BitsToDouble(v); args[k-2].VType := vtExtended; args[k-2].VExtended := @exts[k]; end;
      's': begin strs[k] := v; args[k-2].VType := vtAnsiString; args[k-2].VAnsiString := Pointer(strs[k]); end;
      'c': begin args[k-2].VType := vtChar; args[k-2].VChar := v[1]; end;
      'b': begin args[k-2].VType := vtBoolean; args[k-2].VBoolean := v = '1'; end;
    end;
  end;
  Result := Format(f[1], args);
end;

function Run(const f: TFields): string;
var k: string; dt: TDateTime; i32: Integer; i64: Int64; d: Double;
begin
  k := f[0];
  if k = 'FloatToStr' then Result := FloatToStr(BitsToDouble(f[1]))
  else if k = 'FloatToStrF' then
    Result := FloatToStrF(BitsToDouble(f[1]), TFloatFormat(StrToInt(f[2])), StrToInt(f[3]), StrToInt(f[4]))
  else if k = 'FormatFloat' then Result := FormatFloat(f[1], BitsToDouble(f[2]))
  else if k = 'Format' then Result := DoFormat(f)
  else if k = 'StrToInt' then Result := IntToStr(StrToInt(f[1]))
  else if k = 'StrToInt64' then Result := IntToStr(StrToInt64(f[1]))
  else if k = 'StrToFloat' then begin d := StrToFloat(f[1]); Result := DoubleToBits(d); end
  else if k = 'IntToHex32' then begin i32 := StrToInt(f[1]); Result := IntToHex(i32, StrToInt(f[2])); end
  else if k = 'IntToHex64' then begin i64 := StrToInt64(f[1]); Result := IntToHex(i64, StrToInt(f[2])); end
  else if k = 'FormatDateTime' then Result := FormatDateTime(f[1], BitsToDouble(f[2]))
  else if k = 'StrToDateTime' then begin dt := StrToDateTime(f[1]); Result := DoubleToBits(dt); end
  else if k = 'StrToDate' then begin dt := StrToDate(f[1]); Result := DoubleToBits(dt); end
  else if k = 'StrToTime' then begin dt := StrToTime(f[1]); Result := DoubleToBits(dt); end
  else Result := '?' + k;
end;

var line, r: string;
begin
  while not EOF(Input) do
  begin
    ReadLn(line);
    try
      r := Escape(Run(Split(line)));
    except
      on E: Exception do r := '!' + E.ClassName;
    end;
    WriteLn(r);
  end;
end.
