/*
 * Runs the PDF tokenizer over short literal inputs and compares what it yields with expected text,
 * token by token. Most checks go through one helper that turns a whole input into a single line,
 * so a table row is just an input and its dump. The rest drive a tokenizer directly, to look at
 * its token history, its read position and its searches. The character class tables are set up
 * before any tokenizer is used.
 */
#include "pdf/pdftokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "convert/officedocument.h"
#include "pdfbytes.h"

namespace {

// Printable ASCII stays as it is and other bytes become \x and two hex digits. A backslash is
// printable and is not doubled, so it appears alone in the expected strings.
std::string Bytes(const TBytes& b) {
  std::string s;
  for (Byte c : b) {
    if (c >= 0x20 && c < 0x7F) {
      s += char(c);
    } else {
      char h[8];
      snprintf(h, sizeof h, "\\x%02X", c);
      s += h;
    }
  }
  return s;
}

// Every token of the input, one short form each, separated by spaces.
std::string Dump(const std::string& in) {
  InitPDFCharClasses();
  TBytes data = B(in);
  TPDFTokenizer L(data);
  std::string out;
  while (L.NextToken()) {
    TPDFToken& t = L.Current();
    if (!out.empty()) out += ' ';
    char buf[64];
    switch (t.Kind) {
      // EndPos is the comment's last character, not one past it, hence the + 1.
      case ptComment: out += "%" + in.substr(size_t(t.StartPos), size_t(t.EndPos - t.StartPos + 1)); break;
      case ptString: out += "(" + Bytes(t.Data) + ")"; break;
      case ptHexString: out += "<" + Bytes(t.Data) + ">" + std::to_string(t.Value); break;
      case ptName: out += "/" + ToUTF8(t.Text); break;
      case ptNumber:
        // %g keeps six significant digits, so 1.12345678 is expected as 1.12346 while the integer
        // half shows 1.
        snprintf(buf, sizeof buf, "%lld|%g", (long long)t.IntValue, t.FloatValue);
        out += buf;
        break;
      case ptArrayStart: out += "["; break;
      case ptArrayEnd: out += "]"; break;
      case ptDictStart: out += "<<"; break;
      case ptDictEnd: out += ">>"; break;
      default:
        // Keywords show their kind, Value in hex and text. Value holds up to the first four
        // characters, the first in the lowest byte: "abc" gives 636261, and "streamX" gives
        // 65727473, which is "stre".
        snprintf(buf, sizeof buf, "k%d:%X:", int(t.Kind), unsigned(t.Value));
        out += buf + ToUTF8(t.GetText(L));
    }
  }
  return out;
}

TEST(PDFTokenizer, TokenTable) {
  struct {
    const char* In;
    const char* Out;
  } cases[] = {
      // One comment is skipped, a second in a row is a token.
      {"abc\n%first\n%second\n/N", "k19:636261:abc %second /N"},
      {"%only\r\n5", "5|5"},
      {"(a(b)c)", "(a(b)c)"},
      {"(a\\)b)", "(a)b)"},
      {"(\\101\\61\\8\\q)", "(A1\\x08q)"},
      {"(\\0053)", "(\\x053)"},
      {"(x\\\r\ny)(x\\\ry)(x\\\ny)", "(xy) (xy) (xy)"},
      {"(\\n\\r\\t\\b\\f\\\\)", "(\\x0A\\x0D\\x09\\x08\\x0C\\)"},
      {"(open", "(open)"},
      {"<41 4>", "<A@>1"},
      {"<4142>", "<AB>0"},
      {"<>", "<>0"},
      {"<x4 1>", "<A>1"},
      {"<4x1>", "<@>0 1|1 ()"},
      {"/A#20B /a;b /A#41", "/A B /a;b /AA"},
      {"/", "/"},
      {"-.5 1.12345678 1.2.3 +-5 007", "0|-0.5 1|1.12346 1|1.2 0|0.3 0|0 -5|-5 7|7"},
      {"- .", "0|0 0|0"},
      {"T* ' \" streamX RG endstream endobj obj R null true false",
       "k19:2A54:T* k19:27:' k19:22:\" k9:65727473: k19:4752:RG k10:73646E65: k15:6F646E65: k14:6A626F: "
       "k16:52: k11:6C6C756E: k17:65757274: k18:736C6166:"},
      {">", "()"},
      {"<<>>[]", "<< >> [ ]"},
  };
  for (auto& c : cases) EXPECT_EQ(Dump(c.In), c.Out) << c.In;
  // NUL, braces, '*' and high bytes are skipped like blanks.
  EXPECT_EQ(Dump(std::string("\0{}*\x80 9", 7)), "9|9");
}

TEST(PDFTokenizer, LongStringsReadWhole) {
  std::string body(200000, 'x');
  body[100000] = '\\';
  body[100001] = 'n';
  std::string in = "(" + body + ")/Next";
  InitPDFCharClasses();
  TBytes d = B(in);
  TPDFTokenizer L(d);
  ASSERT_TRUE(L.NextToken());
  // The backslash and the n are two input characters but one byte of the result: 200000 becomes
  // 199999.
  EXPECT_EQ(L.Current().Data.size(), body.size() - 1);
  EXPECT_EQ(L.Current().Data[100000], '\n');
  ASSERT_TRUE(L.NextToken());
  EXPECT_EQ(L.Current().Text, u"Next");
}

TEST(PDFTokenizer, NumbersSaturateAndNamesCheckEscapes) {
  EXPECT_EQ(Dump("123456789012345678901234567890"), "9223372036854775807|9.22337e+18");
  // The negative limit mirrors the positive one, so it is one above the smallest 64-bit integer.
  EXPECT_EQ(Dump("-123456789012345678901234567890"), "-9223372036854775807|-9.22337e+18");
  InitPDFCharClasses();
  TBytes d = B("/A#2G");
  TPDFTokenizer L(d);
  try {
    // G is not a hex digit, so reading the name has to throw; FAIL is reached only if it returns.
    L.NextToken();
    FAIL();
  } catch (const EHtOfficeException& e) {
    EXPECT_EQ(e.Message(), u"Incorrect Hex string");
  }
  // A '#' too near the end to be an escape stays itself.
  EXPECT_EQ(Dump("/A#4"), "/A#4");
}

TEST(PDFTokenizer, HistoryCountAndSearches) {
  InitPDFCharClasses();
  TBytes d = B("1 2 3 xref startxref 99 %%EOF");
  TPDFTokenizer L(d);
  L.NextToken();
  L.NextToken();
  EXPECT_EQ(L.Token(-1).IntValue, 1);
  EXPECT_EQ(L.Token(0).IntValue, 2);
  // After a reset the next token overwrites the first entry; the history stays.
  L.SetCount(0);
  L.NextToken();
  // Count restarts at 1 while HistoryLength still reports the 2 entries filled earlier. Token(-1)
  // would then point before the first entry, so it throws although old entries remain.
  EXPECT_EQ(L.Count(), 1);
  EXPECT_EQ(L.Token(0).IntValue, 3);
  EXPECT_EQ(L.HistoryLength(), 2);
  EXPECT_THROW(L.Token(-1), EHtOfficeException);
  try {
    L.Token(-1);
  } catch (const EHtOfficeException& e) {
    EXPECT_EQ(e.Message(), u"PDF token index is outside token history");
  }

  L.Cur = 0;
  ASSERT_TRUE(L.SearchForward(u"xref"));
  // The match starts at 6. The next search, from 7, finds the xref inside startxref at 16, so
  // matches need not be whole words.
  EXPECT_EQ(L.Cur, 6);
  L.Cur = 7;
  ASSERT_TRUE(L.SearchForward(u"xref"));
  EXPECT_EQ(L.Cur, 16);
  EXPECT_FALSE(L.SearchForward(u"nothing"));
  // A failed search leaves Cur where it was, in either direction.
  EXPECT_EQ(L.Cur, 16);
  EXPECT_FALSE(L.SearchForward(u""));
  L.Cur = L.EndPos();
  ASSERT_TRUE(L.SearchBackward(u"xref"));
  EXPECT_EQ(L.Cur, 16);
  L.Cur = 15;
  ASSERT_TRUE(L.SearchBackward(u"xref"));
  EXPECT_EQ(L.Cur, 6);
  L.Cur = 5;
  EXPECT_FALSE(L.SearchBackward(u"xref"));
  EXPECT_EQ(L.Cur, 5);
  L.Cur = 1;
  L.SkipLineBreaks();
  // Position 1 is a plain space, so blanks are passed over as well as line ends.
  EXPECT_EQ(L.Cur, 2);

  // The end is found once, and remembered for later starts before it.
  TBytes s = B("stream aaa endstream bbb endstream");
  TPDFTokenizer S(s);
  EXPECT_EQ(S.FindEndStream(0), 11);
  EXPECT_EQ(S.FindEndStream(5), 11);
  // A start at 12 is already inside the first endstream, so the remembered 11 no longer serves and
  // the second, at 25, is found.
  EXPECT_EQ(S.FindEndStream(12), 25);
  EXPECT_EQ(S.FindEndStream(26), -1);
  EXPECT_EQ(S.FindEndStream(30), -1);
}

TEST(PDFTokenizer, EmptyAndBlankInput) {
  InitPDFCharClasses();
  TBytes e;
  TPDFTokenizer L(e);
  EXPECT_FALSE(L.NextToken());
  EXPECT_TRUE(L.Eof);
  EXPECT_FALSE(L.SearchForward(u"x"));
  EXPECT_FALSE(L.SearchBackward(u"x"));
  EXPECT_EQ(Dump(" \r\n\t% just a comment"), "");
}

}  // namespace
