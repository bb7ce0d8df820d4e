#include "css/csstokenizer.h"

#include <gtest/gtest.h>

#include "css_test_util.h"

namespace {

TEST(CSSTokenizer, KindsNamesAndQuirks) {
  struct Case {
    String Text;
    std::string Tokens;
  } cases[] = {
      {u"a{color:red}", "Ident a | BlockStart { | Ident color | Colon : | Ident red | BlockEnd }"},
      // url( forms: quoted with blanks around, unquoted trimmed, empty, any case
      {u"url(  'a b.png'  )x", "URI a b.png | Ident x"},
      {u"url(  a.png  )", "URI a.png"},
      {u"url()", "URI  | ClosePar )"},
      {u"URL(\"x\")", "URI x"},
      {u"rgb(1)", "Function rgb | OpenPar ( | Number 1 | ClosePar )"},
      {u"#fff #", "Hash fff | Space   | Hash "},
      {u"@media", "AtKeyword @media"},
      // units: two letters decide, the rest of the letters belong to the unit
      {u"1vmin 12PX 10pxabc 2s 3ms 45deg 2rem", "Dimension 1vmin | Space   | Dimension 12PX | Space   | Dimension 10pxabc | "
                                                   "Space   | Dimension 2s | Space   | Dimension 3ms | Space   | "
                                                   "Dimension 45deg | Space   | Dimension 2rem"},
      {u"10cms", "Ident 10c | Ident ms"},
      {u"1a2b 2n", "Ident 1a2b | Space   | Ident 2 | Ident n"},
      {u"10 % 5%", "Percentage 10 % | Space   | Percentage 5%"},
      {u"-webkit-box -.5 +5 .5 .a", "Ident -webkit-box | Space   | Number -.5 | Space   | Delimiter + | Number 5 | Space   | "
                                     "Number .5 | Space   | Delimiter . | Ident a"},
      // U+0080..U+00FF end identifiers; characters from U+0100 are identifier characters
      {u"a\u00e9b \u4e2d\u6587", "Ident a | Delimiter \u00e9 | Ident b | Space   | Ident \u4e2d\u6587"},
      {u"'it\"s' 'open", "String it\"s | Space   | String open"},
      {u"/* c */a/b", "Comment  c  | Ident a | Slash / | Ident b"},
      {u"/* open", "Comment  ope"},
      {u"<!-- -->", "Delimiter < | Delimiter ! | Ident -- | Space   | Ident -- | Delimiter >"},
      // escapes: hexadecimal with one blank eaten, literal characters, line continuation
      {u"\\31 23 a\\\r\nb \\n", "Ident 123 | Space   | Ident ab | Space   | Ident n"},
      {u"'a\\'b' '\\\"'", "String a'b | Space   | String \""},
      {u"\\1F600", "Ident \U0001F600"},
      {u"\\110000", "Ident \\u0000"},
      {String(u"a\0b", 3), "Ident a"},  // NUL ends the text
  };
  cases[std::size(cases) - 2].Tokens = "Ident " + std::string("\0", 1);  // cut to 16 bits
  for (const auto& c : cases) EXPECT_EQ(TokenDump(c.Text), c.Tokens) << ToUTF8(c.Text);
}

TEST(CSSTokenizer, NumbersUnitsAndPositions) {
  TCSSTokens t = Tokenize(u" -0.5em 10% 1e3 400000000000000000000000000000000000000000 a");
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[0].CType, ctDimension);
  EXPECT_FLOAT_EQ(t[0].AsFloat, -0.5f);
  EXPECT_EQ(t[0].MUnit, muEM);
  EXPECT_EQ(t[0].StartPos, 2);  // leading blanks are skipped; positions count from 1
  EXPECT_EQ(t[0].EndPos, 7);
  EXPECT_EQ(t[2].MUnit, muPercent);
  EXPECT_FLOAT_EQ(t[4].AsFloat, 1000);
  EXPECT_FLOAT_EQ(t[6].AsFloat, 0);  // beyond 1e38 reads as 0
  EXPECT_EQ(t[8].Color, 0u);         // identifiers start with an empty value slot
}

TEST(CSSTokenizer, TrailingBlanksAndEnd) {
  TCSSTokenizer t(u"a  ", true);
  EXPECT_TRUE(t.Next());
  EXPECT_FALSE(t.Next());  // the blank run reaching the end
  EXPECT_EQ(t.Token.CType, ctSpace);
  EXPECT_FALSE(t.Eof);
  EXPECT_FALSE(t.Next());
  EXPECT_TRUE(t.Eof);
  TCSSTokenizer e(u"", true);
  EXPECT_FALSE(e.Next());
  EXPECT_TRUE(e.Eof);
}

TEST(CSSTokenizer, TextIsLeftUnchanged) {
  const String text = u"a\\\r\nb";
  TCSSTokenizer t(text, true);
  EXPECT_TRUE(t.Next() || t.Eof);
  EXPECT_EQ(t.Token.Name, u"ab");
  EXPECT_EQ(text, u"a\\\r\nb");
}

}  // namespace
