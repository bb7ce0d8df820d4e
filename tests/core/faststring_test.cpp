/*
 * Tests the chunked text builders, TFastString for UTF-16 units and TFastRawString for bytes. Text
 * goes into chunks of at least the size given to the constructor, and filled chunks stay where
 * they are while more is added. Most tests pick tiny sizes so that searches, trims and reads have
 * to cross chunk boundaries. A builder can be used again after Clear or TakeString.
 */
#include "core/faststring.h"

#include <gtest/gtest.h>

#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {

String Text(const TFastString& b) { return b.AsString(); }

TEST(FastString, ChunksNeverMoveAndJoinOnce) {
  TFastString b(4);
  b.Add(u"abc");
  const Char* first = b.Tail()->Buffer;
  // One unit is still free in the first chunk, but "def" isn't split to use it: the whole piece
  // goes into a new chunk.
  b.Add(u"def");
  EXPECT_EQ(first[0], u'a');  // the first chunk stays where it was
  EXPECT_NE(b.Tail()->Buffer, first);
  EXPECT_EQ(b.Tail()->Used, 3);
  EXPECT_EQ(b.Tail()->Capacity, 4);
  EXPECT_EQ(Text(b), u"abcdef");
  EXPECT_EQ(b.TotalLength(), 6);
  // Positions count from 1, which leaves 0 to mean not found; an empty search text gives 0 as
  // well.
  EXPECT_EQ(b.PosOf(u"cd"), 3);  // across the two chunks
  EXPECT_EQ(b.PosOf(u"ef"), 5);
  EXPECT_EQ(b.PosOf(u"x"), 0);
  EXPECT_EQ(b.PosOf(u""), 0);
  EXPECT_EQ(b.LastChar(), u'f');

  // A piece larger than the least chunk gets a chunk of its own size.
  b.Add(u"0123456789");
  EXPECT_EQ(b.Tail()->Capacity, 10);
  // Add2Char never splits its pair: one free unit is not enough.
  TFastString c(3);
  c.Add(u"ab").Add2Char(u'x', u'y');
  EXPECT_EQ(c.Tail()->Used, 2);
  EXPECT_EQ(c.Tail()->Buffer[0], u'x');
  EXPECT_EQ(Text(c), u"abxy");
}

TEST(FastString, ChainedAppenders) {
  TFastString b(16);
  // The second argument of Add limits the length: "ab" with 1 adds just "a", while 0 and -1 add
  // nothing.
  b.Add(u"x=").AddInt(-42).AddChar(u';').AddSpaces(2).Add(u"ab", 1).Add(u"", 0).Add(u"q", -1).AddDecimal(-0.25, 2);
  EXPECT_EQ(Text(b), u"x=-42;  a-.25");
  TFastString e(8);
  EXPECT_EQ(e.LastChar(), 0);
  EXPECT_EQ(Text(e), u"");
}

TEST(FastString, IntegerText) {
  const struct {
    Integer v;
    const char16_t* text;
  } cases[] = {{0, u"0"}, {7, u"7"}, {-7, u"-7"}, {10, u"10"}, {99, u"99"}, {100, u"100"}, {-1000, u"-1000"},
               {2147483647, u"2147483647"}, {-2147483647 - 1, u"-2147483648"}};
  // The smallest Integer is worth its own case because its magnitude, 2147483648, doesn't fit in
  // an Integer. The two-unit chunks make most of these numbers longer than the least chunk.
  for (const auto& c : cases) {
    TFastString b(2);
    b.AddInt(c.v);
    EXPECT_EQ(Text(b), c.text) << c.v;
    TFastRawString r(2);
    r.AddInt(c.v);
    EXPECT_EQ(UTF8ToString(r.AsString()), c.text) << c.v;
  }
}

TEST(FastString, DecimalText) {
  // Ties go to the even digit: 0.125 at two digits scales to 12.5 and gives .12, while 0.375
  // scales to 37.5 and gives .38. Trailing zeros and a zero before the point are dropped, and a
  // value that rounds to zero loses its minus sign.
  const struct {
    double v;
    int digits;
    const char16_t* text;
  } cases[] = {
      {10.05, 1, u"10"},   {0.05, 1, u"0"},      {-0.25, 2, u"-.25"}, {7, 3, u"7"},
      {3.14159, 2, u"3.14"}, {2.999, 2, u"3"},   {0.05, 2, u".05"},   {-1.5, 1, u"-1.5"},
      {12.5, 0, u"12"},    {13.5, 0, u"14"},     {-0.0, 2, u"0"},     {-0.004, 2, u"0"},
      {0.125, 2, u".12"},  {0.375, 2, u".38"},   {1.0625, 3, u"1.062"}, {100.5, 1, u"100.5"},
      {1e-7, 6, u"0"},     {123456.789, 18, u"123456.789"},
      {-3e9, 2, u"-3000000000"}, {1e20, 2, u"100000000000000000000"},
  };
  for (const auto& c : cases) {
    TFastString b(64);
    b.AddDecimal(c.v, c.digits);
    EXPECT_EQ(Text(b), c.text) << c.v << " " << c.digits;
  }
  TFastString b(64);
  // The digit count matters here, not the size of the value: 123456.789 with 18 digits passes
  // above, yet the much smaller 1.5 throws with 19.
  EXPECT_THROW(b.AddDecimal(1.5, 19), EIntOverflow);
}

TEST(FastString, ToStringFrom) {
  TFastString b(2);
  b.Add(u"ab").Add(u"cd").Add(u"ef");
  // The start counts from 1, and anything lower acts as 1. Start 4 skips the chunk "ab" and the
  // first unit of "cd", giving "def"; a start past the end gives empty text.
  const struct {
    int start;
    const char16_t* text;
  } cases[] = {{-3, u"abcdef"}, {1, u"abcdef"}, {2, u"bcdef"}, {3, u"cdef"}, {4, u"def"}, {6, u"f"}, {7, u""}, {100, u""}};
  for (const auto& c : cases) {
    // Old content shows that the result replaces the string rather than being appended to it.
    String s = u"junk";
    b.ToStringFrom(s, c.start);
    EXPECT_EQ(s, c.text) << c.start;
  }
}

TEST(FastString, DeleteAndTrim) {
  {
    TFastString b(2);
    b.Add(u"ab").Add(u"cd");
    b.DeletefromEnd(1);  // within the tail
    EXPECT_EQ(Text(b), u"abc");
    b.DeletefromEnd(2);  // reaches into the first chunk: rebuilt
    EXPECT_EQ(Text(b), u"a");
    // Asking for more than is left empties the builder without an error.
    b.DeletefromEnd(10);
    EXPECT_EQ(Text(b), u"");
    EXPECT_EQ(b.TotalLength(), 0);
    b.Add(u"z");
    EXPECT_EQ(Text(b), u"z");
  }
  {
    // The last chunk holds only the two spaces: the rebuild removes the tab too.
    TFastString b(2);
    b.Add(u"a\t").Add(u"  ");
    b.TrimTrailingSpaces();
    EXPECT_EQ(Text(b), u"a");
  }
  {
    // Here the whole text sits in one chunk, so unlike the case above the tab survives
    // TrimTrailingSpaces. TrimTrailingBlanks also takes tabs and line ends.
    TFastString b(8);
    b.Add(u"a\t  ");
    b.TrimTrailingSpaces();  // stops at the tab within the tail
    EXPECT_EQ(Text(b), u"a\t");
    b.Add(u"\r\n ");
    b.TrimTrailingBlanks();
    EXPECT_EQ(Text(b), u"a");
    EXPECT_EQ(b.LastChar(), u'a');
  }
  {
    TFastString b(2);
    // The blanks fill the last two chunks, so trimming has to reach back past the tail to "xy".
    b.Add(u"xy").Add(u"  ").Add(u" \n");
    b.TrimTrailingBlanks();
    EXPECT_EQ(Text(b), u"xy");
    TFastString e(2);
    e.TrimTrailingBlanks();
    EXPECT_EQ(Text(e), u"");
  }
}

TEST(FastString, StartsAndEndsWith) {
  TFastString one(16), split(2), empty(4);
  one.Add(u"abcdef");
  split.Add(u"ab").Add(u"cd").Add(u"ef");
  // The same text in one chunk and in three must give the same answers, including matches that
  // cross boundaries.
  for (TFastString* b : {&one, &split}) {
    EXPECT_TRUE(b->StartsWith(u"abc"));
    EXPECT_FALSE(b->StartsWith(u"abd"));
    EXPECT_FALSE(b->StartsWith(u""));
    EXPECT_FALSE(b->StartsWith(u"abcdefg"));
    EXPECT_TRUE(b->EndsWith(u"def"));
    EXPECT_FALSE(b->EndsWith(u"cef"));
    EXPECT_TRUE(b->EndsWith(u""));
    EXPECT_TRUE(b->EndsWith(u"abcdef"));
  }
  // An empty prefix never matches, but an empty suffix matches as long as the builder holds text.
  EXPECT_FALSE(empty.StartsWith(u""));
  EXPECT_FALSE(empty.EndsWith(u""));
}

TEST(FastString, PosOfFindsFirstMatchOverChunks) {
  // Matches inside one chunk, across a boundary, and the earliest of several.
  TFastString b(4);
  // Each piece fills its chunk, so the boundaries fall after units 4 and 8 of "xxabcxabcdzz".
  // "abc" crosses the first at 3 and the second at 7, and the earlier one is reported.
  b.Add(u"xxab").Add(u"cxab").Add(u"cdzz");
  EXPECT_EQ(b.PosOf(u"abc"), 3);
  EXPECT_EQ(b.PosOf(u"abcd"), 7);
  EXPECT_EQ(b.PosOf(u"zz"), 11);
  EXPECT_EQ(b.PosOf(u"bcx"), 4);
  EXPECT_EQ(b.PosOf(u"xxabcxabcdzz"), 0);  // spans three chunks: not found
  TFastRawString r(3);
  r.Add("abc").Add("def");
  EXPECT_EQ(r.PosOf("cde"), 3);
  EXPECT_TRUE(r.StartsWith("abcd"));
}

TEST(FastString, TakeStringEmptiesTheBuilder) {
  TFastString b(3);
  EXPECT_EQ(b.TakeString(), u"");
  b.Add(u"hello").Add(u" world").AddChar(u'!');
  EXPECT_EQ(b.TakeString(), u"hello world!");
  EXPECT_EQ(b.TotalLength(), 0);
  // The tail can still be read after the text is taken, but it has no capacity left.
  EXPECT_EQ(b.Tail()->Capacity, 0);
  // The builder goes on from empty.
  b.Add(u"again");
  EXPECT_EQ(Text(b), u"again");
}

TEST(FastString, SaveToBufferAndClear) {
  TFastString b(3);
  b.Charset = u"utf-8";
  b.Add(u"hello").Add(u" world");
  // The caller provides the room: SavetoBuffer gets only a pointer, so the string is sized from
  // TotalLength first.
  String out(b.TotalLength(), u'?');
  b.SavetoBuffer(out.data());
  EXPECT_EQ(out, u"hello world");
  TBytesStream stream;
  b.SavetoStream(&stream);
  // Eleven units at two bytes each, which leaves no room for a byte order mark.
  EXPECT_EQ(stream.Size(), 22);
  const TBytes bytes = stream.Bytes();
  EXPECT_EQ(UTF16LEToString(bytes.data(), bytes.size()), u"hello world");
  b.Clear();
  EXPECT_EQ(b.TotalLength(), 0);
  EXPECT_EQ(b.Tail()->Capacity, 0);
  // Clear drops the text but keeps the charset.
  EXPECT_EQ(b.Charset, u"utf-8");
  b.AddChar(u'q');
  EXPECT_EQ(Text(b), u"q");
}

TEST(FastRawString, AddUTF8) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"", ""},
      {u"plain ascii", "plain ascii"},
      {u"\u00e9", "\xc3\xa9"},
      {u"\u20ac", "\xe2\x82\xac"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {u"a\U0010FFFFb", "a\xf4\x8f\xbf\xbf" "b"},
      // Stray halves become U+FFFD and the following unit is kept.
      {std::u16string(1, char16_t(0xD83D)), "\xef\xbf\xbd"},
      {std::u16string{char16_t(0xD83D), u'x'}, "\xef\xbf\xbdx"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xef\xbf\xbd\xef\xbf\xbd"},
      {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, "\xef\xbf\xbd\xf0\x9f\x98\x80"},
      {std::u16string{char16_t(0xDC00), u'\u00e9'}, "\xef\xbf\xbd\xc3\xa9"},
  };
  for (const auto& c : cases) {
    // The brackets show that the converted bytes land exactly between their neighbours, with no
    // gap or overlap.
    TFastRawString b(2);
    b.Add("<").AddUTF8(c.in).Add(">");
    EXPECT_EQ(b.AsString(), "<" + c.out + ">") << ToUTF8(c.in);
    // The same as the run-time's conversion.
    EXPECT_EQ(c.out, StringToUTF8(c.in));
  }
  // Stray-surrogate and all-BMP text uses no more than its reserve.
  TFastRawString b(1);
  const String worst(1000, char16_t(0xFFFF));
  b.AddUTF8(worst);
  // Three bytes per unit is the most UTF-8 needs: U+FFFF takes three, and a surrogate pair takes
  // four for its two units.
  EXPECT_EQ(b.TotalLength(), 3000);
}

TEST(FastRawString, BytesLikeText) {
  TFastRawString b(4);
  b.Add("ab").Add2Char('c', 'd').AddChar('e').AddSpaces(2).AddInt(12);
  std::string s;
  b.ToUTF8String(s);
  EXPECT_EQ(s, "abcde  12");
  // The explicit length keeps the zero byte, which would otherwise end the literal. Both bytes are
  // stored unconverted after the nine already there, making 11.
  b.Add(std::string("\x00\xff", 2));
  EXPECT_EQ(b.TotalLength(), 11);
  EXPECT_EQ(b.AsString().substr(9), std::string("\x00\xff", 2));
}

}  // namespace
