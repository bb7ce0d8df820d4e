// JavaScript output: expression texts, the statement and program forms against
// texts node has checked (tools/check/script_jscript_node.py), the errors, the
// same text before and after a run, and very long or deep expressions.
#include <gtest/gtest.h>

#include "script/script_init.h"
#include "script/scriptexpression.h"
#include "scripttest.h"

namespace {

using namespace scripttest;

class JscriptTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeScript(); }
};

std::string ExprJs(const String& Text) {
  try {
    TScriptExpression e;
    e.Parse(Text);
    return U8(e.AsJScript());
  } catch (const Exception& x) {
    return "error: " + U8(x.Message());
  }
}

std::string ProgramJs(const String& Text) {
  THtScriptParser p(Text);
  p.RegisterMagicFunc(u"print", Print, -1, u"procedure print(...)");
  p.Parse();
  try {
    return U8(p.AsJScript());
  } catch (const Exception& x) {
    return "error: " + U8(x.Message());
  }
}

}  // namespace

TEST_F(JscriptTest, ExpressionTexts) {
  struct {
    const char16_t* text;
    const char* js;
  } cases[] = {
      {u"a - b * c", "a - b * c"},
      {u"(a - b) * c", "(a - b) * c"},
      {u"a - (b - c)", "a - (b - c)"},
      {u"a - b - c", "a - b - c"},
      {u"7 div 2", "(7 / 2|0)"},
      {u"a mod 3 = 1", "a%3 == 1"},
      {u"not (a and b)", "!(a && b)"},
      {u"(a < b) or (c <> d)", "(a < b) || (c !== d)"},
      {u"a xor b", "a ^ b"},
      {u"a shl 2 shr 1", "a << 2 >> 1"},
      {u"-x", " -x"},
      {u"0 - -1", "0 - (-1)"},
      {u"'it''s \\ \"q\"'", "'it\\'s \\\\ \\\"q\\\"'"},
      {u"1.5", "1.5"},
      {u"2.0", "2"},
      {u"0.000000001", "1E-9"},
      {u"[1, 2, 3]", "[1, 2, 3]"},
      {u"f(a, b)", "f(a, b)"},
      {u"obj.Count", "obj.Count()"},
      {u"obj.Items(1).Name", "obj.Items(1).Name()"},
      {u"TStringList.Create", "TStringList.Create()"},
      {u"a[i + 1]", "a[i + 1]"},
      {u"New + Total", "xnew + total"},
      {u"IntToStr(5)", "IntToStr(5)"},
      {u"x is TObject", "x instanceof TObject"},
      {u"3 in [1, 2]", "((_v) => _v === 1 || _v === 2)(3)"},
      {u"if a > b then a else b", "( a > b ? a : b)"},
      {u"x^", "error: Pointer reference is not supported in JS"},
      {u"case a of 1: 'x' else 'y' end", "error: Inline case statement cannot be translated into JavaScript"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExprJs(c.text), c.js) << U8(c.text);
}

TEST_F(JscriptTest, ProgramsMatchTheCheckedTexts) {
  Integer n = 0;
  for (const auto& e : std::filesystem::directory_iterator("tests/script/golden/jscript")) {
    const std::string name = e.path().stem().string();
    const String vt = ReadText("tests/script/golden/programs/" + name + ".vt");
    EXPECT_EQ(ProgramJs(vt), U8(ReadText(e.path()))) << name;
    ++n;
  }
  EXPECT_GE(n, 10);
}

TEST_F(JscriptTest, StatementForms) {
  const std::string js = ProgramJs(
      u"function f(A: integer; var B: string): integer;\n"
      u"var k: integer = 3; s: string = 'a''\\'; d: double = 1.25;\n"
      u"begin\n"
      u"  result := A + k;\n"
      u"  if A > 0 then exit(1);\n"
      u"end;\n"
      u"procedure p;\n"
      u"begin\n"
      u"  try raise Exception.Create('x') except on E: Exception do raise; end;\n"
      u"end;\n"
      u"var i: integer;\n"
      u"begin\n"
      u"  for i := 3 downto 1 do print(i);\n"
      u"  i += 2;\n"
      u"  repeat i := i - 1 until i < 0;\n"
      u"end;\n");
  for (const char* part :
       {"function f(a, b){\r\n  var k = 3;\r\n  var s = 'a\\'\\\\';\r\n  var d = 1.25;\r\n  var result;\r\n",
        "  return 1;", "  return result;\r\n}", "function p(){\r\n", "catch(_e){ ", "throw _e;",
        "for (var i=3; i >= 1;i--){", "i += 2;", "} while(!(i < 0));"})
    EXPECT_NE(js.find(part), std::string::npos) << part << "\n" << js;
}

// Where the text shows what a construct means, the JavaScript means the same:
// a text's characters count from 1, membership tests values, case labels match
// their ranges, a break in a case ends the loop, the program's variables are declared, Inc changes its variable,
// xor of truth values is inequality, defaults stay defaults, handlers take only
// the errors their clauses name.
TEST_F(JscriptTest, MeaningKeptWhereTheTextShowsIt) {
  const std::string js = ProgramJs(
      u"const Limit: integer = 7;\n"
      u"var s: string; i: integer; a: array of integer; b, c: boolean;\n"
      u"function F(x: integer; y: integer = 10): integer; begin Result := x + y end;\n"
      u"begin\n"
      u"  print(s[1], s[i], s[i + 1]); s[i] := 'x';\n"
      u"  print(i in [1..5, 9], i not in [2], i in a);\n"
      u"  case i of 1..5: print('low'); 7: print('seven') else print('other') end;\n"
      u"  case s[1] of 'a': print('a') end;\n"
      u"  while i < 9 do case i of 2: break; 3, 4: i := 1 else i := i + 1 end;\n"
      u"  Inc(i); Dec(i, 2); print(b xor c, i xor 1);\n"
      u"  try i := 1 except on E: EConvertError do print(E.Message); on EListError do raise end;\n"
      u"end;\n");
  for (const char* part :
       {"var limit = 7;\r\nvar s = '';\r\nvar i = 0;\r\nvar a;\r\nvar b = false;\r\nvar c = false;\r\n",
        "function F(x, y = 10){", "print(s[0], s[i - 1], s[i + 1 - 1]);", "s = s.substring(0, i - 1) + 'x' + s.substring(i - 1 + 1);",
        "print(((_v) => (_v >= 1 && _v <= 5) || _v === 9)(i), !((_v) => _v === 2)(i), a.includes(i));",
        "{ let _case = i; switch (true){", "case (_case >= 1 && _case <= 5):", "case _case === 7:", "}};",
        "switch (s[0]){",
        // A break in a case ends the loop, which a switch would swallow: a chain of ifs.
        "while(i < 9){\r\n  { let _case = i;\r\n    if (_case === 2) {\r\n      break;\r\n    } else if ("
        "_case === 3 || _case === 4) {\r\n      i = 1;\r\n    } else {\r\n      i = i + 1;\r\n    };\r\n  };\r\n};",
        "(i += 1);", "(i -= 2);", "print(b !== c, i ^ 1);", "catch(_e){ ", "if (_e instanceof EConvertError) {",
        "e = _e;", "} else if (_e instanceof EListError) {", "throw _e;"})
    EXPECT_NE(js.find(part), std::string::npos) << part << "\n" << js;
}

// Member items are rewritten when they first run; the text stays the same.
TEST_F(JscriptTest, SameTextAfterARun) {
  THtScriptParser p(u"var sl: TStringList; n: integer;\n"
                    u"begin\n"
                    u"  sl := TStringList.Create;\n"
                    u"  sl.Add('a'); sl.Add('b');\n"
                    u"  n := sl.Count + sl.IndexOf('b');\n"
                    u"  sl.Strings[0] := 'c';\n"
                    u"  sl.Free;\n"
                    u"end;\n");
  p.Parse();
  const String before = p.AsJScript();
  p.Run();
  EXPECT_EQ(p.GetVar(u"n").AsInteger(), 3);
  EXPECT_EQ(U8(p.AsJScript()), U8(before));
  EXPECT_NE(U8(before).find("n = sl.Count() + sl.IndexOf('b');"), std::string::npos) << U8(before);
}

TEST_F(JscriptTest, LongAndDeepExpressions) {
  // 100,000 items in a row, and 20,000 brackets nested to the right.
  String flat = u"1";
  for (Integer i = 0; i < 50000; ++i) flat += u" + x";
  const std::string js = ExprJs(flat);
  EXPECT_EQ(js.size(), 1 + 50000 * 4u);
  String deep;
  for (Integer i = 0; i < 20000; ++i) deep += u"a - (";
  deep += u"b";
  deep += String(20000, u')');
  const std::string d = ExprJs(deep);
  // The innermost operand needs no brackets of its own.
  EXPECT_EQ(d.size(), 20000 * 5u + 1 + 20000 - 2);
  EXPECT_EQ(d.substr(0, 10), "a - (a - (");
}

// A reference to a named function is its name (the program writes the function
// once at its top); an anonymous function is written in full where it stands.
// Full texts at named references would never end for a function that refers to
// itself, and would double with each level of functions referring to others.
TEST_F(JscriptTest, ProcedureReferences) {
  struct {
    const char16_t* text;
    bool tolerant;
    const char* js;  // a part of the text, or "error: " and the message
  } cases[] = {
      {u"procedure p; begin end; var x: variant; begin x := @p; end;", false, "x = p;"},
      {u"var f: variant; begin f := function(a): integer begin Result := a * 2 end; end;", false,
       "f = function (a){\r\n  var result;\r\n  result = a * 2;\r\n  return result;\r\n};"},
      // Tolerant parses bind a function's own name in its body.
      {u"function D(a: integer): integer; begin s := @D; end; begin D(1); end;", true,
       "function D(a){\r\n  var result;\r\n  s = D;\r\n  return result;\r\n}\r\n\r\nD(1);"},
      // Broken text found by the fuzz target: it ends in one of the emitter's errors.
      {u"function D(a: integer): in begin s% := 0); s :=$0@@@@@@@@@D@'@@@@@@@@@@@teger; begin Result := a end; "
       u"beg\u00DF\u00C2\u00DF(\u00CF, F = 2) end.",
       true, "error: Object is not supported in JS"},
  };
  for (const auto& c : cases) {
    THtScriptParser p(c.text);
    p.TolerantMode = c.tolerant;
    p.Parse();
    std::string js;
    try {
      js = U8(p.AsJScript());
    } catch (const Exception& e) {
      js = "error: " + U8(e.Message());
    }
    EXPECT_NE(js.find(c.js), std::string::npos) << U8(c.text) << "\n" << js;
  }
  // Forty levels of functions each referring to the one before twice.
  String levels = u"procedure f0; begin end;\n";
  for (Integer i = 1; i < 40; ++i)
    levels += Format(u"procedure f%d; var x: variant; begin x := @f%d; x := @f%d; end;\n", {i, i - 1, i - 1});
  THtScriptParser p(levels + u"begin end;");
  p.Parse();
  EXPECT_LT(p.AsJScript().size(), 10000u);
}
