/*
 * Runs TStringParser, a cursor over UTF-16 text, through tables of small texts and compares both
 * what a reader returned and the tail it left, since a right value with a wrong cursor would spoil
 * the next read. The table loops make a new parser for each case, so no cursor position carries
 * over. RaiseException switches the mode: left false, a malformed number still yields a value; set
 * to true before the read, it raises EConvertError. The later tests cover cursor movement,
 * operands, counted use and ideograph detection.
 */
#include "core/stringparser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "rtl/sysutils.h"

namespace {

using Reader = std::function<void(TStringParser&, String&)>;

// Read is called exactly once per entry of Pieces, on the same parser. A closing empty entry
// therefore checks that a further read at the end of the text gives an empty string.
struct PieceCase {
  const char* What;
  String Text;
  Reader Read;
  std::vector<String> Pieces;  // read in turn
  String Tail;                 // left after the last piece
};

TEST(StringParser, PieceReaders) {
  const Reader word = [](TStringParser& p, String& s) { p.ReadWord(s, true); };
  const Reader wordNoSkip = [](TStringParser& p, String& s) { p.ReadWord(s, false); };
  // Folds the boolean result into the string so that one comparison covers both. "<false:>" means
  // that ReadParam answered false and also emptied s.
  const Reader param = [](TStringParser& p, String& s) { s = p.ReadParam(s) ? s : u"<false:" + s + u">"; };
  const Reader toComma = [](TStringParser& p, String& s) { p.ReadtoChar(',', s, true); };
  const Reader toCommaNoSkip = [](TStringParser& p, String& s) { p.ReadtoChar(',', s, false); };
  const Reader wordBreak = [](TStringParser& p, String& s) { p.ReadtoWordBreak(s); };
  const Reader line = [](TStringParser& p, String& s) { p.ReadLn(s); };
  // ReadtoChars leaves the cursor on the delimiter it met, so the delimiter is stepped over here
  // before the next read. For " key; {value}" the reads give "key", then an empty piece before the
  // brace, then "value}".
  const Reader toSemicolonOrBrace = [](TStringParser& p, String& s) {
    p.ReadtoChars({';', '{'}, s);
    if (!p.Empty()) p.Skip(1);
  };
  // A delimiter ends a word unless it is the word's first unit: "beta(x,y)" is read as "beta",
  // "(x", ",y" and ")".
  const PieceCase cases[] = {
      {"words stop on delimiters", u"  alpha beta(x,y)\tz", word, {u"alpha", u"beta", u"(x", u",y", u")", u"z", u""}, u""},
      {"a word starts with the unit under the cursor", u" (a b", wordNoSkip, {u" ", u"(a", u" b", u""}, u""},
      {"parameters keep their blanks", u"(a, b)", param, {u"a", u" b", u"<false:>"}, u""},
      {"empty parameters", u"(a,,b)", param, {u"a", u"", u"b", u"<false:>", u"<false:>"}, u""},
      {"parameters without parentheses", u" 1 2,3 ", param, {u"1 2", u"3 ", u"<false:>"}, u""},
      {"to char, blanks dropped", u" a ,b , c", toComma, {u"a", u"b", u"c", u""}, u""},
      {"to char, cursor stays on the delimiter", u"a,b", toCommaNoSkip, {u"a", u",b", u""}, u""},
      {"to char, leading delimiters belong to the piece", u",,x,y", toComma, {u",,x", u"y"}, u""},
      {"to chars", u" key; {value}", toSemicolonOrBrace, {u"key", u"", u"value}"}, u""},
      {"word breaks", u"well-known words", wordBreak, {u"well", u"-known", u" words", u""}, u""},
      {"word breaks at slashes and spaces", u"a/b  c", wordBreak, {u"a", u"/b", u"  c"}, u""},
      {"each ideograph is a piece", u"\u4E2D\u6587ab", wordBreak, {u"\u4E2D", u"\u6587ab"}, u""},
      {"an ideograph keeps its closing mark", u"ab\u4E2D\uFF0Ccd\u6587.", wordBreak, {u"ab\u4E2D\uFF0Ccd\u6587."}, u""},
      {"ideographic punctuation breaks", u"x\u3002y", wordBreak, {u"x", u"\u3002y"}, u""},
      {"lines", u"a\r\nb\rc\n\nd", line, {u"a", u"b", u"c", u"", u"d", u""}, u""},
      {"a line break ends one line only", u"a\n\r\nb", line, {u"a", u"", u"b"}, u""},
  };
  for (const auto& c : cases) {
    TStringParser p(c.Text);
    std::vector<String> got;
    for (size_t i = 0; i < c.Pieces.size(); ++i) {
      // The readers must overwrite this. One that left its output untouched at the end of the text
      // would show up as "junk" in the comparison.
      String s = u"junk";
      c.Read(p, s);
      got.push_back(s);
    }
    EXPECT_EQ(got, c.Pieces) << c.What;
    EXPECT_EQ(p.Tail(), c.Tail) << c.What;
  }
}

// Names the method under test in the tables, because the readers differ in return type and cannot
// share one function type directly.
enum NumReader { rInt, rInt1, rHex, rBin, rNum, rNumEx };

struct NumCase {
  String Text;
  NumReader Read;
  bool Strict;
  double Value;
  String Tail;
};

// Brings the results to double so that one table serves integer and fractional readers. The
// integer results in the table are far below 2^53, so the conversion loses nothing.
double ReadWith(TStringParser& p, NumReader r) {
  switch (r) {
    case rInt: return p.ReadInt();
    case rInt1: return p.ReadInt1();
    case rHex: return double(p.ReadHex());
    case rBin: return double(p.ReadBin());
    case rNum: return p.ReadNum();
    case rNumEx: return p.ReadNumEx();
  }
  return 0;
}

TEST(StringParser, NumberReaders) {
  // 4294967297 is 2^32 + 1 and wraps to 1. ReadInt1 does not check its unit in lenient mode, so
  // 'x' gives 120 - 48 = 72. ReadNum still takes a fraction after 214748364, which is 2147483647 /
  // 10 rounded down, but not after 214748365. It keeps seven fraction digits and passes over the
  // rest. ReadNumEx consumes the exponent of 1e40 in lenient mode but does not apply it, while
  // strict mode does.
  const NumCase cases[] = {
      {u" , -42x", rInt, false, -42, u"x"},
      {u"+7", rInt, false, 7, u""},
      {u"+-7", rInt, false, 0, u"-7"},  // one sign only
      {u"4294967297", rInt, false, 1, u""},  // wraps in 32 bits
      {u"abc", rInt, false, 0, u"abc"},
      {u"10", rInt1, false, 1, u"0"},
      {u",-1 0", rInt1, false, -1, u" 0"},
      {u"x1", rInt1, false, 'x' - '0', u"1"},
      {u"-", rInt1, false, 0, u""},
      {u"-ff", rHex, false, -255, u""},
      {u"+-1A g", rHex, false, -26, u" g"},
      {u"ffffffffffffffff", rHex, false, -1, u""},
      {u"101", rBin, false, 5, u""},
      {u" -110x", rBin, false, -6, u"x"},
      {u" , -12.123456789", rNum, false, -12.1234567, u""},
      {u"12345678901", rNum, false, 1234567890, u"1"},
      {u"214748365.5", rNum, false, 214748365, u".5"},  // no fraction after the cut-off
      {u"214748364.5", rNum, false, 214748364.5, u""},
      {u".5e3", rNum, false, 0.5, u"e3"},
      {u"", rNum, false, 0, u""},
      {u"1e3", rNumEx, false, 1000, u""},
      {u"2.5E-3", rNumEx, false, 0.0025, u""},
      {u"1e40", rNumEx, false, 1, u""},
      {u"1e40", rNumEx, true, 1e40, u""},
      {u"1e", rNumEx, false, 1, u"e"},
      {u"1ex", rNumEx, false, 1, u"ex"},
      {u"12345678901234567890", rNumEx, false, 12345678901234567890.0, u""},
      {u"-0.25,", rNumEx, true, -0.25, u","},
      {u"  ", rNumEx, false, 0, u""},
  };
  for (const auto& c : cases) {
    TStringParser p(c.Text);
    // Must be set before the read, as the mode decides the result: "1e40" is 1 when lenient and
    // 1e40 when strict.
    p.RaiseException = c.Strict;
    const double v = ReadWith(p, c.Read);
    EXPECT_DOUBLE_EQ(v, c.Value) << ToUTF8(c.Text) << " reader " << c.Read;
    EXPECT_EQ(p.Tail(), c.Tail) << ToUTF8(c.Text) << " reader " << c.Read;
  }
}

TEST(StringParser, StrictNumbersRaise) {
  // Each text lacks a digit where one is due, or has a zero before another digit as in "01". The
  // message must be the same whichever reader raises.
  const std::pair<String, NumReader> bad[] = {
      {u"01", rNumEx}, {u"1.", rNumEx}, {u"-", rNumEx}, {u"", rNumEx}, {u"x", rNumEx}, {u"1.x", rNumEx},
      {u"-x", rInt},   {u"a", rInt1},   {u"1e+x", rNumEx},
  };
  for (const auto& [text, reader] : bad) {
    TStringParser p(text);
    p.RaiseException = true;
    try {
      ReadWith(p, reader);
      ADD_FAILURE() << ToUTF8(text) << " was accepted";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"Incorrect number");
    }
  }
  // Here the exception is the whole result; i and d are not looked at.
  for (const Char* text : {u"01", u"1.", u"-", u"", u"00"}) {
    TStringParser p(text);
    p.RaiseException = true;
    Int64 i;
    double d;
    EXPECT_THROW(p.ReadIntOrFloat(i, d), EConvertError) << ToUTF8(text);
  }
  // Lenient reading of the same texts never raises.
  for (const Char* text : {u"01", u"1.", u"-", u""}) {
    TStringParser p(text);
    EXPECT_NO_THROW(p.ReadNumEx());
  }
}

TEST(StringParser, IntegerOrFloat) {
  // A value is an integer while it fits Int64: 9223372036854775807 does, one more comes back as a
  // double. An exponent alone makes a float, so "3e2" is 300.0. In "1..5" no digit follows the
  // first dot, so the integer 1 is read and both dots stay.
  struct Case {
    String Text;
    bool IsInt;
    Int64 Int;
    double Ext;
    String Tail;
  } cases[] = {
      {u"2147483648", true, 2147483648LL, 0, u""},
      {u" -9223372036854775807", true, -9223372036854775807LL, 0, u""},
      {u"9223372036854775807", true, INT64_MAX, 0, u""},
      {u"9223372036854775808", false, 0, 9223372036854775808.0, u""},
      {u"99999999999999999999", false, 0, 1e20, u""},
      {u"1..5", true, 1, 0, u"..5"},
      {u"1.5e2", false, 0, 150, u""},
      {u"3e2", false, 0, 300, u""},
      {u"-0.5", false, 0, -0.5, u""},
      {u"1e40", false, 0, 1e40, u""},  // no limit on the exponent here
      {u"12abc", true, 12, 0, u"abc"},
      {u"", true, 0, 0, u""},
  };
  for (const auto& c : cases) {
    TStringParser p(c.Text);
    // No case expects -1, so an output that ReadIntOrFloat failed to write is noticed.
    Int64 i = -1;
    double d = -1;
    EXPECT_EQ(p.ReadIntOrFloat(i, d), c.IsInt) << ToUTF8(c.Text);
    if (c.IsInt) EXPECT_EQ(i, c.Int) << ToUTF8(c.Text);
    else EXPECT_DOUBLE_EQ(d, c.Ext) << ToUTF8(c.Text);
    EXPECT_EQ(p.Tail(), c.Tail) << ToUTF8(c.Text);
  }
}

// Positions count from 1 and lines from 0. On an empty text the cursor stays at 1, and reads give
// 0 or an empty string.
TEST(StringParser, EmptyTextAndCursor) {
  TStringParser e(u"");
  String s = u"x";
  EXPECT_TRUE(e.Empty());
  EXPECT_EQ(e.GetCurrent(), 0);
  EXPECT_EQ(e.Pos(), 1);
  EXPECT_EQ(e.Line(), 0);
  EXPECT_TRUE(e.First());
  EXPECT_EQ(*e.PTail(), 0);
  e.Skip(5);
  EXPECT_EQ(e.Pos(), 1);
  EXPECT_EQ(e.Next(), 0);
  e.ReadWord(s);
  EXPECT_EQ(s, u"");
  EXPECT_FALSE(e.ReadParam(s));
  e.ReadLn(s);
  EXPECT_EQ(s, u"");
  e.SkipEndBlanks();
  EXPECT_EQ(e.ReadInt(), 0);
  EXPECT_EQ(e.ReadHex(), 0);
  EXPECT_EQ(e.CharPos('a'), 0);
  EXPECT_FALSE(e.StartsWith(u"a"));

  TStringParser p(u"ab\ncd\nef");
  EXPECT_EQ(p.CharPos('a'), 1);
  EXPECT_EQ(p.CharPos('d'), 5);
  // Skipto stops on the unit itself: 'd' is the fifth unit, with one line break before it. Next
  // then moves on and answers the unit it has reached.
  p.Skipto('d');
  EXPECT_EQ(p.Pos(), 5);
  EXPECT_EQ(p.Line(), 1);
  EXPECT_FALSE(p.First());
  EXPECT_EQ(p.Next(), '\n');
  EXPECT_EQ(p.Tail(), u"\nef");
  EXPECT_EQ(String(p.PTail()), u"\nef");
  p.Skip(-3);  // never backwards
  EXPECT_EQ(p.Pos(), 6);
  // Skipping too far stops one past the end: eight units, so position 9.
  p.Skip(100);
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(p.Pos(), 9);
  EXPECT_EQ(p.Line(), 2);
  p.Skipto('z');
  EXPECT_TRUE(p.Empty());
  p.Init(u"again");
  EXPECT_EQ(p.Tail(), u"again");
}

TEST(StringParser, StartsWithAndTrailingBlanks) {
  struct Case {
    // Only the text is folded, not the prefix, so a prefix must be given in lower case: "And" does
    // not match even itself. An empty prefix never matches.
    String Text, Prefix;
    bool Result;
  } cases[] = {{u"AND x", u"and ", true}, {u"an", u"and", false}, {u"And", u"And", false},
               {u"x", u"", false},        {u"abc", u"abc", true}};
  for (const auto& c : cases) {
    TStringParser p(c.Text);
    EXPECT_EQ(p.StartsWith(c.Prefix), c.Result) << ToUTF8(c.Text) << "/" << ToUTF8(c.Prefix);
    // StartsWith only looks; the caller has to skip the prefix itself.
    EXPECT_EQ(p.Pos(), 1);
  }

  TStringParser p(u"ab \t \r\n \n");
  p.Skip(1);
  p.SkipEndBlanks();  // the tab stops the trimming
  EXPECT_EQ(p.Tail(), u"b \t");
  EXPECT_EQ(p.Pos(), 2);
  // The cursor stands at 3 when the text is cut to one unit, so it is pulled back to 2, one past
  // the new end.
  TStringParser q(u" \r\n ");
  q.Skip(2);
  q.SkipEndBlanks();  // the first unit stays; the cursor is now at the end
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.Pos(), 2);
}

TEST(StringParser, Operands) {
  // Quotes and the leading @ are removed from the operand and reported through the flags. Blanks
  // and comparison signs inside brackets belong to the name, and a quote that is never closed
  // gives an empty string operand.
  struct Case {
    String Text;
    String Operand;
    bool IsString, IsAttribute;
    String Tail;
  } cases[] = {
      {u"@id='a b'", u"id", false, true, u"='a b'"},
      {u"'a b' = x", u"a b", true, false, u" = x"},
      {u"\"x>y\"!=1", u"x>y", true, false, u"!=1"},
      {u"name[@a = 1] > 2", u"name[@a = 1]", false, false, u" > 2"},
      {u"'", u"", true, false, u""},
      {u"", u"", false, false, u""},
  };
  for (const auto& c : cases) {
    TStringParser p(c.Text);
    String s;
    // isString starts as true so that plain names and the empty text prove it is cleared.
    bool isString = true, isAttribute = false;
    p.ReadOperand(s, isString, isAttribute);
    EXPECT_EQ(s, c.Operand) << ToUTF8(c.Text);
    EXPECT_EQ(isString, c.IsString) << ToUTF8(c.Text);
    EXPECT_EQ(isAttribute, c.IsAttribute) << ToUTF8(c.Text);
    EXPECT_EQ(p.Tail(), c.Tail) << ToUTF8(c.Text);
  }
}

TEST(StringParser, CountedThroughItsInterface) {
  // There is no delete here: the parser's lifetime rests on the counted pointer.
  IPtr<IStringParser> p(new TStringParser(u"(1, 2)"));
  String s;
  EXPECT_TRUE(p->ReadParam(s));
  EXPECT_EQ(s, u"1");
  EXPECT_EQ(p->ReadInt(), 2);
  EXPECT_EQ(p->Current(), ')');
}

TEST(StringParser, CJKText) {
  // U+4E00 is the first unified ideograph and U+FAFF the end of the compatibility ideographs
  // block, so both blocks are probed at an edge.
  EXPECT_TRUE(HasCJKChars(u"ab\u4E00"));
  EXPECT_TRUE(HasCJKChars(u"\uFAFF"));
  EXPECT_FALSE(HasCJKChars(u"\u3002\u30A2abc"));  // punctuation and kana are not ideographs
  EXPECT_FALSE(HasCJKChars(u""));
}

}  // namespace
