#!/usr/bin/python3
"""Type warnings of tolerant parses against fpc: small programs with one type
fault each, and clean ones. For every faulty program fpc -Mdelphi must report
an error on the line where ours gives a warning of the listed type; for the
clean ones neither may report anything. Cases where vantrel is deliberately
looser than Pascal are listed in LOOSER and only reported.

  /usr/bin/python3 tools/check/script_typewarn_fpc.py [build]
"""
import os
import re
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
VTRUN = os.path.join(BUILD, "bin/vtrun")

DECLS = "var x: integer; s: string; d: double; b: boolean; sl: TStringList;"
# The faulty line and the warning type ours gives.
FAULTY = [
    ("s := s + 1;", "swtError"),
    ("x := x + 'a';", "swtError"),
    ("s := 'a' + x;", "swtError"),
    ("x := sl.Count + 'a';", "swtError"),
    ("s := sl.Strings[0] + 1;", "swtError"),
    ("s := IntToStr(x) + x;", "swtError"),
    ("x := Length(s) + s;", "swtError"),
    ("s := UpperCase(s) + d;", "swtError"),
    ("s := s + Pos('a', s);", "swtError"),
    ("x := x + Trim(s);", "swtError"),
    ("x := nosuch(1);", "swtWarning"),
    ("nosuchproc;", "swtWarning"),
    ("s := unknownfn(s, 2);", "swtWarning"),
    ("sl.Nothing;", "swtWarning"),
    ("x := sl.Missing(1);", "swtWarning"),
    ("x := s.Nothing;", "swtWarning"),
    ("s := s.NoSuchMethod(1);", "swtWarning"),
    ("sl.Add('a', 'b');", "swtWarning"),
    ("sl.Clear(1);", "swtWarning"),
    ("x := sl.IndexOf('a', 'b');", "swtWarning"),
    ("sl.Delete(0, 1);", "swtWarning"),
    ("sl.Insert(0);", "swtWarning"),
    ("sl.Add(1);", "swtWarning"),
    ("x := sl.IndexOf(1);", "swtWarning"),
    ("sl.Delete('a');", "swtWarning"),
    ("sl.Insert('a', 1);", "swtWarning"),
    ("sl.Add(d);", "swtWarning"),
    ("x := sl.IndexOf(d);", "swtWarning"),
    ("sl.Delete(s);", "swtWarning"),
    ("sl.Insert(s, s);", "swtWarning"),
    ("sl.Add(b);", "swtWarning"),
    ("x := sl.IndexOf(b);", "swtWarning"),
    ("sl.Delete(d);", "swtWarning"),
    ("s := s + sl.Count;", "swtError"),
    ("x := x + sl.Strings[1];", "swtError"),
    ("s := 'n' + 1 + s;", "swtError"),
    ("s := s + 1.5;", "swtError"),
    ("d := d + 'x';", "swtError"),
    ("s := sl.Text + x;", "swtError"),
    ("sl.Add(x);", "swtWarning"),
    ("x := s.IndexOf('a', 'b');", "swtWarning"),
    ("s := s.Substring('a');", "swtWarning"),
    ("x := s.Length + s;", "swtError"),
    ("s := s.ToUpper(1);", "swtWarning"),
]
CLEAN = [
    "x := x + 1;", "s := s + 'a';", "s := s + IntToStr(x);", "sl.Add('a');", "x := sl.Count;",
    "x := sl.IndexOf('a');", "sl.Delete(0);", "sl.Insert(0, 'b');", "s := sl.Strings[0];", "sl.Clear;",
    "d := d + 1.5;", "d := x + d;", "b := x > 1;", "s := UpperCase(s);", "x := Length(s);",
    "s := Copy(s, 1, 2);", "x := Pos('a', s);", "s := Trim(s);", "x := StrToInt('1') + x;", "s := FloatToStr(d);",
    "s := s.Trim;", "x := s.IndexOf('a');", "s := x.ToString;", "s := s.ToUpper + s[1];", "s := s.Substring(1, 2);",
    "x := s.Length;", "b := s.StartsWith('a');", "s := x.ToHexString(4);",
]
# Faults Pascal reports that vantrel accepts on purpose.
LOOSER = {
    "nosuchproc;": "a bare unknown name is a variable, made on first use unless declarations are required",
}

FPC_PRELUDE = "{$mode delphi}\nprogram p;\nuses SysUtils, Classes;\n"
MAIN_LINE = 3  # the line (from 0) of the tested statement in the vantrel text


def vantrel_text(line):
    return DECLS + "\nbegin\nsl := TStringList.Create;\n" + line + "\nend;\n"


def ours(line, tmp):
    path = os.path.join(tmp, "p.vt")
    open(path, "w").write(vantrel_text(line))
    out = subprocess.run([VTRUN, "--warnings", path], capture_output=True, text=True).stdout
    return [(int(a), t) for a, t, _ in (l.split("\t", 2) for l in out.splitlines())]


def fpc(line, tmp):
    path = os.path.join(tmp, "p.pas")
    text = FPC_PRELUDE + vantrel_text(line)
    open(path, "w").write(text[:text.rindex("end;")] + "end.\n")
    r = subprocess.run(["fpc", "-Mdelphi", "-o" + os.path.join(tmp, "p"), path], capture_output=True, text=True,
                       cwd=tmp)
    offset = FPC_PRELUDE.count("\n")
    return sorted({int(m.group(1)) - 1 - offset for m in re.finditer(r"p\.pas\((\d+),\d+\) (?:Error|Fatal)",
                                                                     r.stdout)})


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for line, kind in FAULTY:
            w, f = ours(line, tmp), fpc(line, tmp)
            ok = (MAIN_LINE, kind) in w and MAIN_LINE in f
            if not ok:
                tag = "looser" if line in LOOSER else "FAIL"
                failures += tag == "FAIL"
                print("%s faulty %-32s ours %s fpc %s" % (tag, line, w, f))
        for line in CLEAN:
            w, f = ours(line, tmp), fpc(line, tmp)
            if w or f:
                failures += 1
                print("FAIL clean  %-32s ours %s fpc %s" % (line, w, f))
    print("%d faulty, %d clean programs, %d failures, %d listed as looser" %
          (len(FAULTY), len(CLEAN), failures, len(LOOSER)))
    return 1 if failures else 0


sys.exit(main())
