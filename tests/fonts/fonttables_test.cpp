/*
 * Checks the lookup tables of the font engine against reference lists and hand-picked cases: glyph
 * names to Unicode, single-byte encodings, scripts, joining types, and the constant name and tag
 * tables. Start-up builds the glyph name list, the encoding maps and the joining types as
 * process-wide globals, so the fixture runs InitializeFonts once and its tests only read them. The
 * constant-table and hex-parsing tests run without that start-up. The last test tears the globals
 * down and builds them again, so it has to end in the started state for whatever runs after it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "draw/cmap.h"
#include "fonts/fonts_init.h"
#include "fonts/fonttables.h"
#include "fonts/glyphnames.h"
#include "rtl/sysutils.h"

namespace {

// Reference tables written by tools/golden/fonttables.py.
std::vector<std::string> GoldenLines(const char* name) {
  // The path is relative, so the tests have to run from the directory that holds tests/. A missing
  // file fails the expectation and gives an empty list instead of stopping the caller.
  std::ifstream f(std::string("tests/fixtures/fonttables/") + name);
  EXPECT_TRUE(f.good()) << name;
  std::vector<std::string> lines;
  // Order is kept because MatchTheReferenceLists compares by position. Dropping empty lines means
  // an empty name in a reference list would show up as a wrong count.
  for (std::string line; std::getline(f, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

class FontTables : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each one, so a test that changed a
  // global would affect those after it.
  static void SetUpTestSuite() { InitializeFonts(); }
};

TEST_F(FontTables, EveryAdobeGlyphListNameGivesItsFirstValue) {
  const auto lines = GoldenLines("agl.txt");
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    const size_t semi = line.find(';');
    const String name = UTF8ToString(line.substr(0, semi));
    // stoul stops at the first character that is no hex digit, so a line with two values, such as
    // "05D3 05B2", yields 0x5D3, the one value GetUnicode is expected to give.
    const Word expected = static_cast<Word>(std::stoul(line.substr(semi + 1), nullptr, 16));
    ASSERT_EQ(AdobeGlyphList->GetUnicode(name), expected) << line;
  }
}

TEST_F(FontTables, GlyphNameLookups) {
  struct Case {
    const char16_t* name;
    Word code, code2;  // GetUnicodePair; GetUnicode answers code
  } cases[] = {
      {u"A", 0x41, 0},
      {u"A.sc", 0x41, 0},          // the part before the dot
      {u"A.sc.alt", 0x41, 0},      // cut at the first dot
      {u".sc", 0, 0},              // a leading dot has no base name
      {u".notdef", 0, 0},
      {u"", 0, 0},
      {u"Asmall", 0xF761, 0},
      {u"fi", 0xFB01, 0},
      {u"f_i", 0x66, 0x69},        // ligature names added at start-up
      {u"f_f", 0x66, 0x66},
      {u"f_l", 0x66, 0x6C},
      {u"T_h", 0x54, 0x68},
      {u"f_i.alt", 0x66, 0x69},
      {u"uni0400", 0x400, 0},      // Cyrillic names added at start-up
      {u"uni0410", 0x410, 0},
      {u"uni0491", 0x491, 0},
      {u"uni0492", 0, 0},
      {u"uni0500", 0, 0},
      {u"uni20B4", 0x20B4, 0},
      {u"uni20BD", 0x20BD, 0},
      {u"uni2116", 0x2116, 0},
      {u"uni00A0", 0xA0, 0},
      {u"uni00AD", 0xAD, 0},
      {u"uni00B5", 0xB5, 0},
      {u"Char20", 0x20, 0},
      {u"Char41", 0x41, 0},
      {u"CharFF", 0xFF, 0},
      {u"Char1F", 0, 0},
      {u"char41", 0, 0},           // names are case-sensitive
      {u"dalethatafpatah", 0x5D3, 0},  // a line with two values gives the first
      {u"dalethatafsegolhebrew", 0x5D3, 0},
      {u"dalethebrew", 0x5D3, 0},  // the line after a two-value line reads normally
      {u"zukatakana", 0x30BA, 0},  // the last line, without a line end
      {u"nosuchglyph", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUTF8(c.name));
    // Both start at 1 so that a lookup which leaves an output untouched fails: a miss has to write
    // 0 to both, and a single-value name has to write 0 to the second.
    Word code = 1, code2 = 1;
    AdobeGlyphList->GetUnicodePair(c.name, code, code2);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(code2, c.code2);
    EXPECT_EQ(AdobeGlyphList->GetUnicode(c.name), c.code);
  }
}

// The second Add passes no second code, so the 2 from the first must not survive, and the entry is
// replaced in place, leaving a count of 1.
TEST_F(FontTables, AddingANameAgainReplacesIt) {
  TAdobeGlyphList list(16);
  list.Add(u"x", 1, 2);
  list.Add(u"x", 3);
  Word code = 0, code2 = 0;
  list.GetUnicodePair(u"x", code, code2);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(code2, 0);
  EXPECT_EQ(list.Count, 1);
}

TEST_F(FontTables, SingleByteEncodings) {
  struct Case {
    const char* what;
    // Address of the global pointer, so the null check in the loop looks at the global itself
    // before anything is decoded through it.
    THtCMap* const* map;
    Byte code;
    // A code without a mapping decodes to one NUL character, not to an empty string. A value
    // beyond the BMP takes two UTF-16 units, so one input byte can give a String of length 2.
    String text;
  } cases[] = {
      {"PDFDoc bullet", &PDFDocEncodingCMap, 0x80, u"\u2022"},
      {"PDFDoc euro", &PDFDocEncodingCMap, 0xA0, u"\u20AC"},
      {"PDFDoc breve", &PDFDocEncodingCMap, 0x18, u"\u02D8"},
      {"PDFDoc fi", &PDFDocEncodingCMap, 0x93, u"\uFB01"},
      {"PDFDoc Latin-1", &PDFDocEncodingCMap, 0xE9, u"\u00E9"},
      {"PDFDoc ASCII", &PDFDocEncodingCMap, 0x41, u"A"},
      {"PDFDoc line feed", &PDFDocEncodingCMap, 0x0A, u"\n"},
      {"PDFDoc undefined", &PDFDocEncodingCMap, 0xAD, String(1, Char(0))},
      {"PDFDoc undefined delete", &PDFDocEncodingCMap, 0x7F, String(1, Char(0))},
      {"Dingbats space", &DingbatsCMap, 0x20, u" "},
      {"Dingbats scissors", &DingbatsCMap, 0x21, u"\u2701"},
      {"Dingbats telephone", &DingbatsCMap, 0x25, u"\u260E"},
      {"Dingbats star", &DingbatsCMap, 0x48, u"\u2605"},
      {"Dingbats ornament", &DingbatsCMap, 0x80, u"\u2768"},
      {"Dingbats club", &DingbatsCMap, 0xA8, u"\u2663"},
      {"Dingbats circled one", &DingbatsCMap, 0xAC, u"\u2460"},
      {"Dingbats arrow", &DingbatsCMap, 0xD5, u"\u2192"},
      {"Dingbats last", &DingbatsCMap, 0xFE, u"\u27BE"},
      {"Dingbats no glyph", &DingbatsCMap, 0xF0, String(1, Char(0))},
      {"Wingdings space", &WingdingsCMap, 32, u" "},
      {"Wingdings check", &WingdingsCMap, 252, u"\u2714"},
      {"Wingdings beyond the BMP", &WingdingsCMap, 33, u"\U0001F589"},
      {"Wingdings last", &WingdingsCMap, 254, u"\U0001F5F9"},
      {"ISO first", &ISOEncodingCMap, 0, u" "},
      {"ISO after ASCII", &ISOEncodingCMap, 95, u"\u00A1"},
      {"ISO last", &ISOEncodingCMap, 228, u"\uFB02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(*c.map, nullptr);
    EXPECT_EQ((*c.map)->DecodeANSIBytes({c.code}), c.text);
  }
}

// The counts pin the table sizes: 229 ISO records fit the codes 0 to 228, the last of which
// SingleByteEncodings decodes to the fl ligature.
TEST_F(FontTables, EncodingsAreOneCodeRanges) {
  struct Case {
    THtCMap* const* map;
    Integer count;
  } cases[] = {{&DingbatsCMap, 202}, {&PDFDocEncodingCMap, 256}, {&ISOEncodingCMap, 229}, {&WingdingsCMap, 222}};
  for (const Case& c : cases) {
    EXPECT_EQ((*c.map)->Count(), c.count);
    // One code per record is what lets IsoEncodingCarriesGlyphNames use a code as an index into
    // List().
    for (const THtCMapRec& r : (*c.map)->List()) EXPECT_EQ(r.CStart, r.CEnd);
  }
}

TEST_F(FontTables, IsoEncodingCarriesGlyphNames) {
  struct Case {
    Word code;
    Word value;
    const char16_t* name;
  } cases[] = {
      {0, 0x20, u"space"}, {1, 0x21, u"exclam"}, {94, 0x7E, u"asciitilde"}, {95, 0xA1, u"exclamdown"},
      {114, 0xB5, u"uni00B5"}, {188, 0xFF, u"ydieresis"}, {189, 0x131, u"dotlessi"},
      {224, 0x20AC, u"Euro"}, {226, 0x2212, u"minus"}, {227, 0xFB01, u"fi"}, {228, 0xFB02, u"fl"},
  };
  const THtCMAPRecs& list = ISOEncodingCMap->List();
  for (const Case& c : cases) {
    // Stops before the indexing below could run past the end of the list.
    ASSERT_LT(c.code, list.size());
    EXPECT_EQ(list[c.code].CBase, c.value) << c.code;
    EXPECT_EQ(list[c.code].CName, c.name) << c.code;
    // Ties the two tables together: the name stored in the encoding record has to lead back to the
    // same value through the glyph list.
    EXPECT_EQ(AdobeGlyphList->GetUnicode(c.name), c.value) << c.code;
  }
}

TEST_F(FontTables, CharScriptsFollowScriptsTxt) {
  // Characters that no reference line covers stay at row 0, so the comparison also catches a table
  // that assigns a script where none is listed.
  std::vector<Byte> expected(65536, 0);
  for (const std::string& line : GoldenLines("scripts.txt")) {
    // The columns are fixed: four hex digits at 0, four at 6, and a decimal row from 11. A line
    // "0041..005A 1" thus gives row 1 to A through Z, both ends included.
    const unsigned first = std::stoul(line.substr(0, 4), nullptr, 16);
    const unsigned last = std::stoul(line.substr(6, 4), nullptr, 16);
    const unsigned row = std::stoul(line.substr(11));
    for (unsigned c = first; c <= last; ++c) expected[c] = static_cast<Byte>(row);
  }
  // ASSERT ends the test at the first difference, where EXPECT could print up to 65536 failures.
  for (unsigned c = 0; c < 65536; ++c) ASSERT_EQ(CharScripts[c], expected[c]) << std::hex << c;

  // These rows are written out by hand, so they hold even if the reference file and the table were
  // wrong in the same way.
  struct Case {
    Char c;
    Byte row;
  } cases[] = {{u'A', 1}, {u'z', 1}, {u'0', 0}, {u' ', 0}, {0x5D0, 5}, {0x628, 6}, {0x416, 2},
               {0x3042, 32}, {0x30A2, 33}, {0x4E00, 35}, {0xAC00, 24}, {0x0300, 0}, {0xA4D0, 64}};
  for (const Case& c : cases) EXPECT_EQ(CharScripts[c.c], c.row) << std::hex << int(c.c);
}

TEST_F(FontTables, JoiningTypesFollowArabicShaping) {
  // The size is asserted first because the loops below index the table with every 16-bit code.
  ASSERT_EQ(CharJoiningTypes.size(), 65536u);
  std::vector<Byte> expected(65536, 0);
  for (const std::string& line : GoldenLines("joining.txt"))
    expected[std::stoul(line.substr(0, 4), nullptr, 16)] = static_cast<Byte>(line.at(5));
  for (unsigned c = 0; c < 65536; ++c) ASSERT_EQ(CharJoiningTypes[c], expected[c]) << std::hex << c;

  // The table holds the letter's own character code, so 'D' is stored as 68, and 0 means that no
  // type is listed.
  struct Case {
    Char c;
    char type;
  } cases[] = {{0x628, 'D'}, {0x627, 'R'}, {u'A', 0}, {0x200D, 'C'}, {0x640, 'C'}, {0x600, 'U'}};
  for (const Case& c : cases) EXPECT_EQ(CharJoiningTypes[c.c], Byte(c.type)) << std::hex << int(c.c);
}

TEST_F(FontTables, ScriptTableAndTags) {
  // Rows of the right-to-left scripts. Every row outside this set must have the flag off, so a new
  // right-to-left script has to be added here too.
  const std::set<int> rtl = {5, 6, 7, 8, 52, 63, 69};
  for (int i = 0; i < ScriptCount; ++i) {
    EXPECT_EQ(ScriptTable[i].RightToLeft, rtl.count(i) == 1) << i;
    const StringView t = ScriptTable[i].Tag;
    // The first character goes into the top byte: "latn" becomes 0x6C61746E. All four characters
    // are read, so shorter tags must be padded with spaces, as in 0x6C616F20 for "lao ".
    EXPECT_EQ(ScriptTags[i], Cardinal(t[0]) << 24 | Cardinal(t[1]) << 16 | Cardinal(t[2]) << 8 | t[3]) << i;
  }
  struct Case {
    // Tags need not be unique: rows 32 and 33, which hold hiragana and katakana, share "kana".
    int row;
    Cardinal tag;
  } cases[] = {{0, 0x44464C54}, {1, 0x6C61746E}, {20, 0x6C616F20}, {32, 0x6B616E61}, {33, 0x6B616E61},
               {36, 0x79692020}, {52, 0x6E6B6F20}, {56, 0x76616920}, {69, 0x6D616E64}};
  for (const Case& c : cases) EXPECT_EQ(ScriptTags[c.row], c.tag) << c.row;
  EXPECT_EQ(ScriptTable[64].Name, u"Lisu ");
}

TEST(ConstantNameTables, MatchTheReferenceLists) {
  struct Case {
    const char* golden;
    const StringView* table;
    Integer count;
  } cases[] = {{"cffstrings.txt", CFFStandardStrings, CFFStandardStringCount},
               {"macglyphs.txt", MacGlyphNames, MacGlyphNameCount}};
  for (const Case& c : cases) {
    const auto lines = GoldenLines(c.golden);
    // An equal count has to be established first, since the loop indexes the lines by table
    // position.
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.count)) << c.golden;
    for (Integer i = 0; i < c.count; ++i) EXPECT_EQ(ToUTF8(c.table[i]), lines[i]) << c.golden << " " << i;
  }
}

TEST(ConstantNameTables, FeatureTags) {
  struct Case {
    int number;
    const char16_t* tag;
  } cases[] = {{0, u"aalt"}, {20, u"c2pc"}, {30, u"fina"}, {43, u"init"}, {44, u"isol"}, {45, u"ital"},
               {57, u"ltra"}, {60, u"med2m"}, {61, u"medi"}, {77, u"oref"}, {81, u"owid"}, {89, u"rtla"},
               {118, u"zero"}, {119, u"othe"}};
  for (const Case& c : cases) EXPECT_EQ(FeatureTags[c.number], c.tag) << c.number;
  std::set<StringView> tags;
  for (const StringView& t : FeatureTags) {
    EXPECT_GE(t.size(), 4u);
    // Only the first four characters are compared, so an entry with a longer text such as "med2m"
    // counts as "med2" and would clash with another entry that begins the same way.
    tags.insert(t.substr(0, 4));
  }
  EXPECT_EQ(tags.size(), static_cast<size_t>(FeatureTagCount));  // no tag twice
}

TEST(ParseHex, FourDigitsAtACursor) {
  struct Case {
    const char* text;
    Word value;
    size_t consumed;
  } cases[] = {
      {"00e9", 0xE9, 4}, {"FB01 rest", 0xFB01, 4}, {"aBcD", 0xABCD, 4}, {"12", 0x12, 2}, {"", 0, 0},
      {"0G00", 0x4700, 4},  // 'G' counts with its own code, 71
  };
  for (const Case& c : cases) {
    const std::string s = c.text;
    // ParseHex4 moves p forward as it reads, so start keeps the old position to measure how much
    // was consumed. It stops at the end pointer: "12" gives 0x12 after two bytes.
    const Byte* p = reinterpret_cast<const Byte*>(s.data());
    const Byte* start = p;
    EXPECT_EQ(ParseHex4(p, p + s.size()), c.value) << c.text;
    // A non-digit is consumed like a digit: "0G00" runs through 0, 0x47, 0x470 and 0x4700, and
    // still moves the cursor by four.
    EXPECT_EQ(static_cast<size_t>(p - start), c.consumed) << c.text;
  }
}

TEST(FontStartup, IsIdempotentAndRestartable) {
  InitializeFonts();
  TAdobeGlyphList* list = AdobeGlyphList;
  ASSERT_NE(list, nullptr);
  // A second start must keep the existing list, because pointers to it may be in use; a rebuild
  // would change the address.
  InitializeFonts();
  EXPECT_EQ(AdobeGlyphList, list);
  FinalizeFonts();
  // A repeated shutdown must do no harm, and the globals must read as null or empty afterwards.
  FinalizeFonts();
  EXPECT_EQ(AdobeGlyphList, nullptr);
  EXPECT_EQ(PDFDocEncodingCMap, nullptr);
  EXPECT_TRUE(CharJoiningTypes.empty());
  // Starting after a shutdown has to fill the tables again, not merely allocate them, hence the
  // two lookups that follow.
  InitializeFonts();
  ASSERT_NE(AdobeGlyphList, nullptr);
  EXPECT_EQ(AdobeGlyphList->GetUnicode(u"A"), 0x41);
  EXPECT_EQ(CharJoiningTypes[0x628], 'D');
}

}  // namespace
