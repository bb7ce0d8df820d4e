#!/usr/bin/python3
"""The JavaScript of the everyday programs run by node: each program of
tests/script/golden/everyday (and of tests/script/golden/programs) is written by
vtrun --js, run by node after a small prelude of the library routines the
programs call, and its output compared with the .out file beside it (what fpc
-Mdelphi printed). Prints the programs that differ and the count of equal ones.

  /usr/bin/python3 tools/check/script_everyday_js.py [build]

The prelude has no string lists or lists: programs of the TStringList and TList
classes differ, as do those that rely on 32-bit wrap-around or on Pascal's
formatting of %e."""
import glob
import os
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
VTRUN = os.path.join(BUILD, "bin/vtrun")
SETS = ["tests/script/golden/everyday", "tests/script/golden/programs"]

PRELUDE = r"""
'use strict';
function text(a) {
  if (a === true) return 'True';
  if (a === false) return 'False';
  if (a === undefined || a === null) return '';
  if (typeof a === 'number') {
    return String(Number.isInteger(a) && Math.abs(a) < 1e21 ? a : parseFloat(a.toPrecision(15)))
      .replace('e+', 'E').replace('e-', 'E-');
  }
  return String(a);
}
function print() {
  let s = '';
  for (const a of arguments) s += text(a);
  console.log(s);
}
class Exception {
  constructor(m) { this.msg = m; }
  static Create(m) { return new this(m); }
  Message() { return this.msg; }
  ClassName() { return this.constructor.name; }
}
class EConvertError extends Exception {}
class EListError extends Exception {}
class EAbort extends Exception {}
class EIntError extends Exception {}
class ERangeError extends EIntError {}
class EMathError extends Exception {}
class EZeroDivide extends EMathError {}
class EArgumentException extends Exception {}
function IntToStr(n) { return String(n); }
function StrToInt(s) {
  if (!/^\s*[-+]?\d+$/.test(s)) throw EConvertError.Create('"' + s + '" is an invalid integer');
  return parseInt(s, 10);
}
function FloatToStr(d) { return text(d); }
function IntToHex(n, digits) {
  let h = (n < 0 ? (BigInt(n) + (n >= -2147483648 ? 0x100000000n : 0x10000000000000000n)) : BigInt(n))
    .toString(16).toUpperCase();
  return h.padStart(digits, '0');
}
function FloatToStrF(d, f, p, digits) {
  if (f === 2) return d.toFixed(digits);
  if (f === 3) return d.toFixed(digits).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return text(d);
}
const ffGeneral = 0, ffExponent = 1, ffFixed = 2, ffNumber = 3, ffCurrency = 4;
function Format(f, a) {
  let k = 0;
  return f.replace(/%(-?)(\d*)(?:\.(\d+))?([dsxfg])/g, (m, left, width, prec, c) => {
    const v = a[k++];
    let s = c === 'd' ? String(Math.trunc(v)) : c === 'x' ? v.toString(16).toUpperCase()
      : c === 'f' ? v.toFixed(prec === undefined ? 2 : +prec) : c === 'g' ? text(v) : String(v);
    if (c === 's' && prec !== undefined) s = s.substring(0, +prec);
    const w = +width || 0;
    return left ? s.padEnd(w) : s.padStart(w);
  });
}
function Copy(s, i, n) {
  if (n === undefined) n = 2147483647;
  if (i < 1) i = 1;
  return n <= 0 ? '' : s.substring(i - 1, i - 1 + n);
}
function Pos(sub, s) { return sub === '' ? 0 : s.indexOf(sub) + 1; }
function Trim(s) { return s.replace(/^[\x00-\x20]+|[\x00-\x20]+$/g, ''); }
function UpperCase(s) { return s.toUpperCase(); }
function LowerCase(s) { return s.toLowerCase(); }
function length(a) { return a.length; }
function High(a) { return a.length - 1; }
function Ord(c) { return typeof c === 'string' ? c.charCodeAt(0) : Number(c); }
function char(n) { return String.fromCharCode(n); }
const Char = char;
function Odd(n) { return (n & 1) !== 0; }
"""


def main():
    equal = total = 0
    for d in SETS:
        same = 0
        names = sorted(glob.glob(d + "/*.vt"))
        for vt in names:
            name = os.path.basename(vt)[:-3]
            r = subprocess.run([VTRUN, "--js", vt], capture_output=True)
            want = open(vt[:-3] + ".out").read()
            if r.returncode != 0:
                print("%s/%s: not written: %s" % (os.path.basename(d), name, r.stderr.decode().strip()))
                continue
            with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as f:
                f.write(PRELUDE + r.stdout.decode())
            try:
                n = subprocess.run(["node", f.name], capture_output=True, timeout=60)
            finally:
                os.unlink(f.name)
            got = n.stdout.decode()
            if got == want and n.returncode == 0:
                same += 1
            else:
                err = n.stderr.decode().strip().splitlines()
                why = next((l for l in err if "Error" in l), err[-1] if err else "output differs")
                print("%s/%s: %s" % (os.path.basename(d), name, why))
        print("%s: %d of %d print what fpc prints" % (d, same, len(names)))
        equal += same
        total += len(names)
    print("JavaScript under node: %d of %d programs print what fpc prints" % (equal, total))


main()
