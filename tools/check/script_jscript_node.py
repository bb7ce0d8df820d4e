#!/usr/bin/python3
"""The JavaScript output checked with node: every golden program and every
expression of the golden expression table, emitted by vtrun --js and
--js-lines, must pass `node --check` (the listed untranslatable ones aside);
the programs of RUN are then run by node with a prelude defining print and
must print what their .out files (the engine's output, checked against fpc)
hold.

With --write it also stores the JavaScript of the programs of GOLDEN under
tests/script/golden/jscript (the texts the unit tests compare with), after
node has checked them.

  /usr/bin/python3 tools/check/script_jscript_node.py [--write] [build]
"""
import glob
import os
import subprocess
import sys
import tempfile

WRITE = "--write" in sys.argv
ARGS = [a for a in sys.argv[1:] if a != "--write"]
BUILD = ARGS[0] if ARGS else "build"
GOLDEN = ["fib", "whileloop", "casestatement", "tryexcept", "tryfinally", "forloops", "repeatloop", "exitvalue",
          "compound", "reraisefinally", "forinstringlist"]
VTRUN = os.path.join(BUILD, "bin/vtrun")
PROGRAMS = "tests/script/golden/programs"

# Programs whose JavaScript does not parse (none at present).
NO_SYNTAX = {}
# Programs whose JavaScript runs as the engine does: integers kept within 32
# bits, no 1-based string indexes, no reals, no xor of booleans, no ranges, no
# run-time errors that JavaScript does not raise.
RUN = ["ackermann", "argorder", "breakinfunc", "collatz", "compound", "countdown", "evenodd", "factorial",
       "fib", "forfunc", "forloops", "gcd", "globalsinfunc", "hanoi", "ifelse", "mutual", "nestedloops",
       "power", "primes", "recursivelocals", "repeatloop", "sumsquares", "whileloop", "exitvalue", "locals",
       "digits"]
# Programs of the everyday set run by node: for-in over an array and a text,
# whose JavaScript for-of gives the values as Pascal's for-in does.
EVERYDAY = "tests/script/golden/everyday"
RUN_EVERYDAY = ["forin_array"]
# Left out of the runs: var parameters (varparams, varrecursion), 1-based string
# indexes (casestatement, forinstring, stringfunc, strings...), reals, for-in
# over objects, and errors JavaScript does not raise (division by zero).

PRELUDE = """
function print() {
  var s = '';
  for (var i = 0; i < arguments.length; i++) {
    var a = arguments[i];
    s += a === true ? 'True' : a === false ? 'False' : String(a);
  }
  console.log(s);
}
"""


def js_of(path):
    r = subprocess.run([VTRUN, "--js", path], capture_output=True)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


def node(args, text):
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as f:
        f.write(text)
    try:
        r = subprocess.run(["node"] + args + [f.name], capture_output=True, timeout=60)
        return r.returncode, r.stdout.decode(), r.stderr.decode()
    finally:
        os.unlink(f.name)


def main():
    failures = 0
    checked = ran = 0
    for vt in sorted(glob.glob(PROGRAMS + "/*.vt")) + [EVERYDAY + "/%s.vt" % n for n in RUN_EVERYDAY]:
        name = os.path.basename(vt)[:-3]
        rc, js, err = js_of(vt)
        if rc != 0:
            print("emit failed: %s: %s" % (name, err.strip()))
            failures += 1
            continue
        rc, _, err = node(["--check"], js)
        if (rc != 0) != (name in NO_SYNTAX):
            print("node --check %s: %s" % (name, err.strip().splitlines()[-1] if err.strip() else "passes"))
            failures += 1
        checked += 1
        if WRITE and name in GOLDEN and rc == 0:
            os.makedirs("tests/script/golden/jscript", exist_ok=True)
            with open("tests/script/golden/jscript/%s.js" % name, "w", newline="") as f:
                f.write(js)
        if name in RUN or name in RUN_EVERYDAY:
            rc, out, err = node([], PRELUDE + js)
            expected = open(vt[:-3] + ".out").read()
            if rc != 0 or out != expected:
                print("run %s differs:\n%s\n--- expected\n%s\n%s" % (name, out, expected, err))
                failures += 1
            ran += 1
    # Expressions: each line's JavaScript as a statement of its own.
    r = subprocess.run([VTRUN, "--js-lines", "tests/script/golden/expressions.tsv"], capture_output=True)
    lines = r.stdout.decode().splitlines()
    errors = [l for l in lines if l.startswith("error: ")]
    # "not in" keeps its written form " ! in  ", which is no JavaScript, where
    # its right side is neither an array literal nor a declared array.
    listed = [l for l in lines if " ! in  " in l]
    text = "".join("void (%s);\n" % l for l in lines if not l.startswith("error: ") and l not in listed)
    rc, _, err = node(["--check"], text)
    if rc != 0:
        print("node --check of the expressions: %s" % err)
        failures += 1
    print("%d programs checked, %d run, %d expressions (%d with not in left out; %d not translatable: %s), "
          "%d failures" % (checked, ran, len(lines) - len(errors) - len(listed), len(listed), len(errors),
                           sorted(set(errors)), failures))
    return 1 if failures else 0


sys.exit(main())
