// Character maps of PDF fonts: Encoding dictionaries with Differences, the glyph
// name rules, the ToUnicode reader and writer, and shown strings decoded to text.
#include "pdf/pdfcmap.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"
#include "pdf/pdfwriter.h"
#include "pdf/readers_init.h"
#include "pdfbytes.h"

namespace {

class PDFCMapTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so tables built here are shared by its tests. AfiiMapAtStartUp
  // relies on that: it reads a global map that no test creates.
  static void SetUpTestSuite() {
    InitializeCore();
    InitializeFonts();
    InitializeDocumentReaders();
  }
  static void TearDownTestSuite() { FinalizeDocumentReaders(); }

  // An Encoding dictionary read from its text.
  std::unique_ptr<TPDFCMap> FromEncoding(const std::string& text) {
    TBytes data = B(text);
    TPDFTokenizer L(data);
    // ReadObject starts from the token already read, so one NextToken has to come first.
    L.NextToken();
    std::unique_ptr<TPDFObject> o(TPDFObject::ReadObject(L, &Doc));
    EXPECT_TRUE(o && o->IsExactly<TPDFDictionary>());
    // The parsed dictionary is freed on return while the tests go on using the map, so the map has
    // to hold its own copy of what it took from it.
    return std::make_unique<TPDFCMap>(static_cast<TPDFDictionary*>(o.get()));
  }
  // The reader hands back a raw pointer, and the unique_ptr takes ownership of it.
  static std::unique_ptr<TPDFCMap> Read(const std::string& text) {
    return std::unique_ptr<TPDFCMap>(ReadToUnicodeMapData(B(text)));
  }
  static std::string Written(const THtCMap* m) {
    TBytesStream s;
    THtPDFWriter w(&s);
    WriteToUnicodeCMap(m, w);
    return std::string(s.Bytes().begin(), s.Bytes().end());
  }

  // gtest builds a new fixture for each test, so no test sees objects that another one read into
  // this document.
  TPDFDocument Doc;
};

TEST_F(PDFCMapTest, EncodingDictionaries) {
  auto w = FromEncoding("<</BaseEncoding/WinAnsiEncoding/Differences[39/quotesingle 96/grave]>>");
  // The base encoding sets Kind: 2 for WinAnsi, 3 for MacRoman and 4 when there is only a
  // Differences array.
  EXPECT_EQ(w->Kind, 2);
  EXPECT_EQ(w->CodePage, 1252);
  ASSERT_EQ(w->FMap.size(), 256u);
  EXPECT_EQ(w->FMap[39], 0x27u);
  EXPECT_EQ(w->FMap[96], 0x60u);
  // Tells code page 1252 from Latin-1, where 128 would stay U+0080.
  EXPECT_EQ(w->FMap[128], 0x20ACu);
  EXPECT_EQ(w->FMap[65], 0x41u);
  EXPECT_EQ(w->FMap[0xE9], 0xE9u);
  // Only the two Differences become ranges. Codes that come from the base encoding are found in
  // FMap alone.
  EXPECT_EQ(w->Count(), 2);

  auto m = FromEncoding("<</BaseEncoding/MacRomanEncoding>>");
  EXPECT_EQ(m->Kind, 3);
  EXPECT_EQ(m->FMap[0x80], 0xC4u);  // Ä
  EXPECT_EQ(m->FMap[0xA5], 0x2022u);

  // No base: only the Differences, and the position counts on after each name.
  auto d = FromEncoding("<</Differences[1/A/B/uni0416/afii10017/g33/Ccedilla.sc]>>");
  EXPECT_EQ(d->Kind, 4);
  EXPECT_EQ(d->CodePage, 0);
  const Cardinal want[] = {0, 0x41, 0x42, 0x416, 0x410, 0, 0xC7, 0};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(d->FMap[size_t(c)], want[c]) << c;
  EXPECT_EQ(d->FMap[65], 0u);
  // Six names give five ranges: g33 names no character but still uses up code 5, so Ccedilla.sc
  // lands on code 6 and at index 4 of the list.
  ASSERT_EQ(d->Count(), 5);
  EXPECT_EQ(d->List()[4].CName, u"Ccedilla.sc");
  EXPECT_EQ(d->DecodeText(B("\x01\x03\x06")), u"A\u0416\u00C7");

  // A name past 255 is kept as a range only; names outside 16-bit codes and
  // negative positions name nothing; a number element that is not a number
  // object is read as its text.
  auto big = FromEncoding("<</Differences[300/A -5/B 70000/C 2(x)]>>");
  // 300/A and 2(x) leave a range each, while -5/B and 70000/C leave none, so the string element is
  // at index 1.
  ASSERT_EQ(big->Count(), 2);
  EXPECT_EQ(big->List()[0].CStart, 300);
  EXPECT_EQ(big->List()[1].CStart, 2);
  EXPECT_EQ(big->FMap[2], u'x');

  // Pairs decode whole: a name above FFFF through its surrogates.
  auto pair = FromEncoding("<</Differences[1/u1F600/uni00660069]>>");
  EXPECT_EQ(pair->DecodeText(B("\x01\x02")), u"\U0001F600fi");

  // Letters where the afii number belongs raise an error. A well-formed but unknown number such as
  // afii99999 only gives 0, as GlyphNameRules shows.
  EXPECT_THROW(FromEncoding("<</Differences[1/afiiX]>>"), EConvertError);
}

TEST_F(PDFCMapTest, GlyphNameRules) {
  // U and U2 are UTF-16 units, with 0 for none. U2 holds either the second character of a uni name
  // or a low surrogate: u1F600 less 10000 is F600, whose upper ten bits 3D give D83D and lower ten
  // bits 200 give DE00.
  const struct {
    const char16_t* Name;
    Integer U, U2;
  } cases[] = {
      {u"A", 0x41, 0},          {u"Aacute", 0xC1, 0},      {u"Aacute.sc", 0xC1, 0},
      {u"uni20AC", 0x20AC, 0},  {u"uni20ac", 0, 0},        {u"uniD800", 0, 0},
      {u"uni20AC0041", 0x20AC, 0x41},                      {u"uni20A", 0, 0},
      {u"u2010", 0x2010, 0},    {u"u1F600", 0xD83D, 0xDE00}, {u"u10FFFF", 0xDBFF, 0xDFFF},
      {u"u110000", 0, 0},       {u"uDC00", 0, 0},          {u"u20", 0, 0},
      {u"u1234567", 0, 0},      {u"afii10017", 0x410, 0},  {u"afii61352", 0x2116, 0},
      {u"afii10071", 0x451, 0}, {u"afii75553", 0, 0},      {u"afii99999", 0, 0},
      {u"g33", 0, 0},           {u".notdef", 0, 0},        {u"Xylo", u'X', 0},
      {u"azzz", 0, 0},          {u"zzz.alt", u'z', 0},     {u"", 0, 0},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that both results are written for unknown names too, not left as the
    // caller had them.
    Integer u = -1, u2 = -1;
    PDFGlyphNameToUnicode(c.Name, u, u2);
    EXPECT_EQ(u, c.U) << StringToUTF8(c.Name);
    EXPECT_EQ(u2, c.U2) << StringToUTF8(c.Name);
  }
}

TEST_F(PDFCMapTest, AfiiMapAtStartUp) {
  ASSERT_NE(AfiiCMap, nullptr);
  // 10023 is out of alphabetical order and shifts what follows by one: 10017 is U+0410, but 10049,
  // which is 32 further on, is U+042F and not U+0430.
  EXPECT_EQ(AfiiCMap->Decode(10023), 0x401);
  EXPECT_EQ(AfiiCMap->Decode(10049), 0x42F);
  EXPECT_EQ(AfiiCMap->Decode(10061), 0x40C);
  EXPECT_EQ(AfiiCMap->Decode(10109), 0x45C);
  EXPECT_EQ(AfiiCMap->Decode(10050), 0);
}

// The spacing counts as well, since the writer's output is compared as one string with single
// blanks and no line breaks.
const char* const kPrefix =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) /Ordering "
    "(UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def 1 begincodespacerange <0000> "
    "<FFFF> endcodespacerange ";
const char* const kSuffix = "endcmap CMapName currentdict /CMap defineresource pop end end";

TEST_F(PDFCMapTest, WriterByteForByte) {
  TPDFCMap m;
  // AddRec takes the first code, the last code and the character of the first code. A range of
  // several codes is written under beginbfrange and a single code under beginbfchar.
  m.AddRec(3, 5, 0x41);
  m.AddRec(7, 7, 0x20);
  m.FillMap();
  EXPECT_EQ(Written(&m), std::string(kPrefix) +
                             "1 beginbfrange <0003><0005><0041>endbfrange 1 beginbfchar <0007><0020>endbfchar " +
                             kSuffix);
  TPDFCMap empty;
  // A map without records still writes both sections, each with a count of 0.
  EXPECT_EQ(Written(&empty), std::string(kPrefix) + "0 beginbfrange endbfrange 0 beginbfchar endbfchar " + kSuffix);

  // Read back: the same ranges and the same text for every code.
  TPDFCMap big;
  big.AddRec(0x20, 0x7E, 0x20);
  // The mask leaves F600, a single 16-bit unit, so this record is no surrogate pair.
  big.AddRec(0x100, 0x100, 0x1F600 & 0xFFFF);
  // This range ends on the last 16-bit code, where a 16-bit loop counter would wrap to 0. FFFF
  // decodes to 4E0F.
  big.AddRec(0xFFF0, 0xFFFF, 0x4E00);
  big.FillMap();
  auto back = Read(Written(&big));
  EXPECT_EQ(back->CodeBytes, 2);
  ASSERT_EQ(back->Count(), 3);
  // The counter is wider than Word because a Word could never pass FFFF and end the loop.
  for (Cardinal c = 0; c <= 0xFFFF; ++c) ASSERT_EQ(back->Decode(Word(c)), big.Decode(Word(c))) << c;
}

TEST_F(PDFCMapTest, ToUnicodeReader) {
  // CodeBytes follows the width of the codespace strings: two hex digits are one byte, four are
  // two.
  auto one = Read("1 begincodespacerange <00> <FF> endcodespacerange");
  EXPECT_EQ(one->CodeBytes, 1);
  auto two = Read("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange");
  EXPECT_EQ(two->CodeBytes, 2);

  auto m = Read(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "6 beginbfchar\n<0001> <0041>\n<0002> <00660069>\n<0003> <D83DDE00>\n<0004> <E000E001>\n"
      "<0005> <FFFD>\n<0006> <004200430044>\nendbfchar\n"
      "2 beginbfrange\n<0020> <0022> <0041>\n<0030> <0031> [<0061> <00620063>]\nendbfrange\n"
      "1 beginbfrange <0040> <0041> <D835DC00> endbfrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end");
  EXPECT_EQ(m->CodeBytes, 2);
  // In a range the last unit counts up: 0022 is 0041 plus 2, or C, and 0041 raises the low
  // surrogate DC00 to DC01. An array instead gives each code its own text, which may be longer
  // than one character.
  const struct {
    Word Code;
    const char16_t* Text;
  } want[] = {{1, u"A"},         {2, u"fi"},          {3, u"\U0001F600"}, {4, u"\uE000\uE001"},
              {5, u"\0"},        {6, u"BCD"},          {0x20, u"A"},       {0x22, u"C"},
              {0x30, u"a"},      {0x31, u"bc"},       {0x40, u"\U0001D400"}, {0x41, u"\U0001D401"}};
  for (const auto& w : want) {
    // The codespace is two bytes wide, so each code is passed as two bytes, high byte first.
    const TBytes code{Byte(w.Code >> 8), Byte(w.Code)};
    // Code 5 is expected to give one NUL character. The length of that literal would be counted as
    // 0, so it is set to 1 by hand.
    EXPECT_EQ(m->DecodeText(code), String(w.Text, w.Code == 5 ? 1 : std::char_traits<char16_t>::length(w.Text)))
        << w.Code;
  }
  EXPECT_EQ(m->Find(5), nullptr);  // FFFD adds nothing

  // One-byte destinations, wrong token kinds as 0, codes cut to 16 bits.
  auto odd = Read("beginbfchar <41> <5A> 7 <0042> <010043> <0044> endbfchar beginbfrange <01FFFF> <01FFFF> <0061> endbfrange");
  EXPECT_EQ(odd->Decode(0x41), u'Z');
  // The number 7 stands where a code string belongs and counts as code 0, which then takes the
  // 0042 after it.
  EXPECT_EQ(odd->Decode(0), 0x42);
  EXPECT_EQ(odd->Decode(0x43), 0x44);
  EXPECT_EQ(odd->Decode(0xFFFF), 0x61);
}

TEST_F(PDFCMapTest, ReaderSurvivesCutMaps) {
  const std::string full =
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar <0001> <0041> <0002> <0042> endbfchar "
      "2 beginbfrange <0010> <0012> <0061> <0020> <0021> [<0031> <0032>] endbfrange";
  // Cuts the text at each position, the empty and the full text included, so the end falls inside
  // keywords, hex strings and the array.
  for (size_t n = 0; n <= full.size(); ++n) {
    auto m = Read(full.substr(0, n));
    ASSERT_NE(m, nullptr);
    // Even an empty map keeps 256 entries, so a lookup by a single byte stays in range.
    EXPECT_GE(m->FMap.size(), 256u);
  }
  // A token the lexer refuses ends the map; what came before stays.
  auto bad = Read("beginbfchar <01> <0041> <02> <0042> /a#zz endbfchar");
  EXPECT_EQ(bad->Decode(1), 0x41);
  // A codespace keyword without brackets after it, many times: stays linear.
  std::string many;
  // The text comes to 20000 * 22 + 200000 = 640000 bytes. Searching to its end for a bracket after
  // each keyword would take billions of steps.
  for (int i = 0; i < 20000; ++i) many += "begincodespacerange x ";
  many += std::string(200000, ' ');
  auto m = Read(many);
  EXPECT_EQ(m->CodeBytes, 0);
}

TEST_F(PDFCMapTest, ShownStringsAndTextStrings) {
  TPDFFont f;
  TPDFDocument& d = Doc;
  const TBytes latin{0x41, 0x80, 0xE9};
  // Without a font a literal string keeps its bytes as characters, while a hex string gives no
  // text.
  EXPECT_EQ(d.DecodeStringText(latin, nullptr), String(u"A\u0080\u00E9"));
  EXPECT_EQ(d.DecodeHexText(latin, nullptr), u"");
  EXPECT_EQ(d.DecodeStringText(latin, &f), u"A\u20AC\u00E9");  // no name: WinAnsi
  // DecodeStringText goes by EncodingName and DecodeHexText by EncodingKind, so the two are varied
  // separately.
  f.EncodingName = u"MacRomanEncoding";
  EXPECT_EQ(d.DecodeStringText(latin, &f), u"A\u00C4\u00C8");
  f.EncodingName = u"StandardEncoding";
  EXPECT_EQ(d.DecodeStringText(latin, &f), u"");
  // Kind 1 reads two bytes a character: 41 80 becomes U+4180 and the odd E9 is dropped.
  const struct {
    Byte Kind;
    const char16_t* Text;
  } hex[] = {{0, u""}, {1, u"\u4180"}, {2, u"A\u20AC\u00E9"}, {3, u"A\u00C4\u00C8"}, {4, u""}};
  for (const auto& h : hex) {
    f.EncodingKind = h.Kind;
    EXPECT_EQ(d.DecodeHexText(latin, &f), h.Text) << int(h.Kind);
  }

  auto map = Read("1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfchar <4180> <263A> endbfchar");
  // The map takes precedence over the kind, which the loop left at 4, and over the name; both gave
  // empty text before. The font only borrows the pointer, and the unique_ptr still owns the map.
  f.DecodeMap = map.get();
  EXPECT_EQ(d.DecodeHexText(TBytes{0x41, 0x80}, &f), u"\u263A");
  EXPECT_EQ(d.DecodeStringText(TBytes{0x41, 0x80}, &f), u"\u263A");
  // With one-byte codes 41 has no entry, and an unmapped code gives a NUL character instead of
  // vanishing.
  map->CodeBytes = 1;
  EXPECT_EQ(d.DecodeHexText(TBytes{0x41}, &f), String(1, u'\0'));

  EXPECT_EQ(UTF16BEToString(TBytes{0, 0x48, 0, 0x69, 0x20}), u"Hi");
  // The mark FE FF selects UTF-16. Without it each byte is a character, and the zero byte comes
  // out as a space.
  EXPECT_EQ(d.DecodeTextString(TBytes{0xFE, 0xFF, 0, 0x48, 0, 0x69}, 1, 0), u"Hi");
  EXPECT_EQ(d.DecodeTextString(TBytes{0x48, 0, 0x69}, 1, 0), u"H i");
}

}  // namespace

namespace {

// Strings of objects out of object streams were decrypted with their stream:
// every value read from one carries the mark, nothing else does.
TEST_F(PDFCMapTest, ObjectsOutOfObjectStreamsAreMarked) {
  for (const char* name : {"groff-objstm.pdf", "groff-flat.pdf"}) {
    TPDFDocument d;
    d.LoadFromFile(String(u"tests/fixtures/pdf/") + UTF8ToString(name));
    ASSERT_GT(d.GetPartCount(), 0);
    Integer marked = 0, plain = 0;
    for (Integer i = 0; i < d.Objects.Count(); ++i) {
      auto* o = static_cast<TPDFObject*>(d.Objects.Items(i));
      auto* w = dynamic_cast<TPDFIndirectObject*>(o);
      TPDFObject* v = w ? w->Value : nullptr;
      if (!v) continue;
      const bool fromStream = v->InObjectStream;
      // The indirect object and the value it wraps must carry the same mark.
      EXPECT_EQ(o->InObjectStream, fromStream);
      (fromStream ? marked : plain)++;
      if (auto* dict = dynamic_cast<TPDFDictionary*>(v))
        for (Integer k = 0; k < dict->Count(); ++k)
          if (TPDFObject* e = dict->Items(k)->Value) EXPECT_EQ(e->InObjectStream, fromStream);
    }
    // Holds for the file with object streams too, because a stream object cannot itself be stored
    // in an object stream.
    EXPECT_GT(plain, 0) << name;
    if (std::string(name) == "groff-objstm.pdf")
      EXPECT_GT(marked, 0);
    else
      EXPECT_EQ(marked, 0);
  }
}

}  // namespace
