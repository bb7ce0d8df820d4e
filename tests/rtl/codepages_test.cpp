/*
 * Tests conversion between UTF-16 strings and the bytes of code pages, and the TEncoding objects
 * built on it. Golden tables check whole pages; hand-written cases cover the ANSI page, samples of
 * several pages, bad input, unknown pages and byte order marks. Two replacement rules recur: a
 * character the page lacks is written as "?", and bytes it can't read become U+FFFD.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "rtl/codepages.h"

namespace {

// Takes numbers so that a zero byte can be part of the result; a plain literal would end there.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += char(v);
  return s;
}

std::string FromHex(const std::string& hex) {
  std::string s;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) s += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return s;
}

// Reads hexadecimal UTF-16 units up to a bar or the end of the line. The bar is consumed, so the
// caller can read the bytes that follow it from the same stream.
String Units(std::istringstream& in) {
  String s;
  std::string w;
  while (in >> w && w != "|") s += char16_t(std::stoi(w, nullptr, 16));
  return s;
}

// Every byte of every single-byte code page, and sample texts of the multi-byte
// ones, against tables from the Windows mappings (tools/golden/codepages.py).
TEST(CodePages, MatchTheGoldenTables) {
  std::ifstream f("tests/fixtures/rtl/codepages.txt");
  ASSERT_TRUE(f) << "run from the source root";
  std::string line;
  int pages = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string kind;
    Cardinal cp;
    in >> kind >> cp;
    ASSERT_TRUE(IsCodePageSupported(cp)) << cp;
    if (kind == "sb") {
      ++pages;
      // A line of kind "sb" lists the character for each byte from 0 to 255 in order.
      const String expected = Units(in);
      ASSERT_EQ(expected.size(), 256u) << cp;
      std::string all;
      for (int b = 0; b < 256; ++b) all += char(b);
      const String got = CodePageToString(all, cp);
      // Compared as integers, so a failure prints numbers instead of unprintable characters.
      for (int b = 0; b < 256; ++b) EXPECT_EQ(int(got[b]), int(expected[b])) << cp << " byte " << b;
      // Every defined character comes back as its byte (the lowest one where two
      // bytes share a character, as the Mac Arabic punctuation does).
      const RawByteString back = StringToCodePage(got, cp);
      ASSERT_EQ(back.size(), 256u);
      for (int b = 0; b < 256; ++b) {
        // U+FFFD marks a byte the page doesn't define, and such a byte can't come back.
        if (expected[b] != 0xFFFD) {
          // Searches the table up to this byte for the first place with the same character, which
          // is the byte expected back. If bytes 0x2C and 0xAC shared a character, both would have
          // to return as 0x2C.
          EXPECT_EQ(uint8_t(back[b]), String(expected.data(), b + 1).find(expected[b])) << cp << " byte " << b;
        }
      }
      EXPECT_EQ(TEncoding::GetEncoding(cp)->IsSingleByte(), true) << cp;
    } else {
      const String text = Units(in);
      std::string hex;
      in >> hex;
      const std::string bytes = FromHex(hex);
      EXPECT_EQ(StringToCodePage(text, cp), bytes) << cp;
      // The bytes read back as the text, with "?" where the page lacks a character.
      const String back = CodePageToString(bytes, cp);
      // Compares bytes instead of texts: where the page lacks a character, the text read back
      // already differs from the original, but encoding it again must give the same bytes.
      EXPECT_EQ(StringToCodePage(back, cp), bytes) << cp;
      EXPECT_FALSE(TEncoding::GetEncoding(cp)->IsSingleByte()) << cp;
    }
  }
  // Guards against a file without single-byte tables, for which the loop would pass without
  // checking them.
  EXPECT_GE(pages, 1);
}

// Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined; here they map to the control
// characters of the same number, so the 256 bytes survive the round trip. The reverse doesn't hold
// for U+0080: byte 0x80 is the euro sign, so that character becomes "?".
TEST(CodePages, AnsiIsWindows1252AndLossless) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  const String text = AnsiToString(all);
  EXPECT_EQ(StringToAnsi(text), all);
  EXPECT_EQ(CodePageToString(all, CP_ACP), text);
  struct Case {
    const char16_t* text;
    std::string bytes;
  } cases[] = {
      {u"\u20ac\u0081\u201a\u008d\u008f\u0090\u009d\u0178", Bytes({0x80, 0x81, 0x82, 0x8D, 0x8F, 0x90, 0x9D, 0x9F})},
      {u"caf\u00e9 \u00ff", "caf\xE9 \xFF"},
      // Characters the page lacks become "?", a surrogate pair one "?".
      {u"\u0410\u0080x\U0001F600y", "??x?y"},
      {u"\xD800z", "?z"},
  };
  for (const Case& c : cases) EXPECT_EQ(StringToAnsi(c.text), c.bytes) << ToUTF8(c.text);
  // The byte-for-byte form: the same bytes, or false where a "?" stands in.
  std::string out(text.size(), 'x');
  // Writes one byte per UTF-16 unit into a buffer the caller supplies, which must be at least as
  // long as the text.
  EXPECT_TRUE(StringToAnsiBytes(text, out.data()));
  EXPECT_EQ(out, all);
  for (const Case& c : cases) {
    const StringView t = c.text;
    std::string b(t.size(), 'x');
    // A "?" in the expected bytes can be taken as a replacement here because none of the sample
    // texts contains one.
    EXPECT_EQ(StringToAnsiBytes(t, b.data()), c.bytes.find('?') == std::string::npos) << ToUTF8(c.text);
  }
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(StringToCodePage(u"\u0410\u0080", 1252), "??");
}

TEST(CodePages, NamedPagesSamplesAndBadInput) {
  // Some byte literals are split in two, because a hexadecimal escape would otherwise take in a
  // following letter such as d or b.
  struct Case {
    Cardinal cp;
    const char16_t* text;
    std::string bytes;
  } cases[] = {
      {1251, u"\u041f\u0440\u0438\u0432\u0435\u0442", "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {20866, u"\u041f\u0440\u0438", "\xF0\xD2\xC9"},
      {28592, u"\u0141\u00f3d\u017a", "\xA3\xF3" "d\xBC"},
      {10000, u"\u00c4\u2206\uf8ff", "\x80\xC6\xF0"},
      {437, u"\u00c7\u2591", "\x80\xB0"},
      {936, u"\u4e2d\u6587", "\xD6\xD0\xCE\xC4"},
      {950, u"\u4e2d\u6587", "\xA4\xA4\xA4\xE5"},
      {932, u"\u3042\uff71", "\x82\xA0\xB1"},
      {949, u"\ud55c", "\xC7\xD1"},
      {65001, u"\u00e9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"},
      {1200, u"A\u20ac", Bytes({0x41, 0, 0xAC, 0x20})},
      {1201, u"A\u20ac", Bytes({0, 0x41, 0x20, 0xAC})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringToCodePage(c.text, c.cp), c.bytes) << c.cp;
    EXPECT_EQ(CodePageToString(c.bytes, c.cp), c.text) << c.cp;
    TEncoding* e = TEncoding::GetEncoding(c.cp);
    EXPECT_EQ(e->CodePage(), c.cp);
    EXPECT_EQ(e, TEncoding::GetEncoding(c.cp));  // one instance per page
    EXPECT_EQ(e->GetString(e->GetBytes(c.text)), c.text);
  }
  // Bytes a page does not define, and sequences cut short, become U+FFFD; the rest is kept.
  struct Bad {
    Cardinal cp;
    std::string bytes;
    const char16_t* text;
  } bad[] = {
      {1253, "a\xAA" "b", u"a\uFFFDb"},
      {936, "a\xD6", u"a\uFFFD"},
      {936, "\xFF" "a\xD6\xD0", u"\uFFFDa\u4e2d"},
      {932, "\x82\xA0\x82", u"\u3042\uFFFD"},
      {1200, std::string("A\0B", 3), u"A"},  // an odd last byte is dropped
  };
  for (const Bad& b : bad) EXPECT_EQ(CodePageToString(b.bytes, b.cp), b.text) << b.cp;
  EXPECT_EQ(StringToCodePage(u"a\xD800", 936), "a?");
  // An unpaired low surrogate gives one "?", the pair after it another, and the last character its
  // two bytes, so the damage doesn't spread.
  EXPECT_EQ(StringToCodePage(u"\xDC00\U0001F600\u4e2d", 950), "??\xA4\xA4");
}

TEST(CodePages, UnknownPagesRaise) {
  for (Cardinal cp : {1u, 1249u, 28602u, 99999u}) {
    // Asking whether a page is supported just answers false; the calls that need the page raise.
    EXPECT_FALSE(IsCodePageSupported(cp));
    try {
      TEncoding::GetEncoding(cp);
      ADD_FAILURE() << cp;
    } catch (const EEncodingError& e) {
      EXPECT_EQ(e.Message(), u"Invalid code page (" + IntToStr(cp) + u")");
    }
    EXPECT_THROW(CodePageToString("a", cp), EEncodingError);
    EXPECT_THROW(StringToCodePage(u"a", cp), EEncodingError);
  }
}

TEST(TEncoding, StandardEncodingsAndPreambles) {
  struct Case {
    TEncoding* e;
    Cardinal cp;
    TBytes preamble;
  } cases[] = {
      {TEncoding::Default(), 1252, {}},
      {TEncoding::ANSI(), 1252, {}},
      {TEncoding::UTF8(), 65001, {0xEF, 0xBB, 0xBF}},
      {TEncoding::Unicode(), 1200, {0xFF, 0xFE}},
      {TEncoding::BigEndianUnicode(), 1201, {0xFE, 0xFF}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.e->CodePage(), c.cp);
    EXPECT_EQ(c.e->GetPreamble(), c.preamble) << c.cp;
    EXPECT_TRUE(TEncoding::IsStandardEncoding(c.e));
    // Looking up a standard page returns the same object as the named function. Default and ANSI
    // share page 1252 and so must be one object.
    EXPECT_EQ(TEncoding::GetEncoding(c.cp), c.e);
  }
  // An encoding fetched by number for another page isn't a standard one.
  EXPECT_FALSE(TEncoding::IsStandardEncoding(TEncoding::GetEncoding(1251)));
  const TBytes b = {'x', 'a', 'b', 'c', 'y'};
  EXPECT_EQ(TEncoding::UTF8()->GetString(b, 1, 3), u"abc");
  // A start just past the last byte is allowed with a count of 0; one further is out of range, and
  // so are 3 bytes from index 3 of 5 and a negative count.
  EXPECT_EQ(TEncoding::UTF8()->GetString(b, 5, 0), u"");
  EXPECT_THROW(TEncoding::UTF8()->GetString(b, 6, 0), EEncodingError);
  EXPECT_THROW(TEncoding::UTF8()->GetString(b, 3, 3), EEncodingError);
  EXPECT_THROW(TEncoding::UTF8()->GetString(b, 0, -1), EEncodingError);
}

// With no encoding given, the mark at the start of the buffer decides, and without a mark the
// fallback does. The result is the length of the mark, which the reader has to skip.
TEST(TEncoding, BufferEncodingFromTheMark) {
  TEncoding* cp1251 = TEncoding::GetEncoding(1251);
  struct Case {
    TBytes buffer;
    TEncoding* given;
    TEncoding* expected;
    Integer markLength;
  } cases[] = {
      {{0xEF, 0xBB, 0xBF, 'a'}, nullptr, TEncoding::UTF8(), 3},
      {{0xFF, 0xFE, 'a', 0}, nullptr, TEncoding::Unicode(), 2},
      {{0xFE, 0xFF, 0, 'a'}, nullptr, TEncoding::BigEndianUnicode(), 2},
      {{'a', 'b'}, nullptr, cp1251, 0},  // no mark: the default given
      {{0xEF, 0xBB}, nullptr, cp1251, 0},  // a cut-off mark is no mark
      {{}, nullptr, cp1251, 0},
      // An encoding given is kept; its own mark is measured.
      {{0xEF, 0xBB, 0xBF, 'a'}, TEncoding::Unicode(), TEncoding::Unicode(), 0},
      {{0xFF, 0xFE, 'a', 0}, TEncoding::Unicode(), TEncoding::Unicode(), 2},
      {{0xEF, 0xBB, 0xBF}, TEncoding::ANSI(), TEncoding::ANSI(), 0},
  };
  for (const Case& c : cases) {
    // The call replaces a null encoding through this variable, so each case works on a copy.
    TEncoding* e = c.given;
    EXPECT_EQ(TEncoding::GetBufferEncoding(c.buffer, e, cp1251), c.markLength);
    EXPECT_EQ(e, c.expected);
  }
  // Without a third argument the fallback is the default encoding.
  TEncoding* e = nullptr;
  EXPECT_EQ(TEncoding::GetBufferEncoding(TBytes{'a'}, e), 0);
  EXPECT_EQ(e, TEncoding::Default());
}

}  // namespace
