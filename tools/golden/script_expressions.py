#!/usr/bin/env python3
"""Builds tests/script/golden/expressions.tsv: about 300 script expressions over
literals of each kind and host variables of each kind (tests/script/hostvalues.h),
answered by an independent oracle, a Free Pascal program in Delphi mode that
computes each case as the evaluator does (the oracle's text variants have the
OLE kind 8 where the engine's have 258, so its transcription of the handlers
tests 8 where they test 258, and names both "String"): same-kind Integer and Double
arithmetic in typed variables under {$Q-}{$R-}, one operation per statement, and
everything else through fpc's Variants unit on operands set from typed
variables. With --check it also runs build/bin/vtrun -e on every case
and prints the cases whose outcome differs.

    python3 tools/golden/script_expressions.py [--check]

Each line: the expression, then the result's kind name and value, or "!" and
the oracle's exception class. Doubles, singles and dates are the hexadecimal
digits of their double bits."""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "tests", "script", "golden", "expressions.tsv")

# Operands: the script text and the Pascal variant that the evaluator sees for it.
LITERALS = [
    ("0", "gZero"), ("7", "gSeven"), ("2147483646", "gMax1"), ("2147483647", "gMax"),
    ("2147483648", "gU31"), ("4294967295", "gUMax"), ("4294967296", "gU32"),
    ("2.5", "gTwoHalf"), ("0.1", "gTenth"), ("1e300", "gHuge"),
    ("'12'", "gS12"), ("'abc'", "gSabc"), ("'2.5'", "gS25"), ("'1,5'", "gS15"), ("''", "gSEmpty"),
    ("true", "gTrue"), ("false", "gFalse"),
]
HOSTS = [(n, "h_" + n) for n in
         ["i", "n", "big", "d", "sg", "s", "t", "b", "dt", "u", "l", "nul", "c", "by", "w", "sm", "si"]]
OPERANDS = LITERALS + HOSTS

PRELUDE = r"""
{$mode delphi}{$Q-}{$R-}
program script_expressions;
uses cwstring, SysUtils, Variants, Math;

var
  gZeroI: Integer = 0; gSevenI: Integer = 7; gMax1I: Integer = 2147483646; gMaxI: Integer = 2147483647;
  gU31I: LongWord = 2147483648; gUMaxI: LongWord = 4294967295; gU32I: Int64 = 4294967296;
  gTwoHalfD: Double = 2.5; gTenthD: Double = 0.1; gHugeD: Double = 1e300;
  gTrueB: Boolean = True; gFalseB: Boolean = False;
  hI: Integer = 7; hN: Integer = -3; hBig: Integer = 2147483647; hD: Double = 2.5; hSg: Single = 0.5;
  hB: Boolean = True; hDt: TDateTime = 45000.5; hU: LongWord = 4294967295; hL: Int64 = 10000000000;
  hC: Currency = 1.5; hBy: Byte = 200; hW: Word = 60000; hSm: SmallInt = -5; hSi: ShortInt = -7;
  gZero, gSeven, gMax1, gMax, gU31, gUMax, gU32, gTwoHalf, gTenth, gHuge, gS12, gSabc, gS25, gS15, gSEmpty,
  gTrue, gFalse: Variant;
  h_i, h_n, h_big, h_d, h_sg, h_s, h_t, h_b, h_dt, h_u, h_l, h_nul, h_c, h_by, h_w, h_sm, h_si: Variant;

function US(const s: UnicodeString): Variant;
begin
  Result := s;
end;

function KindName(t: Integer): string;
begin
  case t of
    0: Result := 'Empty'; 1: Result := 'Null'; 2: Result := 'SmallInt'; 3: Result := 'Integer';
    4: Result := 'Single'; 5: Result := 'Double'; 6: Result := 'Currency'; 7: Result := 'Date';
    8: Result := 'String'; 11: Result := 'Boolean'; 16: Result := 'ShotInt'; 17: Result := 'Byte';
    18: Result := 'Word'; 19: Result := 'LongWord'; 20: Result := 'Int64'; 21: Result := 'UInt64';
    256, 258: Result := 'String';
  else
    Result := IntToStr(t);
  end;
end;

// The engine's text-to-number reading: "." or "," before the fraction, 0 for
// anything that is no number.
function PF(const v: Variant): Double;
var
  s: string;
  code: Integer;
begin
  s := StringReplace(Trim(VarToStr(v)), ',', '.', []);
  Val(s, Result, code);
  if (code <> 0) or (s = '') then Result := 0;
end;

function DV(d: Double): Variant;
begin
  Result := d;
end;

function IV(i: Integer): Variant;
begin
  Result := i;
end;

function UR(v: Int64): Variant;
var
  w: LongWord;
begin
  if (v >= 0) and (v <= 4294967295) then begin w := v; Result := w; end else Result := v;
end;

function NarrowSum(const r: Variant): Variant;
var
  v: Int64;
  w: LongWord;
  i: Integer;
begin
  Result := r;
  if VarType(r) = varInt64 then begin
    v := r;
    if (v >= -2147483648) and (v <= 2147483647) then begin i := v; Result := i; end
    else if (v >= 0) and (v <= 4294967294) then begin w := v; Result := w; end;
  end;
end;

function ToDate(const r: Variant): Variant;
var
  t: TDateTime;
begin
  if VarType(r) = varDate then Result := r
  else begin t := Double(r); Result := t; end;
end;

function DoPlus(const L, R: Variant): Variant;
var
  a, b, c: Integer;
  x, y, z: Double;
  lt, rt: Integer;
  dm: Boolean;
begin
  lt := VarType(L); rt := VarType(R);
  if (lt = varInteger) and (rt = varInteger) then begin a := L; b := R; c := a + b; Exit(c); end;
  if (lt = varDouble) and (rt = varDouble) then begin x := L; y := R; z := x + y; Exit(z); end;
  dm := (lt = varDate) or (rt = varDate);
  case lt of
    varInteger: Result := L + R;
    varDouble: Result := VarAsType(R + L, varDouble);
    varLongWord:
      if (rt = varInteger) or (rt = varWord) or (rt = varLongWord) then Result := UR(Int64(L) + Int64(R))
      else Result := UR(Int64(VarAsType(L + R, varInt64)));
    varOleStr:
      if ((rt >= 2) and (rt <= 7)) or ((rt >= 17) and (rt <= 21)) then Result := DV(PF(L)) + R
      else if rt = varOleStr then Result := L + R
      else Result := NarrowSum(L + R);
  else
    Result := NarrowSum(L + R);
  end;
  if dm then Result := ToDate(Result);
end;

function DoMinus(const L0, R0: Variant): Variant;
var
  a, b, c: Integer;
  x, y, z: Double;
  L, R: Variant;
  dm: Boolean;
begin
  if (VarType(L0) = varInteger) and (VarType(R0) = varInteger) then begin a := L0; b := R0; c := a - b; Exit(c); end;
  if (VarType(L0) = varDouble) and (VarType(R0) = varDouble) then begin x := L0; y := R0; z := x - y; Exit(z); end;
  dm := (VarType(L0) = varDate) or (VarType(R0) = varDate);
  L := L0; R := R0;
  if VarType(L) = varOleStr then L := DV(PF(L));
  if VarType(R) = varOleStr then R := DV(PF(R));
  if (VarType(L) = varInteger) and (VarType(R) = varInteger) then begin a := L; b := R; c := a - b; Result := c; end
  else if (VarType(L) = varDouble) and (VarType(R) = varDouble) then begin x := L; y := R; z := x - y; Result := z; end
  else if VarType(L) = varDouble then Result := VarAsType(L - R, varDouble)
  else Result := L - R;
  if dm then Result := ToDate(Result);
end;

function Prep(const v: Variant): Variant;
begin
  if (VarType(v) = varUString) or (VarType(v) = varOleStr) then Result := DV(PF(v)) else Result := v;
end;

function DoMul(const L0, R0: Variant): Variant;
var
  a, b, c: Integer;
  x, y, z: Double;
  L, R: Variant;
begin
  L := Prep(L0); R := Prep(R0);
  if (VarType(L) = varInteger) and (VarType(R) = varInteger) then begin a := L; b := R; c := a * b; Exit(c); end;
  if (VarType(L) = varDouble) and (VarType(R) = varDouble) then begin x := L; y := R; z := x * y; Exit(z); end;
  Result := L * R;
end;

function DoDiv(const L0, R0: Variant): Variant;
var
  x, y, z: Double;
  L, R: Variant;
begin
  L := Prep(L0); R := Prep(R0);
  if (VarType(L) = varDouble) and (VarType(R) = varDouble) then begin x := L; y := R; z := x / y; Exit(z); end;
  Result := L / R;
end;

function DoOp(const L, R: Variant; const op: string): Variant;
var
  eq: Boolean;
begin
  if op = 'div' then Result := L div R
  else if op = 'mod' then Result := L mod R
  else if op = 'and' then Result := L and R
  else if op = 'xor' then Result := L xor R
  else if op = 'shl' then Result := L shl R
  else if op = 'shr' then Result := L shr R
  else if op = 'or' then begin
    if VarType(L) = varBoolean then begin
      if Boolean(L) then Result := True else Result := Boolean(R);
    end else Result := L or R;
  end else if (op = '=') or (op = '<>') then begin
    if VarIsNull(L) <> VarIsNull(R) then eq := False else eq := L = R;
    if op = '=' then Result := eq else Result := not eq;
  end
  else if op = '<' then Result := Boolean(L < R)
  else if op = '<=' then Result := Boolean(L <= R)
  else if op = '>' then Result := Boolean(L > R)
  else if op = '>=' then Result := Boolean(L >= R);
end;

function DoNeg(const v: Variant): Variant;
begin
  if VarType(v) = varOleStr then Result := DV(-PF(v)) else Result := -v;
end;

// "in" against an array whose ranges are two-element arrays of their bounds.
function InSet(const v, a: Variant): Boolean;
var
  i, c: Integer;
  e: Variant;
  s: UnicodeString;
begin
  for i := VarArrayLowBound(a, 1) to VarArrayHighBound(a, 1) do begin
    e := a[i];
    if VarIsArray(e) then begin
      if (VarType(v) = varOleStr) and (Length(UnicodeString(v)) = 1) then begin
        s := v; c := Ord(s[1]);
        if (Int64(e[0]) <= c) and (c <= Int64(e[1])) then Exit(True);
      end else if (v >= e[0]) and (v <= e[1]) then Exit(True);
    end else if v = e then Exit(True);
  end;
  Result := False;
end;

function Bits(d: Double): string;
var
  q: QWord absolute d;
begin
  Result := LowerCase(IntToHex(q, 16));
end;

procedure Show(const expr: string; const r: Variant);
var
  t: Integer;
  v: string;
begin
  t := VarType(r);
  if (t = varDouble) or (t = varDate) or (t = varSingle) then v := Bits(Double(r))
  else v := VarToStr(r);
  WriteLn(expr, #9, KindName(t), #9, v);
end;

procedure Fail(const expr: string; E: Exception);
begin
  WriteLn(expr, #9'!'#9, E.ClassName);
end;

begin
  gZero := gZeroI; gSeven := gSevenI; gMax1 := gMax1I; gMax := gMaxI; gU31 := gU31I; gUMax := gUMaxI;
  gU32 := gU32I; gTwoHalf := gTwoHalfD; gTenth := gTenthD; gHuge := gHugeD;
  gS12 := US('12'); gSabc := US('abc'); gS25 := US('2.5'); gS15 := US('1,5'); gSEmpty := US('');
  gTrue := gTrueB; gFalse := gFalseB;
  h_i := hI; h_n := hN; h_big := hBig; h_d := hD; h_sg := hSg; h_s := US('12'); h_t := US('abc'); h_b := hB;
  h_dt := hDt; h_u := hU; h_l := hL; h_nul := Null; h_c := hC; h_by := hBy; h_w := hW; h_sm := hSm; h_si := hSi;
"""


def cases():
    rnd = random.Random(38)
    out = []
    handler = {"+": "DoPlus({L}, {R})", "-": "DoMinus({L}, {R})", "*": "DoMul({L}, {R})", "/": "DoDiv({L}, {R})"}
    # Edge cases first.
    for l, r, op in [("2147483647", "1", "+"), ("2147483647", "1.0", "+"), ("4294967295", "1", "+"),
                     ("u", "1", "+"), ("u", "u", "+"), ("big", "big", "*"), ("'12'", "3", "+"),
                     ("3", "'12'", "+"), ("'a'", "'b'", "+"), ("'3'", "'1'", "-"), ("'x'", "2", "*"),
                     ("7", "2", "/"), ("7", "2", "div"), ("dt", "1", "+"), ("false", "1", "or"),
                     ("0", "1", "or"), ("nul", "0", "="), ("nul", "0", "<>"), ("i", "d", "*"), ("s", "i", "+")]:
        out.append((l, r, op))
    weights = {"+": 45, "-": 30, "*": 30, "/": 20, "div": 12, "mod": 10, "and": 8, "or": 8, "xor": 6,
               "shl": 5, "shr": 5, "=": 12, "<>": 8, "<": 8, "<=": 6, ">": 8, ">=": 6}
    names = [o[0] for o in OPERANDS]
    for op, n in weights.items():
        seen = set()
        while len(seen) < n:
            pair = (rnd.choice(names), rnd.choice(names))
            if pair in seen:
                continue
            seen.add(pair)
            out.append((pair[0], pair[1], op))
    return out


def pas_of(text):
    for t, p in OPERANDS:
        if t == text:
            return p
    return {"1": "IV(1)", "3": "IV(3)", "2": "IV(2)", "1.0": "DV(1.0)", "'a'": "US('a')", "'b'": "US('b')",
            "'3'": "US('3')", "'1'": "US('1')", "'x'": "US('x')"}[text]


EXTRA = [
    # (expression, Pascal expression giving the result)
    ("-i", "DoNeg(h_i)"), ("-d", "DoNeg(h_d)"), ("-'12'", "DoNeg(gS12)"), ("-u", "DoNeg(h_u)"),
    ("-l", "DoNeg(h_l)"), ("-c", "DoNeg(h_c)"), ("-by", "DoNeg(h_by)"), ("-b", "DoNeg(h_b)"),
    ("not b", "not h_b"), ("not i", "not h_i"), ("not 0", "not gZero"), ("not u", "not h_u"),
    ("not w", "not h_w"), ("not t", "not h_t"), ("not nul", "not h_nul"),
    ("5 in [1, 3..6]", "InSet(IV(5), VarArrayOf([1, VarArrayOf([3, 6])]))"),
    ("2 in [1, 3..6]", "InSet(IV(2), VarArrayOf([1, VarArrayOf([3, 6])]))"),
    ("'c' in ['a'..'z']", "InSet(US('c'), VarArrayOf([VarArrayOf([97, 122])]))"),
    ("'C' in ['a'..'z']", "InSet(US('C'), VarArrayOf([VarArrayOf([97, 122])]))"),
    ("0 in [-5..-1]", "InSet(gZero, VarArrayOf([VarArrayOf([-5, -1])]))"),
    ("-3 in [-5..-1]", "InSet(DoNeg(IV(3)), VarArrayOf([VarArrayOf([-5, -1])]))"),
    ("3 in [0..(-1)]", "InSet(IV(3), VarArrayOf([VarArrayOf([0, -1])]))"),
    ("d in [1..3]", "InSet(h_d, VarArrayOf([VarArrayOf([1, 3])]))"),
    ("s in ['12', '13']", "InSet(h_s, VarArrayOf([US('12'), US('13')]))"),
    ("u in [4294967295]", "InSet(h_u, VarArrayOf([h_u]))"),
    ("i not in [1..6]", "not InSet(h_i, VarArrayOf([VarArrayOf([1, 6])]))"),
    ("w in [1..65535]", "InSet(h_w, VarArrayOf([VarArrayOf([1, 65535])]))"),
    ("i is integer", "VarType(h_i) = 3"), ("d is double", "VarType(h_d) = 5"), ("d is integer", "VarType(h_d) = 3"),
    ("s is string", "VarType(h_s) = varOleStr"), ("b is boolean", "VarType(h_b) = 11"), ("by is byte", "VarType(h_by) = 17"),
    ("l is int64", "VarType(h_l) = 20"), ("u is cardinal", "VarType(h_u) = 19"), ("dt is tdatetime", "VarType(h_dt) = 7"),
    ("w is word", "VarType(h_w) = 2"),
]


def build():
    lines = []
    body = []
    for l, r, op in cases():
        expr = "%s %s %s" % (l, op, r)
        L, R = pas_of(l), pas_of(r)
        call = ("DoPlus(%s, %s)" if op == "+" else "DoMinus(%s, %s)" if op == "-" else "DoMul(%s, %s)" if op == "*"
                else "DoDiv(%s, %s)" if op == "/" else "DoOp(%s, %s, '" + op + "')") % (L, R)
        lines.append(expr)
        body.append("  try Show('%s', %s); except on E: Exception do Fail('%s', E); end;"
                    % (expr.replace("'", "''"), call, expr.replace("'", "''")))
    for expr, pas in EXTRA:
        lines.append(expr)
        body.append("  try Show('%s', %s); except on E: Exception do Fail('%s', E); end;"
                    % (expr.replace("'", "''"), pas, expr.replace("'", "''")))
    src = PRELUDE + "\n".join(body) + "\nend.\n"
    with tempfile.TemporaryDirectory() as tmp:
        pas = os.path.join(tmp, "script_expressions.pas")
        with open(pas, "w") as f:
            f.write(src)
        subprocess.run(["fpc", "-Mdelphi", "-O1", "-o" + os.path.join(tmp, "se"), pas], check=True,
                       stdout=subprocess.DEVNULL)
        res = subprocess.run([os.path.join(tmp, "se")], capture_output=True, text=True)
    rows = res.stdout.splitlines()
    if len(rows) != len(lines):
        sys.exit("oracle stopped after %d of %d cases:\n%s" % (len(rows), len(lines), res.stderr))
    return rows


def engine(expr, vtrun):
    r = subprocess.run([vtrun, "-e", expr], capture_output=True, text=True)
    if r.returncode != 0:
        # The message without the program's name before it.
        return ["!", r.stderr.strip().removeprefix("vtrun: ")]
    parts = r.stdout.rstrip("\n").split("\t")
    if len(parts) == 3:
        return [parts[0], parts[2]]
    return parts


def main():
    rows = build()
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("\n".join(rows) + "\n")
    print("%d rows -> %s" % (len(rows), OUT))
    if "--check" in sys.argv:
        vtrun = os.path.join(ROOT, "build", "bin", "vtrun")
        diffs = 0
        for row in rows:
            expr, kind, value = row.split("\t")
            got = engine(expr, vtrun)
            if kind == "!":
                ok = got[0] == "!"
            else:
                ok = got == [kind, value]
            if not ok:
                diffs += 1
                print("%s\n  oracle: %s %s\n  engine: %s" % (expr, kind, value, " ".join(got)))
        print("%d differences" % diffs)


if __name__ == "__main__":
    main()
