/*
 * Checks the low-level helpers for strings, numbers, URLs, rectangles and text files against exact
 * expected results, including the odd ones for malformed or borderline input. The table tests call
 * a helper on one row at a time and mostly print the row's input on failure, so a row can be added
 * without touching the loop. Tests that write files go through a fixture that makes a temporary
 * directory before the test and removes it afterwards. The golden number table and the encoded
 * text samples are opened by relative path, so the program has to run from the source root.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "core/faststring.h"
#include "core/filetext.h"
#include "core/numutils.h"
#include "core/rectutils.h"
#include "core/textutils.h"
#include "core/urlcoding.h"
#include "rtl/codepages.h"
#include "rtl/fileutils.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"

namespace {

// The values count from 0 in this order, and KeywordToEnum finds them by name once the "td" prefix
// is put aside.
VM_ENUM(TTestDisplay, uint8_t, tdNone, tdInline, tdInlineFlex, tdTableRowGroup)

TEST(TextUtils, StartsEndsAndPositions) {
  EXPECT_TRUE(StrStartsWith(u"abc", u"ab"));
  // An empty prefix does not match, while an empty suffix does in the StrEndsWith check below.
  EXPECT_FALSE(StrStartsWith(u"abc", u""));
  EXPECT_FALSE(StrStartsWith(u"abc", u"abcd"));
  EXPECT_FALSE(StrStartsWith(u"abc", u"Ab"));
  EXPECT_TRUE(RawStrStartsWith("%PDF-1.4", "%PDF"));
  EXPECT_FALSE(RawStrStartsWith("%PDF", ""));
  EXPECT_TRUE(StrEndsWith(u"abc", u""));
  EXPECT_TRUE(StrEndsWith(u"abc", u"bc"));
  EXPECT_FALSE(StrEndsWith(u"abc", u"zabc"));
  // Positions are one-based and 0 means not found. The search includes the start position itself
  // and goes on to the right, so starting at 3 in "abcb" finds the b at 4, and starting past the
  // end finds nothing.
  EXPECT_EQ(CharPosFrom(u'b', u"abcb", 1), 2);
  EXPECT_EQ(CharPosFrom(u'b', u"abcb", 3), 4);
  EXPECT_EQ(CharPosFrom(u'b', u"abcb", 5), 0);
  EXPECT_EQ(CharPosFrom(u'b', u"", 1), 0);
  EXPECT_TRUE(StrInArray(u"px", {u"em", u"px"}));
  EXPECT_FALSE(StrInArray(u"PX", {u"em", u"px"}));
  EXPECT_TRUE(IsBlank(u""));
  EXPECT_TRUE(IsBlank(u" \t\r\n"));
  // A no-break space counts as content, unlike the tab, space and line ends above.
  EXPECT_FALSE(IsBlank(u" \u00a0"));
}

TEST(TextUtils, ReplaceAndAppend) {
  // Matches are taken from left to right without overlap, so "aaa" with "aa" replaced gives "xa".
  // Inserted text is not searched again, otherwise "-" to "--" or "&" to "&amp;" would never end.
  // An empty search string leaves the source as it is.
  const struct {
    const char16_t *src, *old, *repl, *out;
  } cases[] = {
      {u"a-b-c", u"-", u"+", u"a+b+c"},     {u"a-b-c", u"-", u"--", u"a--b--c"},
      {u"aaaa", u"aa", u"b", u"bb"},        {u"aaa", u"aa", u"x", u"xa"},
      {u"abc", u"", u"x", u"abc"},          {u"ab", u"abc", u"x", u"ab"},
      {u"x&y&", u"&", u"&amp;", u"x&amp;y&amp;"}, {u"Abc", u"a", u"z", u"Abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.src, c.old, c.repl), c.out) << ToUTF8(c.src);
  String s;
  // The separator goes in only when the string already holds something, so the first call gives
  // "a" and the second ", b".
  AppendSeparated(s, u"a", u", ");
  AppendSeparated(s, u"b", u", ");
  EXPECT_EQ(s, u"a, b");
}

TEST(TextUtils, ExtractToken) {
  const struct {
    const char16_t* s;
    const char16_t* delims;
    // With skip set, leading delimiters are dropped and one delimiter after the token is consumed:
    // "a,;b" leaves ";b". Without it, leading delimiters become part of the token and the one that
    // ends it stays in the rest, as in "  ab" and " cd". With no delimiters at all and skip set,
    // the token is empty and the input stays whole.
    bool skip;
    const char16_t *token, *rest;
  } cases[] = {
      {u"  ab cd", u" ", true, u"ab", u"cd"},
      {u"  ab cd", u" ", false, u"  ab", u" cd"},
      {u"ab", u" ", true, u"ab", u""},
      {u"   ", u" ", true, u"", u""},
      {u"   ", u" ", false, u"   ", u""},
      {u"a,;b", u",;", true, u"a", u";b"},
      {u"", u" ", true, u"", u""},
      {u"ab", u"", true, u"", u"ab"},
  };
  for (const auto& c : cases) {
    // ExtractToken cuts the token off its argument, so each row works on a copy and the remainder
    // is checked as well.
    String s = c.s;
    EXPECT_EQ(ExtractToken(s, c.delims, c.skip), c.token) << ToUTF8(c.s) << c.skip;
    EXPECT_EQ(s, c.rest) << ToUTF8(c.s) << c.skip;
  }
}

TEST(TextUtils, KeywordToEnum) {
  const struct {
    const char16_t* keyword;
    Integer value;
  } cases[] = {{u"inline-flex", tdInlineFlex}, {u"INLINE", tdInline}, {u"table-row-group", tdTableRowGroup},
               {u"none", tdNone}, {u"flex", -1}, {u"", -1}};
  for (const auto& c : cases) {
    // The odd starting value shows that a failed lookup really writes -1 and does not just leave
    // the variable alone.
    Integer v = 99;
    EXPECT_EQ(KeywordToEnum<TTestDisplay>(u"td", c.keyword, v), c.value >= 0) << ToUTF8(c.keyword);
    EXPECT_EQ(v, c.value) << ToUTF8(c.keyword);
  }
}

TEST(NumUtils, ParseFloatQuirks) {
  // A comma works as the decimal point, and leading spaces are skipped but a leading tab is not.
  // Trailing text such as the space in "12 " gives 0, yet a bare "1e" still gives 1. Digits past
  // the seventh decimal are cut, not rounded: 0.12345678 becomes 0.1234567. The results for 1e16
  // and 1e-5 carry single-precision error, 1e16 coming out as 10000000272564224.
  const struct {
    const char16_t* s;
    double v;
  } cases[] = {
      {u"1,5", 1.5},        {u"  -2.5e2", -250},    {u"1e+5", 0},       {u"12 ", 0},
      {u"1e17", 0},         {u"1e16", 10000000272564224.0}, {u".5", 0.5}, {u"", 0},
      {u"1e5", 100000},     {u"1e-5", double(float(1e-5))},  // 9.99999974737875e-6 {u"+7", 7}, {u"x1", 0},
      {u"0.12345678", 0.1234567}, {u"\t1", 0},   {u"-", 0},          {u"1e", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFloat(c.s), c.v) << ToUTF8(c.s);
}

TEST(NumUtils, HexAndRounding) {
  // The lower-case "0x" prefix and a trailing "h" are dropped, but an upper-case X is taken as a
  // digit: 'X' - 'A' + 10 is 33, and 33 * 256 + 255 is 8703. In the same way "g" is 16, and "-"
  // counts as -1, so "-1" is -16 + 1. Nine digits overflow 32 bits, and "100000000" wraps to 0.
  const struct {
    const char16_t* s;
    Integer v;
  } hex[] = {{u"0xff", 255}, {u"ffh", 255}, {u"FF", 255}, {u"0XFF", 8703}, {u"", 0},
             {u"ffffffff", -1}, {u"100000000", 0}, {u"g", 16}, {u"-1", -16 + 1}};
  for (const auto& c : hex) EXPECT_EQ(HexStrToInt(c.s), c.v) << ToUTF8(c.s);
  // Halves move away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3, where rounding to
  // even would give 2 and -2.
  const struct {
    double x;
    Int64 r;
  } away[] = {{0.5, 1}, {1.5, 2}, {2.5, 3}, {-0.5, -1}, {-2.5, -3}, {2.4, 2}, {-2.6, -3}, {0, 0}};
  for (const auto& c : away) EXPECT_EQ(RoundAway(c.x), c.r) << c.x;
  EXPECT_TRUE(IntInRange(5, 5, 6));
  EXPECT_FALSE(IntInRange(7, 5, 6));
  EXPECT_TRUE(FloatInRange(0.5f, 0, 1));
  Integer buf[4] = {};
  // The last argument is a count of elements, so the fourth one has to keep its zero.
  FillInteger(-3, buf, 3);
  EXPECT_EQ(buf[2], -3);
  EXPECT_EQ(buf[3], 0);
}

TEST(NumUtils, FloatToStrDotAndMasks) {
  // Trailing zeros go, so 2.999 rounds to 3.00 and prints as "3", and a zero before the point goes
  // too, unless it is the whole result. Ties land on the even digit in these rows: 10.05 at one
  // decimal gives "10" and 0.05 gives "0".
  const struct {
    double v;
    int d;
    const char16_t* text;
  } cases[] = {{3.14159, 2, u"3.14"}, {2.999, 2, u"3"}, {0.05, 2, u".05"}, {10.05, 1, u"10"},
               {0.05, 1, u"0"},       {-0.25, 2, u"-.25"}, {1e10 + 0.5, 0, u"10000000000"},
               {NAN, 2, u"NAN"},      {-INFINITY, 2, u"-INF"}};
  for (const auto& c : cases) EXPECT_EQ(FloatToStrDot(c.v, c.d), c.text) << c.v;
  // Ten to the 19th is beyond a signed 64-bit integer, and asking for 19 decimals raises an error
  // instead of returning wrong digits.
  EXPECT_THROW(FloatToStrDot(1, 19), EIntOverflow);
  EXPECT_EQ(FormatFloatDot(u"#,##0.00", 1234567.891), u"1 234 567.89");
  // A mask with "0" before the point keeps the leading zero that FloatToStrDot drops.
  EXPECT_EQ(FormatFloatDot(u"0.###", -0.5), u"-0.5");
}

// Ten thousand doubles and their fixed-point text, and texts read back, against
// the committed table made by tools/golden/number_text.py.
TEST(NumUtils, GoldenNumberText) {
  std::ifstream in("tests/fixtures/core/number_text.tsv");
  ASSERT_TRUE(in) << "run from the source root";
  std::string line;
  int formatted = 0, parsed = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // A row has four tab-separated columns: kind, input, number of decimals and expected text. The
    // last one runs to the end of the line.
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
    const std::string kind = line.substr(0, t1), input = line.substr(t1 + 1, t2 - t1 - 1);
    const int decimals = std::atoi(line.substr(t2 + 1, t3 - t2 - 1).c_str());
    const std::string expected = line.substr(t3 + 1);
    if (kind == "F") {
      const double v = std::strtod(input.c_str(), nullptr);
      EXPECT_EQ(ToUTF8(FloatToStrDot(v, decimals)), expected) << input << " " << decimals;
      // The string builder has its own decimal output, which must agree with FloatToStrDot digit
      // for digit.
      TFastString b(64);
      b.AddDecimal(v, decimals);
      EXPECT_EQ(ToUTF8(b.AsString()), expected) << input << " " << decimals;
      ++formatted;
    } else {
      // The expected value is text as well, and strtod turns it into a double that must match
      // exactly, without tolerance.
      const double want = std::strtod(expected.c_str(), nullptr);
      const double got = ParseFloat(UTF8ToString(input));
      EXPECT_EQ(got, want) << "'" << input << "'";
      ++parsed;
    }
    if (HasFailure()) break;  // one bad row says enough
  }
  // Both counters must move, otherwise an empty table or one with a single kind of row would pass
  // unnoticed.
  EXPECT_GT(formatted, 0);
  EXPECT_GT(parsed, 0);
}

TEST(UrlCoding, CombineURL) {
  // A relative reference replaces what follows the last slash of the base, and a base without a
  // slash is kept whole. A reference with a leading slash goes after the host. Without a scheme
  // the first segment takes the host's place, so "dir/sub/page.html" gives "dir/c.png". Dot
  // segments such as "../x" are not resolved.
  const struct {
    const char16_t *base, *ref, *out;
  } cases[] = {
      {u"a/b.html", u"c.png", u"a/c.png"},
      {u"index.html", u"c.png", u"index.htmlc.png"},
      {u"http://h/a/b.html", u"/c.png", u"http://h/c.png"},
      {u"https://h.org/a/b.html", u"/c.png", u"https://h.org/c.png"},
      {u"http://h", u"/c.png", u"http://h/c.png"},
      {u"dir/sub/page.html", u"/c.png", u"dir/c.png"},
      {u"anything", u"//cdn/x.js", u"http://cdn/x.js"},
      {u"anything", u"//https.example/x.js", u"https.example/x.js"},
      {u"http://h/a/", u"../x", u"http://h/a/../x"},
  };
  for (const auto& c : cases) EXPECT_EQ(CombineURL(c.base, c.ref), c.out) << ToUTF8(c.base) << " " << ToUTF8(c.ref);
}

TEST(UrlCoding, EncodeDecode) {
  // Characters are escaped as their UTF-8 bytes in lower-case hex, so U+00E9 becomes %c3%a9 and
  // the surrogate pair of the emoji becomes four escapes. A space turns into a plus sign, and each
  // row must also decode back to its text.
  const struct {
    std::u16string text;
    const char16_t* encoded;
  } cases[] = {
      {u"a b/\u00e9", u"a+b%2f%c3%a9"},
      {u"-_.!*~\\()", u"-_.!*~\\()"},
      {u"\U0001F600", u"%f0%9f%98%80"},
      {u"100%&x=1", u"100%25%26x%3d1"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(URLEncode(c.text), c.encoded);
    EXPECT_EQ(URLDecode(c.encoded), c.text);
  }
  // Hex digits decode in either case, and the first of the two last percent signs starts no
  // escape, so a single one is left.
  EXPECT_EQ(URLDecode(u"%41%4a%4B%%"), u"AJK%");
  // Malformed escapes stay as they are and nothing is read past the end.
  EXPECT_EQ(URLDecode(u"%"), u"%");
  EXPECT_EQ(URLDecode(u"%4"), u"%4");
  EXPECT_EQ(URLDecode(u"%zz1"), u"%zz1");
}

TEST(UrlCoding, Base64AndBytes) {
  // The text is encoded as UTF-8 first: three characters make five bytes, hence eight characters
  // of Base64 with one pad.
  EXPECT_EQ(StrToBase64(u"\u00e9t\u00e9"), u"w6l0w6k=");
  EXPECT_EQ(Base64ToBytes(u"w6l0w6k="), (TBytes{0xC3, 0xA9, 0x74, 0xC3, 0xA9}));
  const TBytes big(100, 0xAB);
  const String b64 = BytesToBase64(big);
  // A hundred bytes make 136 characters, broken after the 76th by a CR LF that the decoder has to
  // skip.
  EXPECT_EQ(b64.substr(76, 2), u"\r\n");
  EXPECT_EQ(Base64ToBytes(b64), big);
  const TBytes data = {0x41, 0xE9, 0x00, 0xFF};
  // Each byte becomes the character of the same code, zero included. The expected strings are
  // built from lists because a literal would end at the zero.
  EXPECT_EQ(BytesToStr(data), (String{u'A', u'\u00e9', 0, u'\u00ff'}));
  EXPECT_EQ(BytesToStr(data, 1, 2), (String{u'\u00e9', 0}));
  EXPECT_EQ(BytesToStr(data, 3, 5), u"\u00ff");  // cut at the end
  EXPECT_EQ(BytesToStr(data, 9, -1), u"");
  // Only the low byte of a character is kept, so U+0141 becomes 0x41, the same as "A".
  EXPECT_EQ(StrToBytes(u"A\u0141"), (TBytes{0x41, 0x41}));
}

TEST(RectUtils, EdgesAndRounding) {
  // Right and bottom edges lie outside the rectangle, so two that merely share an edge do not
  // intersect.
  EXPECT_FALSE(RectIntersects({0, 0, 10, 10}, {10, 0, 20, 10}));
  EXPECT_TRUE(RectIntersects({0, 0, 10, 10}, {9, 9, 20, 20}));
  EXPECT_FALSE(RectFIntersects({0, 0, 1.5f, 1}, {1.5f, 0, 2, 1}));
  // The overlap runs from 1 to 1.5 and would vanish if the float edge were cut to an integer
  // first.
  EXPECT_TRUE(RectFIntersectsRect({0, 0, 1.5f, 1}, {1, 0, 2, 1}));
  EXPECT_EQ(IntersectRects({0, 0, 10, 10}, {5, -5, 20, 8}), (TRect{5, 0, 10, 8}));
  EXPECT_FALSE(PtInRectF({0, 0, 10, 10}, {10, 5}));
  EXPECT_TRUE(PtInRectF({0, 0, 10, 10}, {0, 0}));
  EXPECT_TRUE(PointFInRectF({0, 0, 10, 10}, {9.99f, 0}));
  // Halves go to the even neighbour here, 2.5 to 2 and 1.5 to 2, unlike RoundAway.
  EXPECT_EQ(RectFToRect({0.5f, 1.5f, 2.5f, -0.5f}), (TRect{0, 2, 2, 0}));
  EXPECT_EQ(RectToRectF({1, 2, 3, 4}), (TRectF{1, 2, 3, 4}));
  EXPECT_TRUE(RectsEqual({1, 2, 3, 4}, {1, 2, 3, 4}));
}

class FileText : public ::testing::Test {
 protected:
  String Dir;
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's directories.
    // The trailing slash matters because file names are simply appended.
    Dir = GetTempDirectory() + u"core_filetext_" + IntToStr(getpid()) + u"/";
    ForceDirectories(Dir);
  }
  void TearDown() override { std::system(("rm -rf '" + ToUTF8(Dir) + "'").c_str()); }
  // Takes a view with a length, so contents with zero bytes are written whole, and returns the
  // full path for reading back.
  String Write(const char* name, std::string_view bytes) {
    const String f = Dir + UTF8ToString(name);
    WriteFileRaw(f, bytes);
    return f;
  }
};

TEST_F(FileText, DetectsTheEncoding) {
  const struct {
    // Rows with zero bytes give their length explicitly, since a bare literal would stop at the
    // first zero.
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {std::string("\xFE\xFF\x00\x41", 4), u"A"},
      {std::string("\xFF\xFE\x41\x00\x42", 5), u"A"},  // odd last byte dropped
      {std::string("\x41\x00\x42\x00", 4), u"AB"},
      {"\xEF\xBB\xBF" "A", u"A"},
      {"\xEF\xBB", u""},
      {"A", u""},
      {"", u""},
      {"caf\xE9", u"caf\u00e9"},                  // ANSI
      {"\x80 5", u"\u20ac 5"},                    // ANSI, not UTF-8
      {"caf\xC3\xA9", u"caf\u00e9"},              // unmarked UTF-8
      {"\xC3\xA9\xE9", u"\u00c3\u00a9\u00e9"},    // not well-formed UTF-8: ANSI
      {"\xED\xA0\x80xx", u"\u00ed\u00a0\u20acxx"},  // an encoded surrogate is not UTF-8
  };
  int k = 0;
  for (const auto& c : cases) {
    const String f = Write(("t" + std::to_string(k++)).c_str(), c.bytes);
    // The counter has already moved on, so a failure printed as 1 belongs to file t0.
    EXPECT_EQ(ReadFileText(f), c.text) << k;
    // The raw read keeps byte order marks and odd trailing bytes that the text read drops.
    EXPECT_EQ(ReadFileRaw(f), c.bytes);
  }
}

// One text encoded by iconv five ways (tools/golden/text_encodings.sh).
TEST_F(FileText, ReadsTextEncodedElsewhere) {
  // The reference is read raw and decoded as UTF-8 outright, so it does not depend on the
  // detection being tested.
  const String source = UTF8ToString(ReadFileRaw(u"tests/fixtures/core/text/source.utf8"));
  ASSERT_FALSE(source.empty()) << "run from the source root";
  for (const char* name : {"utf16le_bom", "utf16le_nobom", "utf16be_bom", "utf8_bom", "utf8_nobom", "cp1252"})
    EXPECT_EQ(ReadFileText(u"tests/fixtures/core/text/" + UTF8ToString(name) + u".txt"), source) << name;
}

// A large file is decoded in pieces: characters and broken sequences that cross a
// piece's end read as they do in the whole.
TEST_F(FileText, LargeFilesReadAsAWhole) {
  std::string valid;
  // One round adds characters of 1, 2, 3 and 4 bytes, 10 in all, which makes 200000 bytes.
  for (int i = 0; i < 20000; ++i) valid += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  std::string broken = valid;
  // The bytes go in two before offset 65536, so the inserted E2 82 80 straddles it. Offset 65534
  // is also inside a euro sign, after its E2, which leaves broken sequences on both sides.
  broken.insert(65534, "\xE2\x82\x80\x80\x80\x80\xC3");
  const auto* v = reinterpret_cast<const uint8_t*>(valid.data());
  const auto* b = reinterpret_cast<const uint8_t*>(broken.data());
  // Marked data stays UTF-8 even with broken sequences, while the same bytes without the mark are
  // read as ANSI throughout.
  const struct {
    std::string bytes;
    String text;
  } cases[] = {
      {valid, UTF8ToString(v, valid.size())},
      {"\xEF\xBB\xBF" + broken, UTF8ToString(b, broken.size())},
      {broken, AnsiToString(b, broken.size())},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFileText(Write("big", c.bytes)), c.text);
}

TEST_F(FileText, WritesAndReadsBack) {
  const String text = u"Gr\u00fc\u00dfe \U0001F600 \u20ac";
  const String f = Dir + u"u16.txt";
  WriteFileUTF16(f, text);
  const RawByteString raw = ReadFileRaw(f);
  // The mark FF FE comes first, then "G" as 47 00, low byte first. G is no hex digit, so it ends
  // the escape before it.
  EXPECT_EQ(raw.substr(0, 4), std::string("\xFF\xFEG\x00", 4));
  EXPECT_EQ(ReadFileText(f), text);
  WriteFileBytes(f, "\xEF\xBB\xBF" + StringToUTF8(text));
  EXPECT_EQ(ReadFileText(f), text);
  WriteFileRaw(f, "short");  // truncates
  EXPECT_EQ(ReadFileRaw(f), "short");
  EXPECT_THROW(ReadFileRaw(Dir + u"missing"), EFOpenError);
  // Missing parent directories are not created on the way.
  EXPECT_THROW(WriteFileRaw(Dir + u"no/such/dir/x", "x"), EFCreateError);
}

}  // namespace
