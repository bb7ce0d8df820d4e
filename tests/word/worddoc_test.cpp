// The binary Word reader: FIB and streams, text pieces, property records, the CSS
// made of them, styles, fonts and lists. Fixtures under tests/fixtures/doc come from
// tools/golden/doc_fixtures.py (LibreOffice, antiword, python3-olefile).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "convert/wordmodel/worddocmodel.h"
#include "core/htmlnode.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "rtl/streams.h"
#include "word/binary/worddoc.h"
#include "word/word_init.h"

namespace {

std::string WdtRead(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Control characters as blanks, runs of blanks as one, none at the ends.
std::string WdtNormal(const std::string& S) {
  std::string r;
  for (unsigned char c : S) {
    const bool blank = c <= ' ';
    if (blank) {
      if (!r.empty() && r.back() != ' ') r += ' ';
    } else {
      r += char(c);
    }
  }
  while (!r.empty() && r.back() == ' ') r.pop_back();
  if (r.rfind("\xEF\xBB\xBF", 0) == 0) r.erase(0, 3);
  return r;
}

// Lines without a leading list label: digits and stops, or a bullet.
std::string WdtNoLabels(const std::string& S) {
  std::string r;
  std::stringstream in(S);
  for (std::string l; std::getline(in, l);) {
    size_t k = 0;
    while (k < l.size() && l[k] == ' ') ++k;
    l.erase(0, k);
    k = 0;
    while (k < l.size() && (isdigit((unsigned char)l[k]) || l[k] == '.')) ++k;
    if (k == 0 && l.rfind("\xE2\x80\xA2", 0) == 0) k = 3;
    if (k > 0 && k < l.size() && (l[k] == ' ' || l[k] == '\t')) l.erase(0, k + 1);
    r += l + "\n";
  }
  return r;
}

std::vector<std::string> WdtLines(const std::string& S) {
  std::vector<std::string> r;
  std::stringstream in(S);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) r.push_back(l);
  return r;
}

// Exposes the text-piece store for tables of blocks.
class TWdtDoc : public TWordDocument {
 public:
  using TWordDocument::AddTextBlock;
  using TWordDocument::IndexText;
};

std::unique_ptr<TWordDocument> WdtLoad(const std::string& Name, bool TextOnly) {
  auto d = std::make_unique<TWordDocument>();
  d->SetTextOnly(TextOnly);
  d->LoadFromFile(UTF8ToString("tests/fixtures/doc/" + Name));
  return d;
}

TWordProperty WdtProp(Word Sprm, std::initializer_list<uint8_t> Op) {
  TWordProperty p;
  p.Sprm = Sprm;
  p.Operand.assign(Op.begin(), Op.end());
  return p;
}

TWordPropertyList WdtList(std::initializer_list<TWordProperty> Props) {
  TWordPropertyList l;
  l.Items = Props;
  return l;
}

class WordDocTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeCSS();
    InitializeFonts();
    InitializeWordReaders();
  }
};

}  // namespace

TEST_F(WordDocTest, TextEqualsReferenceTools) {
  auto d = WdtLoad("scripts.doc", true);
  const std::string text = ToUTF8(d->GetText(THtTextCallback()));
  const std::string ours = WdtNormal(text);
  // The list labels ("2.1.", the bullet) stand before the items, as soffice --cat
  // writes them.
  EXPECT_EQ(ours, WdtNormal(WdtRead("tests/fixtures/doc/scripts.cat.txt")));
  // antiword writes no labels and numbers the outline heading ("1 Lists"); the text
  // holds no number.
  std::string aw = WdtRead("tests/fixtures/doc/scripts.antiword.txt");
  const size_t at = aw.find("1 Lists");
  ASSERT_NE(at, std::string::npos);
  aw.erase(at, 2);
  EXPECT_EQ(WdtNormal(WdtNoLabels(text)), WdtNormal(aw));
  // The stream and the main story's length as python3-olefile reads them.
  const std::vector<std::string> fib = WdtLines(WdtRead("tests/fixtures/doc/scripts.fib.txt"));
  ASSERT_EQ(fib[0].rfind("ccpText\t", 0), 0u);
  const Integer ccp = std::stoi(fib[0].substr(8));
  EXPECT_EQ(d->FibLong(76), ccp);
  EXPECT_EQ(Integer(d->GetCPRangeText(1, ccp).size()), ccp);
  EXPECT_EQ(fib[1], "table\t1Table");
}

// Plain text reads the caller's bytes in place while loading: what it writes after
// they are overwritten and freed is what a file gives.
TEST_F(WordDocTest, TextFromBytesNeedsThemOnlyWhileLoading) {
  for (const char* name : {"anchors.doc", "body.doc", "drawings.doc", "headers.doc", "icons.doc", "inline.doc",
                           "linked.doc", "listcells.doc", "nested.doc", "scripts.doc", "shapes.doc", "table.doc",
                           "word6.doc"}) {
    SCOPED_TRACE(name);
    const String want = WdtLoad(name, true)->GetText(THtTextCallback());
    const std::string file = WdtRead(std::string("tests/fixtures/doc/") + name);
    auto bytes = std::make_unique<TBytes>(file.begin(), file.end());
    TWordDocument d;
    d.SetTextOnly(true);
    d.LoadFromBytes(*bytes);
    std::fill(bytes->begin(), bytes->end(), 0xFF);
    bytes.reset();
    EXPECT_EQ(d.GetText(THtTextCallback()), want);
    EXPECT_FALSE(want.empty());
  }
}

TEST_F(WordDocTest, TextCallbackStopsAfterABlock) {
  TWdtDoc d;
  for (const char16_t* t : {u"one", u"two", u"three"}) {
    TWordTextBlock b;
    b.StartPos = Integer(d.Text.size()) * 100;
    b.EndPos = b.StartPos + 3;
    b.Is8Bit = 1;
    b.Text = t;
    d.AddTextBlock(std::move(b));
  }
  EXPECT_EQ(d.GetText(THtTextCallback()), u"one two three ");
  Integer calls = 0;
  EXPECT_EQ(d.GetText([&](TObject*, TFastString&) { return ++calls < 2; }), u"one two ");
}

TEST_F(WordDocTest, EncryptedFileIsRefused) {
  for (bool textOnly : {true, false}) {
    try {
      WdtLoad("encrypted.doc", textOnly);
      FAIL() << "no exception";
    } catch (const EHtOfficeFileEncrypted& e) {
      EXPECT_EQ(e.Message(), u"File is encrypted");
    }
  }
}

TEST_F(WordDocTest, Word6IsPlainText) {
  auto t = WdtLoad("word6.doc", true);
  EXPECT_EQ(t->CodePage(), 1251);
  EXPECT_EQ(t->GetText(THtTextCallback()), u"Word six text\rПривет\r ");
  auto h = WdtLoad("word6.doc", false);
  EXPECT_EQ(h->GetHTML(), u"<div class=\"part docbody\"><p style=\"white-space: pre-wrap\">Word six text\rПривет\r</p></div>");
}

TEST_F(WordDocTest, LanguageCodePages) {
  const std::pair<Integer, Integer> cases[] = {{1049, 1251}, {3073, 1256}, {1032, 1253}, {1037, 1255}, {1055, 1254},
                                               {1061, 1257}, {1066, 1258}, {1045, 1250}, {1033, 1252}, {9999, 1252}};
  for (auto [lid, cp] : cases) EXPECT_EQ(TWordDocument::LanguageCodePage(lid), cp) << lid;
}

TEST_F(WordDocTest, StylesFontsAndParagraphsOfARealFile) {
  auto d = WdtLoad("scripts.doc", false);
  std::vector<std::string> names;
  for (const TWordStyleItem& s : d->StyleSheet.Styles) names.push_back(ToUTF8(s.Name));
  for (const std::string& want : WdtLines(WdtRead("tests/fixtures/doc/scripts.styles.txt")))
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  std::vector<std::string> fonts;
  for (const TWordFont& f : d->Fonts) fonts.push_back(ToUTF8(f.Name));
  for (const std::string& want : WdtLines(WdtRead("tests/fixtures/doc/scripts.fonts.txt")))
    EXPECT_NE(std::find(fonts.begin(), fonts.end(), want), fonts.end()) << want;
  // Paragraph texts in order are the lines of the reference text.
  std::vector<std::string> paras;
  for (const TWordPara& p : d->Paragraphs) {
    const std::string t = WdtNormal(ToUTF8(d->GetFCRangeText(p.StartPos, p.EndPos)));
    if (!t.empty()) paras.push_back(t);
  }
  std::vector<std::string> want;
  for (const std::string& l : WdtLines(WdtNoLabels(WdtRead("tests/fixtures/doc/scripts.cat.txt")))) want.push_back(WdtNormal(l));
  EXPECT_EQ(paras, want);
  // The export flattens the quotation's style: its colour comes from the style.
  // The list paragraphs name an override whose levels are decimal and bullet.
  auto paraProps = [&](const char16_t* Start) -> const TWordPropertyList* {
    for (const TWordPara& p : d->Paragraphs)
      if (d->GetFCRangeText(p.StartPos, p.EndPos).rfind(Start, 0) == 0) return &p.Style->Merged;
    return nullptr;
  };
  const TWordPropertyList* quote = paraProps(u"A quotation");
  ASSERT_NE(quote, nullptr);
  TCSSStyleSet set;
  d->CharacterPropsToCSS(*quote, set);
  EXPECT_EQ(set.GetValue(u"color"), u"#c00000");
  const struct {
    const char16_t* Start;
    Integer Nfc;
    size_t TextLength;
  } items[] = {{u"First item", 0, 2}, {u"Nested one", 0, 4}, {u"Bullet one", 23, 1}};
  for (const auto& item : items) {
    const TWordPropertyList* props = paraProps(item.Start);
    ASSERT_NE(props, nullptr);
    const TLVLF* level = d->FindListLevel(props->ValueOr(0x460B, 0), props->ValueOr(0x260A, 0) & 0xFF);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Nfc(), item.Nfc);
    EXPECT_EQ(level->NumberText.size(), item.TextLength);
  }
}

TEST_F(WordDocTest, PiecesInStreamOrder) {
  TWdtDoc d;
  // A 16-bit piece after an 8-bit one in the stream, added in the other order.
  TWordTextBlock wide;
  wide.StartPos = 1000;
  wide.EndPos = 1000 + 2 * 4;
  wide.CharShift = 1;
  wide.Text = u"WXYZ";
  d.AddTextBlock(std::move(wide));
  TWordTextBlock narrow;
  narrow.StartPos = 100;
  narrow.EndPos = 100 + 5;
  narrow.Is8Bit = 1;
  narrow.Text = u"abcde";
  d.AddTextBlock(std::move(narrow));
  d.IndexText();
  ASSERT_EQ(d.Text[0].Text, u"abcde");
  EXPECT_EQ(d.Text[0].CharCount, 5);
  EXPECT_EQ(d.Text[1].CharCount, 4);
  const std::pair<Integer, Integer> cps[] = {{100, 1}, {104, 5}, {1000, 6}, {1006, 9}, {50, -49}, {5000, 9}};
  for (auto [fc, cp] : cps) EXPECT_EQ(d.FCToCP(fc), cp) << fc;
  struct {
    Integer First, Last;
    const char16_t* Text;
  } fc[] = {{0, 102, u"abc"}, {102, 1003, u"cdeWX"}, {1002, 1007, u"XYZ"}, {103, 101, u""}};
  for (auto& c : fc) EXPECT_EQ(d.GetFCRangeText(c.First, c.Last), c.Text) << c.First;
  struct {
    Integer First, Last;
    const char16_t* Text;
  } cp[] = {{1, 3, u"abc"}, {4, 7, u"deWX"}, {6, 9, u"WXYZ"}, {9, 20, u"Z"}, {10, 12, u""}};
  for (auto& c : cp) EXPECT_EQ(d.GetCPRangeText(c.First, c.Last), c.Text) << c.First;
}

TEST_F(WordDocTest, GrpprlParsing) {
  // sprmCFBold (1 byte), sprmPDxaLeft80 (2), sprmCCv (4), sprmCShd (variable),
  // sprmTDefTable (16-bit length 4 → 3 bytes), then sprmCHps twice.
  const TBytes g = {0x35, 0x08, 0x01, 0x0F, 0x84, 0x2C, 0x01, 0x70, 0x68, 1, 2, 3, 0, 0x71, 0xCA, 2, 0xAA, 0xBB,
                    0x08, 0xD6, 4, 0, 7, 8, 9, 0x43, 0x4A, 20, 0, 0x43, 0x4A, 24, 0};
  TWordPropertyList l;
  l.Parse(g.data(), g.size(), 0, Integer(g.size()), false);
  ASSERT_EQ(l.Items.size(), 7u);
  EXPECT_EQ(l.Items[2].Operand, (TBytes{1, 2, 3, 0}));
  EXPECT_EQ(l.Items[3].Operand, (TBytes{0xAA, 0xBB}));
  EXPECT_EQ(l.Items[4].Operand, (TBytes{7, 8, 9}));
  EXPECT_EQ(l.ValueOr(0x4A43, 0), 24);
  EXPECT_EQ(l.ValueOr(0x4A44, -1), -1);
  EXPECT_TRUE(l.IsOn(0x0835));
  // With an istd in front; an operand running past the data stays zero-filled.
  const TBytes h = {5, 0, 0x70, 0x68, 9, 9};
  TWordPropertyList k;
  k.Parse(h.data(), h.size(), 0, 8, true);
  EXPECT_EQ(k.StyleIndex, 5);
  ASSERT_EQ(k.Items.size(), 1u);
  EXPECT_EQ(k.Items[0].Operand, (TBytes{0, 0, 0, 0}));
  // sprmPChgTabs with length 255: one deleted stop, two added.
  const TBytes t = {0x15, 0xC6, 255, 1, 0x10, 0, 0x20, 0, 2, 0x30, 0, 0x40, 0, 0, 1, 0x35, 0x08, 1};
  TWordPropertyList tabs;
  tabs.Parse(t.data(), t.size(), 0, Integer(t.size()), false);
  ASSERT_EQ(tabs.Items.size(), 2u);
  EXPECT_EQ(tabs.Items[0].Operand.size(), 12u);
  EXPECT_EQ(tabs.Items[1].Sprm, 0x0835);
  // The bytes a parse reads, which records that share a parse are told by: the whole
  // record, an operand reaching past the record's length, none past the data.
  const struct {
    const TBytes& Data;
    Integer Length;
    bool WithIstd;
    size_t End;
  } ends[] = {{g, Integer(g.size()), false, g.size()},
              {g, 3, false, 3},
              {g, 4, false, 7},
              {t, Integer(t.size()), false, t.size()},
              {h, 2, true, 2},
              {h, 8, true, SIZE_MAX}};
  for (const auto& e : ends) {
    TWordPropertyList l;
    EXPECT_EQ(l.Parse(e.Data.data(), e.Data.size(), 0, e.Length, e.WithIstd), e.End) << e.Length;
    EXPECT_EQ(TWordPropertyList::ParsedEnd(e.Data.data(), e.Data.size(), 0, e.Length, e.WithIstd), e.End) << e.Length;
  }
}

TEST_F(WordDocTest, TableDepthAndPrepend) {
  const struct {
    TWordPropertyList List;
    Integer Depth;
  } cases[] = {{WdtList({WdtProp(0x2416, {1})}), 1},
               {WdtList({WdtProp(0x2416, {1}), WdtProp(0x6649, {3, 0})}), 3},
               {WdtList({WdtProp(0x6649, {3, 0}), WdtProp(0x664A, {0xFF, 0xFF})}), 2},
               {WdtList({WdtProp(0x6649, {0xFF, 0xFF})}), 16},
               {WdtList({}), 0}};
  for (const auto& c : cases) EXPECT_EQ(c.List.TableDepth(), c.Depth);
  TWordPropertyList a = WdtList({WdtProp(0x4A43, {20, 0})}), b = WdtList({WdtProp(0x4A43, {30, 0})});
  a.Prepend(b);
  EXPECT_EQ(a.ValueOr(0x4A43, 0), 20);
  EXPECT_EQ(a.Items.size(), 2u);
}

TEST_F(WordDocTest, CharacterProperties) {
  TWordDocument d;
  d.Fonts.resize(2);
  d.Fonts[0].Name = u"Arial";
  d.Fonts[1].Name = u"Odd'Name";
  const struct {
    TWordPropertyList List;
    const char16_t* Css;
  } cases[] = {
      // A toggle written as 0 after the style's bold turns it off (a table cell's
      // plain text under a bold heading style); 0x80 keeps the style's; 0x81 is on.
      {WdtList({WdtProp(0x0835, {1}), WdtProp(0x0835, {0}), WdtProp(0x0836, {0x81})}),
       u"font-style:italic;font-weight:normal;"},
      {WdtList({WdtProp(0x0835, {1}), WdtProp(0x0835, {0x80}), WdtProp(0x0836, {0})}),
       u"font-style:normal;font-weight:bold;"},
      // sprmCKul 0 ends the strike too.
      {WdtList({WdtProp(0x0837, {1}), WdtProp(0x2A3E, {0})}), u"text-decoration:none;"},
      {WdtList({WdtProp(0x0837, {1}), WdtProp(0x2A3E, {3})}),
       u"text-decoration:underline line-through;text-decoration-style:double;"},
      {WdtList({WdtProp(0x4A43, {21, 0})}), u"font-size:10.5pt;"},
      {WdtList({WdtProp(0x4A4F, {1, 0})}), u"font-family:'Odd\\27 Name';"},
      {WdtList({WdtProp(0x4A4F, {2, 0})}), u""},
      {WdtList({WdtProp(0x4A4F, {0, 0}), WdtProp(0x6A09, {1, 0, 0x41, 0xF0})}), u"font-family:'Odd\\27 Name';"},
      {WdtList({WdtProp(0x6870, {0, 0, 0, 0})}), u""},
      {WdtList({WdtProp(0x6870, {0x12, 0x34, 0x56, 0})}), u"color:#123456;"},
      {WdtList({WdtProp(0x2A42, {6}), WdtProp(0x2A0C, {7})}), u"background-color:#ffff00;color:#ff0000;"},
      {WdtList({WdtProp(0x2A48, {1})}), u"font-size:58%;vertical-align:super;"},
      {WdtList({WdtProp(0x4A43, {24, 0}), WdtProp(0x2A48, {2})}), u"font-size:7pt;vertical-align:sub;"},
      {WdtList({WdtProp(0x6865, {1, 1, 2, 0x0C})}), u"border:solid #0000ff .25pt;"},
      {WdtList({WdtProp(0x8840, {40, 0}), WdtProp(0x4845, {0xFA, 0xFF})}),
       u"letter-spacing:2pt;position:relative;top:3pt;"},
      {WdtList({WdtProp(0xCA71, {0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x22, 0x33, 0, 1, 0})}), u"background-color:#112233;"},
      {WdtList({WdtProp(0x083A, {1})}), u"font-variant:small-caps;"},
  };
  for (const auto& c : cases) {
    TCSSStyleSet set;
    d.CharacterPropsToCSS(c.List, set);
    EXPECT_EQ(set.AsString(), c.Css);
  }
  // A character style that only names its base (LibreOffice's "NormalTok" on
  // "Verbatim Char") has its base's formatting; its own comes after.
  d.StyleSheet.Styles.resize(3);
  auto charStyle = [&](size_t Istd, Integer Base, TWordPropertyList Props) {
    TWordStyleItem& s = d.StyleSheet.Styles[Istd];
    s.Stdf[2] = uint8_t(2 | ((Base & 15) << 4));
    s.Stdf[3] = uint8_t(Base >> 4);
    s.Props = std::move(Props);
  };
  charStyle(1, 4095, WdtList({WdtProp(0x4A4F, {0, 0}), WdtProp(0x4A43, {22, 0})}));
  charStyle(2, 1, WdtList({WdtProp(0x4A43, {20, 0})}));
  TCSSStyleSet set;
  d.CharacterPropsToCSS(WdtList({WdtProp(0x4A30, {2, 0})}), set);
  EXPECT_EQ(set.AsString(), u"font-family:'Arial';font-size:10pt;");
}

TEST_F(WordDocTest, CharacterStylesThatNameEachOtherEnd) {
  TWordDocument d;
  d.StyleSheet.Styles.resize(3);
  d.StyleSheet.Styles[1].Props = WdtList({WdtProp(0x4A30, {2, 0}), WdtProp(0x0835, {1})});
  d.StyleSheet.Styles[2].Props = WdtList({WdtProp(0x4A30, {1, 0}), WdtProp(0x0836, {1})});
  TCSSStyleSet set;
  d.CharacterPropsToCSS(WdtList({WdtProp(0x4A30, {1, 0})}), set);
  EXPECT_EQ(set.AsString(), u"font-style:italic;font-weight:bold;");
}

TEST_F(WordDocTest, ParagraphProperties) {
  TWordDocument d;
  const struct {
    TWordPropertyList List;
    bool InCell;
    const char16_t* Css;
  } cases[] = {
      {WdtList({WdtProp(0x840F, {0x38, 0xFF})}), true, u"padding-left:0pt;"},
      {WdtList({WdtProp(0x840F, {0x38, 0xFF})}), false, u"margin-left:-10pt;"},
      // 1.5 lines: a single line is about 1.2 of the font size.
      {WdtList({WdtProp(0x6412, {0x68, 0x01, 1, 0})}), false, u"line-height:1.8;"},
      // Negative: exactly; positive without the multiple flag: at least.
      {WdtList({WdtProp(0x6412, {0x38, 0xFF, 0, 0})}), false, u"line-height:10pt;"},
      {WdtList({WdtProp(0x6412, {0x90, 0x01, 0, 0})}), false, u"line-height:20pt;"},
      {WdtList({WdtProp(0xC64E, {0xFF, 0, 0, 0, 8, 1, 2, 0})}), false, u"border-top:solid #ff0000 1pt;padding-top:2pt;"},
      {WdtList({WdtProp(0x6424, {0, 1, 1, 4})}), false, u"border-top:solid #000000 .25pt;padding-top:4pt;"},
      {WdtList({WdtProp(0x2461, {3}), WdtProp(0x2407, {1})}), false, u"page-break-before:always;text-align:justify;"},
      {WdtList({WdtProp(0xA413, {0x2C, 0x01}), WdtProp(0xA414, {0xF0, 0})}), true, u"padding-bottom:12pt;padding-top:15pt;"},
      {WdtList({WdtProp(0x8460, {0x10, 0xFF})}), false, u"text-indent:-12pt;"},
      // Stops of the style and of the paragraph come out as one list.
      {WdtList({WdtProp(0xC60D, {0, 1, 0xA0, 0x05, 0}), WdtProp(0xC60D, {0, 1, 0x40, 0x1F, 2})}), false,
       u"tab-stops:left 96px right 533.33px;"},
      // A paragraph's deleted stop takes out the style's.
      {WdtList({WdtProp(0xC60D, {0, 1, 0xA0, 0x05, 0}), WdtProp(0xC60D, {1, 0xA0, 0x05, 0})}), false, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(d.ParagraphPropsToCSS(c.List, c.InCell), c.Css);
}

TEST_F(WordDocTest, ColourAndBorderEncodings) {
  EXPECT_EQ(IcoToColor(16), u"#c0c0c0");
  EXPECT_EQ(IcoToColor(17), u"");
  EXPECT_EQ(ColorRefToColor(0xFF123456), u"");
  EXPECT_EQ(ShdToColor(WdtProp(0xC64D, {1, 2, 3, 0, 4, 5, 6, 0, 0, 0})), u"#040506");
  EXPECT_EQ(ShdToColor(WdtProp(0xC64D, {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0})), u"");
  const struct {
    TWordProperty Prop;
    String Brc80, Cell, Brc;
  } cases[] = {
      {WdtProp(0, {0, 3, 6, 0, 0, 0, 0, 0}), u"double #ff0000 .25pt", u"double #ff0000 .25pt", u""},
      // brcNil and unknown colours.
      {WdtProp(0, {255, 255, 1, 0}), u"", u"", u""},
      {WdtProp(0, {12, 7, 1, 0, 0, 0, 0, 0}), u"dashed #000000 1.5pt", u"dashed #000000 1.5pt", u""},
      {WdtProp(0, {0x10, 0x20, 0x30, 0, 3, 64, 0, 0}), u"solid black 2pt", u"solid black 2pt", u"solid #102030 3pt"},
      {WdtProp(0, {0, 0, 0, 1, 8, 6, 0, 0}), u"", u"", u"dotted black 1pt"},
      {WdtProp(0, {0, 0, 0, 0, 8, 255, 0, 0}), u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Brc80ToCSS(c.Prop), c.Brc80);
    EXPECT_EQ(CellBrc80ToCSS(c.Prop), c.Cell);
    EXPECT_EQ(BrcToCSS(c.Prop), c.Brc);
  }
  EXPECT_EQ(WdtList({WdtProp(0x9407, {0x2C, 0xFE}), WdtProp(0x3403, {1}),
                     WdtProp(0xD605, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 1, 1, 0, 0, 0, 0, 0})})
                .RowCSS(),
            u"height:31px;page-break-inside:avoid;border-top:solid #000000 .5pt;border-bottom:solid #000000 .5pt;");
}

TEST_F(WordDocTest, ListItemsNestAndContinue) {
  TWordDocument d;
  d.Lists.resize(1);
  d.ListLevels.resize(9);
  d.ListLevels[0].Lvlf[0] = 1;  // iStartAt 1, decimal
  // A two-character number text keeps its ")".
  d.ListLevels[0].NumberText = String(1, Char(0)) + u")";
  d.ListLevels[1].Lvlf[0] = 1;
  d.ListLevels[1].Lvlf[4] = 4;  // lower-alpha
  d.ListLevels[1].NumberText = String(1, Char(0)) + u"." + String(1, Char(1)) + u")";
  // Two overrides of the one list: their markers are one rule.
  d.Overrides.resize(2);
  d.Overrides[0].ListIndex = 0;
  d.Overrides[1].ListIndex = 0;
  // The document model of the items, each override a list of its levels, written in
  // the HTML form as the reader fills it.
  TWordDocModel model;
  for (Integer o = 1; o <= 2; ++o) {
    TWordAbstractList def;
    d.ListLevelsOf(o, def.Levels);
    model.AbstractLists.push_back(def);
    model.Lists.push_back({o - 1, {}, -1});
  }
  auto paragraph = [&](const TWordPropertyList& Props, const char16_t* Text) {
    TWordParagraph p;
    p.HTML = Integer(model.HTMLParagraphs.size());
    model.HTMLParagraphs.emplace_back();
    Integer override = 0, level = 0;
    if (d.ListItemOf(Props, override, level)) p.List = {override - 1, level};
    model.AddText(p, Text);
    model.CurrentSection().Blocks.push_back({wbkParagraph, model.AddParagraph(std::move(p))});
  };
  auto item = [&](Integer Level, const char16_t* Text, uint8_t Override = 1) {
    paragraph(WdtList({WdtProp(0x460B, {Override, 0}), WdtProp(0x260A, {uint8_t(Level)})}), Text);
  };
  item(0, u"one");
  item(1, u"one-a");
  // Numbers stand inside their items, as DOCX's do: a list without indent keeps
  // them on the page.
#define kInside "list-style-position:inside;marker-offset:1em;list-style-type:"
  item(1, u"one-b");
  item(0, u"two");
  // A list another list's item ended goes on, numbered on (a DOC gives the items of
  // many lists one list).
  item(0, u"other", 2);
  item(0, u"three");
  // A plain paragraph leaves the lists.
  paragraph(TWordPropertyList(), u"after");
  WordNumberListItems(model);
  TWordListLevels levels(model);
  const TWordHTMLForm form = d.HTMLForm(levels);
  EXPECT_EQ(ToUTF8(WordModelToHTML(model, form)),
            "<div class=\"docbody part\">\r\n<ol start=\"1\" class=\"lm0\" style=\"" kInside "decimal;\">"
            "<li class=\"\">one</li><ol start=\"1\" class=\"lm1\" style=\"" kInside "lower-alpha;\">"
            "<li class=\"\">one-a</li><li class=\"\">one-b</li></ol><li class=\"\">two</li></ol>"
            "<ol start=\"1\" class=\"lm0\" style=\"" kInside "decimal;\"><li class=\"\">other</li></ol>"
            "<ol start=\"3\" class=\"lm0\" style=\"" kInside "decimal;\"><li class=\"\">three</li></ol>"
            "<div class=\"docpara \">after</div></div>");
  // Every level keeps its number text; level 1's from its own number on, as level 0
  // has another format.
  const String rules = u".lm0 > li::marker {content:counter(list-item, decimal) \")\" \" \"}"
                       u".lm1 > li::marker {content:counter(list-item, lower-alpha) \")\" \" \"}";
  EXPECT_EQ(d.ListMarkerCSS(), rules);
  // One a plain paragraph ended shows its later labels as text.
  item(0, u"other-2", 2);
  item(1, u"other-2a", 2);
  item(0, u"four");
  WordNumberListItems(model);
  const std::string html = ToUTF8(WordModelToHTML(model, form));
  EXPECT_NE(html.find("<div class=\"docpara \">4) four</div>"), std::string::npos) << html;
  EXPECT_EQ(d.ListMarkerCSS(), rules);
}

TEST_F(WordDocTest, FontNames) {
  // Written as an SttbfFfn would be, then read through a document whose table
  // stream is this data: covered by the real file above; here the name rules.
  auto d = WdtLoad("scripts.doc", false);
  EXPECT_EQ(d->GetFontName(Integer(d->Fonts.size())), u"");
  EXPECT_EQ(d->GetFontName(0), d->Fonts[0].Name);
}

TEST_F(WordDocTest, DamagedFilesNeitherCrashNorHang) {
  const std::string good = WdtRead("tests/fixtures/doc/scripts.doc");
  for (size_t step : {97u, 131u, 509u})
    for (size_t at = 512; at < good.size(); at += step) {
      TBytes b(good.begin(), good.end());
      b[at] ^= 0xFF;
      b[(at * 7) % b.size()] = 0xFF;
      for (bool textOnly : {true, false}) {
        TWordDocument d;
        d.SetTextOnly(textOnly);
        try {
          d.LoadFromBytes(b);
          d.GetText(THtTextCallback());
          d.GetCSS();
        } catch (const Exception&) {
        }
      }
    }
  for (size_t cut : {600u, 2000u, 5000u, 9000u}) {
    TWordDocument d;
    try {
      d.LoadFromBytes(TBytes(good.begin(), good.begin() + cut));
    } catch (const Exception&) {
    }
  }
}

TEST_F(WordDocTest, StyleChains) {
  // Styles 1..8 each based on the one before, style 1 on Normal (0), which ends a
  // chain: its paragraph properties (spacing) are every paragraph's, its character
  // properties the document's.
  TWordDocument d;
  d.StyleSheet.Styles.resize(9);
  for (Integer i = 0; i < 9; ++i) {
    TWordStyleItem& s = d.StyleSheet.Styles[size_t(i)];
    const Integer base = i <= 1 ? 0 : i - 1;
    s.Stdf[2] = uint8_t(1 | ((base & 15) << 4));
    s.Stdf[3] = uint8_t(base >> 4);
    s.Props = WdtList({WdtProp(0x4A43, {uint8_t(2 * i), 0}), WdtProp(Word(0x0835 + (i % 2)), {1}),
                       WdtProp(0xA414, {uint8_t(i), 0}), WdtProp(0x260A, {uint8_t(i)})});
  }
  auto resolve = [&](Word Istd) {
    TWordParaStyle* ps = &d.ParaStyles.emplace_back();
    ps->Own.StyleIndex = Istd;
    ps->Own.Items = {WdtProp(0x2461, {1})};
    d.ResolveParagraphStyle(Integer(d.ParaStyles.size()) - 1);
    // The styles merged, base first, by their spacing after (sprmPDyaAfter).
    std::vector<Integer> styles;
    Integer sizes = 0;
    for (const TWordProperty& p : ps->Merged.Items) {
      if (p.Sprm == 0xA414) styles.push_back(p.OpByte(0));
      if (p.Sprm == 0x4A43) ++sizes;
    }
    EXPECT_EQ(sizes, Integer(styles.size()) - (!styles.empty() && styles[0] == 0)) << Istd;
    return styles;
  };
  EXPECT_EQ(resolve(0), std::vector<Integer>{0});
  EXPECT_EQ(resolve(2), (std::vector<Integer>{0, 1, 2}));
  // Eight styles deep: the six nearest are merged, base first.
  EXPECT_EQ(resolve(8), (std::vector<Integer>{3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(resolve(40), std::vector<Integer>{});
  // Plain text keeps the chain's list and table marks only (sprmPIlvl here), in the
  // same order, the paragraph's own last so that it wins; the paragraphs of one style
  // share its chain.
  TWordDocument t;
  t.SetTextOnly(true);
  t.StyleSheet = d.StyleSheet;
  auto textResolve = [&](Word Istd, std::vector<TWordProperty> Own) {
    TWordParaStyle* ps = &t.ParaStyles.emplace_back();
    ps->Own.StyleIndex = Istd;
    ps->Own.Items = std::move(Own);
    t.ResolveParagraphStyle(Integer(t.ParaStyles.size()) - 1);
    std::vector<Integer> levels;
    for (const TWordProperty& p : ps->Merged.Items) {
      EXPECT_EQ(p.Sprm, 0x260A);
      levels.push_back(p.OpByte(0));
    }
    return levels;
  };
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(textResolve(8, {}), (std::vector<Integer>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(textResolve(2, {WdtProp(0x260A, {42})}), (std::vector<Integer>{0, 1, 2, 42}));
    EXPECT_EQ(textResolve(40, {WdtProp(0x260A, {42})}), std::vector<Integer>{42});
  }
}
