// The tokenizer: token kinds, values and positions of the tricky texts, the
// error texts and where they point, and the tolerant handler that goes on.
#include <gtest/gtest.h>

#include "rtl/floattext.h"
#include "script/script_init.h"
#include "script/scripttokenizer.h"
#include "script/scriptunit.h"

namespace {

// "Type(name)" per token; numbers show their value.
std::string Dump(const String& text) {
  // Each helper and test here does this before using the tokenizer or its word table, so repeated
  // calls have to be harmless.
  InitializeScript();
  TScriptTokenizer t(text);
  std::string r;
  while (t.NextToken()) {
    if (!r.empty()) r += ' ';
    const TScriptToken& k = t.Token;
    r += ToUTF8(EnumName(k.TokenType)) + "(";
    // Numbers are shown by value, since a sign or a base prefix is already worked into it: "$ff"
    // prints as 255. Other kinds show Name, which is empty for tokens such as := that their kind
    // fully describes.
    if (k.TokenType == ttInt) r += std::to_string(k.AsInt64);
    else if (k.TokenType == ttNum) r += ToUTF8(FloatToStr(k.AsNumber));
    else r += ToUTF8(k.Name);
    r += ")";
  }
  return r;
}

// No error handler is set, so the first error arrives as an exception and ends the reading.
std::string ErrorOf(const String& text) {
  InitializeScript();
  TScriptTokenizer t(text);
  try {
    while (t.NextToken()) {
    }
  } catch (const EHtScriptException& e) {
    return ToUTF8(e.Message());
  }
  return "";
}

}  // namespace

TEST(ScriptTokenizer, TokensOfTrickyTexts) {
  // The rows come in groups where the neighbours decide. A minus joins the number after :=, an
  // opening bracket, a comma or *, but is an operator at the start, after a space or after "end".
  // A name is ttFunc only if the bracket follows at once. A reserved word after a dot is a plain
  // name. 9223372036854775808 is one above the Int64 maximum and so becomes ttNum. Comments don't
  // nest: the first closing mark ends them, and an unclosed one runs to the end of the text.
  const struct {
    const char16_t* text;
    const char* tokens;
  } cases[] = {
      {u"x:=-5", "ttVar(x) ttAssign() ttInt(-5)"},
      {u"a -5", "ttVar(a) ttSpace( ) ttOperation(-) ttInt(5)"},
      {u"-5", "ttOperation(-) ttInt(5)"},
      {u"f(-2.5,+.5)", "ttFunc(f) ttBracket(() ttNum(-2.5) ttParamdiv() ttNum(0.5) ttCloseBr())"},
      {u"end-1", "ttReserved(end) ttOperation(-) ttInt(1)"},
      {u"a*-1", "ttVar(a) ttOperation(*) ttInt(-1)"},
      {u"1..5", "ttInt(1) ttRange() ttInt(5)"},
      {u".5", "ttNum(0.5)"},
      {u"a.b", "ttVar(a) ttMethod() ttVar(b)"},
      {u"1e3 9223372036854775807 9223372036854775808",
       "ttNum(1000) ttSpace( ) ttInt(9223372036854775807) ttSpace( ) ttNum(9.22337203685478E18)"},
      {u"#13#10", "ttStr(\r\n)"},
      {u"#$41", "ttStr(A)"},
      {u"'it''s'", "ttStr(it's)"},
      {u"'a\r\nb'", "ttStr(a\r\nb)"},
      {u"Begin", "ttReserved(begin)"},
      {u"x.Begin", "ttVar(x) ttMethod() ttVar(begin)"},
      {u"x:&begin", "ttVar(x) ttTypePref() ttVar(begin)"},
      {u"x.&end", "ttVar(x) ttMethod() ttVar(end)"},
      {u"x:=&begin", "ttVar(x) ttAssign() ttOperation(&) ttReserved(begin)"},
      {u"Foo(", "ttFunc(foo) ttBracket(()"},
      {u"Foo (", "ttVar(foo) ttSpace( ) ttBracket(()"},
      {u"if(", "ttReserved(if) ttBracket(()"},
      {u"+= -= *= := <> <= >= == => >>",
       "ttAssign(+) ttSpace( ) ttAssign(-) ttSpace( ) ttAssign(*) ttSpace( ) ttAssign() ttSpace( ) ttBool(<>) "
       "ttSpace( ) ttBool(<=) ttSpace( ) ttBool(>=) ttSpace( ) ttBool(==) ttSpace( ) ttBool(=>) ttSpace( ) "
       "ttBool(>>)"},
      {u"$(", "ttFunc(jquery) ttBracket(()"},
      {u"$ff %101 $", "ttInt(255) ttSpace( ) ttInt(5) ttSpace( ) ttInt(0)"},
      {u"true and not div integer longint array",
       "ttBoolValue(true) ttSpace( ) ttBoolOp(and) ttSpace( ) ttBoolOp(not) ttSpace( ) ttOperation(div) "
       "ttSpace( ) ttVarType(integer) ttSpace( ) ttVarType(longint) ttSpace( ) ttVarType(array)"},
      {u"a[1]^;@f", "ttVar(a) ttSquare([) ttInt(1) ttCloseSquare(]) ttRef(^) ttDelimiter() ttAddress() ttVar(f)"},
      {u"//c\r\nx", "ttComment(//c) ttSpace(\r\n) ttVar(x)"},
      {u"(* a (* b *)c", "ttComment((* a (* b *)) ttVar(c)"},
      {u"{ {x}y", "ttComment({ {x}) ttVar(y)"},
      {u"{open", "ttComment({open)"},
      {u"\uFEFFx", "ttVar(x)"},
      {u"\u00e9t\u00e9\u00a0x", "ttVar(\u00e9t\u00e9\u00a0x)"},
      {u"\u00a0x", "ttSpace(\u00a0) ttVar(x)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(c.text), c.tokens) << ToUTF8(c.text);
}

TEST(ScriptTokenizer, PositionsLinesAndOriginalName) {
  InitializeScript();
  TScriptTokenizer t(u"\uFEFFab\r\n\r\n  Cd //x\r\n'p\nq' z");
  ASSERT_TRUE(t.NextNonSpace());
  // Positions count from 1 and include the byte order mark, so "a" is at 2; EndPos is the last
  // character itself, not the one after it.
  EXPECT_EQ(t.Token.StartPos, 2);
  EXPECT_EQ(t.Token.EndPos, 3);
  EXPECT_EQ(t.Token.Line, 0);
  ASSERT_TRUE(t.NextNonSpace());
  EXPECT_EQ(t.Token.Name, u"cd");
  EXPECT_EQ(t.Token.OriginalName, u"Cd");
  EXPECT_EQ(t.Token.Line, 2);
  EXPECT_EQ(t.Token.StartPos, 10);
  ASSERT_TRUE(t.NextNonSpace());  // the string: OriginalName keeps the last identifier
  EXPECT_EQ(t.Token.TokenType, ttStr);
  EXPECT_EQ(t.Token.Line, 3);
  EXPECT_EQ(t.Token.OriginalName, u"Cd");
  // The line break between the comment and the string is a space token, and spaces don't replace
  // LastToken.
  EXPECT_EQ(t.LastToken.TokenType, ttComment);
  ASSERT_TRUE(t.NextNonSpace());
  EXPECT_EQ(t.Token.Line, 4);
  EXPECT_FALSE(t.NextToken());
  EXPECT_TRUE(t.Empty);
}

TEST(ScriptTokenizer, ErrorTexts) {
  const struct {
    const char16_t* text;
    const char* error;
  } cases[] = {
      {u"x\n'abc\ndef", "Unterminated string at line 2"},
      {u"#70000", "Char index (70000) out of range (#0..#65535) at line 1"},
      {u"a\n!", "Unexpected symbol ! at line 2"},
      {u"\"", "Unexpected symbol \" at line 1"},
      {u"}", "Unexpected symbol } at line 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << ToUTF8(c.text);
  // An embedded U+0000 is a character of the text, not its end.
  EXPECT_EQ(ErrorOf(String(u"a\0b", 3)), std::string("Unexpected symbol ") + '\0' + " at line 1");
}

TEST(ScriptTokenizer, ErrorFieldsAndUnitSuffix) {
  InitializeScript();
  // Both units hold the same text, so only the name can change the message: a unit called Program
  // gets no suffix, any other name here is appended.
  THtScriptUnit prog(u"Program", u"x := 1;\ny := !");
  THtScriptUnit unit(u"MyUnit", u"x := 1;\ny := !");
  for (THtScriptUnit* u : {&prog, &unit}) {
    TScriptTokenizer t(u->UnitText());
    // The unit must be set before reading starts, because the exception takes its unit name and
    // suffix from it.
    t.ScriptUnit = u;
    try {
      while (t.NextToken()) {
      }
      ADD_FAILURE() << "no error";
    } catch (const EHtScriptException& e) {
      EXPECT_EQ(e.Message(), u == &prog ? u"Unexpected symbol ! at line 2" : u"Unexpected symbol ! at line 2 unit MyUnit");
      EXPECT_EQ(e.Line, 1);
      // The first line and its break take 8 characters, and "!" is the sixth of the second line: 8
      // + 6 = 14.
      EXPECT_EQ(e.SourcePos, 14);
      EXPECT_EQ(e.ScriptUnit, u->UnitName());
      EXPECT_EQ(e.LastLineText, u"y := !");
    }
  }
}

TEST(ScriptTokenizer, AcceptingHandlerGoesOn) {
  InitializeScript();
  TScriptTokenizer t(u"a ! b #70000; 'open");  // the ";" stays: a token of its own
  std::vector<String> errors;
  // Returning true accepts the error, so the tokenizer goes on instead of throwing.
  t.SetOnError([&](TScriptTokenizer*, const String& m) {
    errors.push_back(m);
    return true;
  });
  std::vector<String> names;
  while (t.NextNonSpace()) names.push_back(t.Token.Name);
  // The "!" yields no token at all. The char code is cut to 16 bits: 70000 - 65536 = 4464. The
  // empty name is the ";", and the open string keeps the text it had.
  EXPECT_EQ(names, (std::vector<String>{u"a", u"b", String(1, Char(70000 & 0xFFFF)), u"", u"open"}));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], u"Unexpected symbol ! at line 1");
  EXPECT_EQ(errors[2], u"Unterminated string at line 1");
}

TEST(ScriptTokenizer, OutOfRangeCharCodeKeepsTheLineBreak) {
  InitializeScript();
  // The texts vary the break after the bad code: LF, CR LF, and two LFs with the code at the very
  // start. If error recovery swallowed a break, each later line number would be one too low.
  for (const char16_t* text : {u"x := #70000\ny\n!", u"x := #70000\r\ny\r\n!", u"#70000\n\ny !"}) {
    TScriptTokenizer t(text);
    std::vector<String> errors;
    t.SetOnError([&](TScriptTokenizer*, const String& m) {
      errors.push_back(m);
      return true;
    });
    // Starting at -1 makes the check below fail if "y" never turns up as a token.
    Integer yLine = -1;
    while (t.NextNonSpace())
      if (t.Token.Name == u"y") yLine = t.Token.Line;
    EXPECT_EQ(yLine, text[0] == u'#' ? 2 : 1) << ToUTF8(text);
    ASSERT_EQ(errors.size(), 2u) << ToUTF8(text);
    EXPECT_EQ(errors[0], u"Char index (70000) out of range (#0..#65535) at line 1");
    EXPECT_EQ(errors[1], u"Unexpected symbol ! at line 3");
  }
}

TEST(ScriptTokenizer, ReservedWordTable) {
  InitializeScript();
  // The count is asserted, not just expected, because the fixed index 81 below relies on it.
  ASSERT_EQ(ReservedWordCount, 82);
  EXPECT_EQ(ReservedWords[0].Name, u"array");
  EXPECT_EQ(ReservedWords[81].Name, u"longint");
  // Comparing addresses shows that the lookup ends at this very entry, so a word listed twice
  // would fail.
  for (const TReservedRec& r : ReservedWords) EXPECT_EQ(FindReservedWord(r.Name), &r) << ToUTF8(r.Name);
  EXPECT_EQ(FindReservedWord(u"Begin"), nullptr);  // the table holds lower-case words
  EXPECT_EQ(FindReservedWord(u"b"), nullptr);
  // Only whole words match: neither a beginning of a word nor a word with more letters after it is
  // found.
  EXPECT_EQ(FindReservedWord(u"beginx"), nullptr);
}
