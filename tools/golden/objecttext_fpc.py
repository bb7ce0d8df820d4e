#!/usr/bin/python3
"""Writes tests/vcl/objecttext_fpc.inc: object texts and what an independent
reader makes of them. A small Free Pascal program (fp-compiler, -Mdelphi) turns
each text into binary with its Classes unit's ObjectTextToBinary, reads it with
ReadComponent into a component with integer, Int64, enumeration, Boolean, float,
string and set properties, and prints the values; "error" where it refuses.

Run from the source root: /usr/bin/python3 tools/golden/objecttext_fpc.py
"""
import os
import subprocess
import tempfile

PROGRAM = r"""
program objtext;
{$mode delphi}{$H+}
uses SysUtils, Classes, TypInfo;
type
  TProbeColour = (pcRed, pcGreen, pcBlue);
  TProbeColours = set of TProbeColour;
  TObjTextProbe = class(TComponent)
  private
    FCount: Integer; FBig: Int64; FColour: TProbeColour; FFlag: Boolean;
    FRatio: Double; FTitle: UnicodeString; FColours: TProbeColours;
  published
    property Count: Integer read FCount write FCount;
    property Big: Int64 read FBig write FBig;
    property Colour: TProbeColour read FColour write FColour;
    property Flag: Boolean read FFlag write FFlag;
    property Ratio: Double read FRatio write FRatio;
    property Title: UnicodeString read FTitle write FTitle;
    property Colours: TProbeColours read FColours write FColours;
  end;

function Describe(P: TObjTextProbe): string;
var i: Integer; c: TProbeColour; s: string; r: Double;
begin
  r := P.Ratio;
  s := '';
  for i := 1 to Length(P.Title) do s := s + IntToHex(Ord(P.Title[i]), 4) + ' ';
  Result := P.Name + ' Count=' + IntToStr(P.Count) + ' Big=' + IntToStr(P.Big) +
    ' Colour=' + GetEnumName(TypeInfo(TProbeColour), Ord(P.Colour)) +
    ' Flag=' + BoolToStr(P.Flag, 'True', 'False') + ' Ratio=' + IntToHex(PInt64(@r)^, 16) +
    ' Title=' + Trim(s) + ' Colours=[';
  s := '';
  for c := Low(TProbeColour) to High(TProbeColour) do
    if c in P.Colours then begin
      if s <> '' then s := s + ',';
      s := s + GetEnumName(TypeInfo(TProbeColour), Ord(c));
    end;
  Result := Result + s + ']';
end;

var inp: TStringStream; bin: TMemoryStream; list: TStringList; root: TComponent; i: Integer; line: string;
begin
  RegisterClass(TObjTextProbe);
  list := TStringList.Create;
  list.LoadFromFile(ParamStr(1));
  inp := TStringStream.Create(list.Text);
  bin := TMemoryStream.Create;
  try
    ObjectTextToBinary(inp, bin);
    bin.Position := 0;
    root := bin.ReadComponent(nil);
    line := Describe(root as TObjTextProbe);
    for i := 0 to root.ComponentCount - 1 do
      line := line + ' / ' + Describe(root.Components[i] as TObjTextProbe);
    WriteLn(line);
  except
    on E: Exception do WriteLn('error');
  end;
end.
"""

P = "object P: TObjTextProbe\n"
CASES = [
    "object Probe1: TObjTextProbe\n  Count = -42\n  Big = 9000000000\n  Colour = pcBlue\n  Flag = True\n"
    "  Ratio = 2.5e-1\n  Title = 'It''s'#13#10'two '#9786 + ' parts'\n  Colours = [pcRed, pcBlue]\nend\n",
    P + "  Count = 2147483647\n  Big = 2147483648\nend\n",
    P + "  Count = -2147483648\n  Big = -9000000000000000000\nend\n",
    P + "  Count = $7F\n  Big = $100000000\nend\n",
    P + "  Ratio = 0.1\nend\n",
    P + "  Ratio = 3.14159265358979\nend\n",
    P + "  Ratio = -1.5E10\nend\n",
    P + "  Ratio = 7\nend\n",
    P + "  Ratio = 1E-300\nend\n",
    P + "  Flag = False\n  Colour = pcGreen\n  Colours = []\nend\n",
    P + "  Colours = [pcGreen]\nend\n",
    P + "  Colours = [pcBlue,pcGreen,pcRed]\nend\n",
    P + "  count = 5\n  COLOUR = pcBlue\n  flag = true\nend\n",
    P + "  Title = ''\nend\n",
    P + "  Title = 'one' +\n    #10 +\n    'two'\nend\n",
    P + "  Title = #65#66'C'#233\nend\n",
    P + "  Title = 'caf\xe9'\nend\n",
    "object Outer: TObjTextProbe\n  Count = 1\n  object Inner: TObjTextProbe\n    Count = 2\n"
    "    object Deepest: TObjTextProbe\n      Count = 3\n      Title = 'x'\n    end\n  end\n"
    "  object Second: TObjTextProbe\n    Colours = [pcRed]\n  end\nend\n",
    P + "  Count = 1\n",
    P + "  Title = 'open\nend\n",
    P + "  Colour = pcPurple\nend\n",
    P + "  Colours = [pcRed, nope]\nend\n",
    P + "  Count = 'text'\nend\n",
    P + "  Flag = Maybe\nend\n",
    P + "  Count = 4\n  Unknown = 'x'\nend\n",
    P + "  Title = #$263A\nend\n",
    "object P: TNoSuchClass\nend\n",
    "",
]


def cpp(text):
    out = []
    for ch in text:
        if ch == "\\" or ch == '"':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ord(ch) > 126:
            out.append("\\u%04X" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def main():
    with tempfile.TemporaryDirectory(prefix="objtext") as tmp:
        src = os.path.join(tmp, "objtext.pas")
        with open(src, "w") as f:
            f.write(PROGRAM)
        subprocess.run(["fpc", "-Mdelphi", "-O2", "-FE" + tmp, src], check=True, capture_output=True)
        lines = ["// Made by tools/golden/objecttext_fpc.py: object text, then what fpc's reader makes of it.\n"]
        for text in CASES:
            path = os.path.join(tmp, "case.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            got = subprocess.run([os.path.join(tmp, "objtext"), path], check=True, capture_output=True,
                                 text=True).stdout.strip()
            lines.append("{u%s,\n \"%s\"},\n" % (cpp(text), got))
    with open("tests/vcl/objecttext_fpc.inc", "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
