#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "draw/draw_init.h"
#include "draw/hyphenation.h"
#include "rtl/codepages.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {

TCardinalArray Positions(THtLanguage* lang, const String& word) { return *lang->GetHyphenationPositions(word); }

void LoadText(THtLanguage* lang, const TBytes& bytes) {
  TBytesStream st(bytes);
  lang->LoadHyphenationfromStream(&st);
}

TBytes UTF8(const char* s) { return TBytes(s, s + std::strlen(s)); }

class Hyphenation : public ::testing::Test {
 protected:
  void TearDown() override { THtLanguage::FreeLanguages(); }
};

TEST_F(Hyphenation, RegistryByExactCode) {
  THtLanguage* en = THtLanguage::GetLanguage(u"en");
  EXPECT_EQ(THtLanguage::GetLanguage(u"en"), en);
  EXPECT_NE(THtLanguage::GetLanguage(u"EN"), en);
  EXPECT_EQ(en->Name, u"en");
  EXPECT_EQ(en->Hyphen, nullptr);
  // The layer's shut-down frees the languages: a new object afterwards.
  InitializeDraw();
  InitializeDraw();
  FinalizeDraw();
  EXPECT_EQ(THtLanguage::GetLanguage(u"en"), en);  // still one user
  FinalizeDraw();
  THtLanguage* again = THtLanguage::GetLanguage(u"en");
  EXPECT_EQ(again->Hyphen, nullptr);
}

TEST_F(Hyphenation, DictionaryLines) {
  THtLanguage* en = THtLanguage::GetLanguage(u"en");
  LoadText(en, UTF8("hyphenation hy-phen-a-tion\r\nzebra ze-bra\nword\nlone-ly\n\nabc a-bc\n---- a--b\n"));
  for (const char16_t* w : {u"hyphenation", u"HYPHENATION", u"Hyphenation", u"hYpHeNaTiOn"})
    EXPECT_EQ(Positions(en, w), (TCardinalArray{3, 7, 8}));
  EXPECT_EQ(Positions(en, u"zebra"), (TCardinalArray{3}));
  EXPECT_EQ(Positions(en, u"word"), TCardinalArray{});
  EXPECT_EQ(Positions(en, u"abc"), TCardinalArray{});  // three letters: never
  EXPECT_EQ(Positions(en, u"----"), (TCardinalArray{2, 2}));
  EXPECT_EQ(Positions(en, u"unknown"), TCardinalArray{});
  // A line without a blank keys the empty word; the blank line made it empty again.
  TObject* item = nullptr;
  ASSERT_TRUE(en->Hyphen->TryGetValue(u"", item));
  EXPECT_TRUE(static_cast<THtHyphenItem*>(item)->Positions->empty());

  // The stored array itself is handed out; a new entry replaces it.
  EXPECT_EQ(en->GetHyphenationPositions(u"Zebra"), en->GetHyphenationPositions(u"ZEBRA"));
  en->AddHyphenation(u"ZeBrA", {2, 4});
  EXPECT_EQ(Positions(en, u"zebra"), (TCardinalArray{2, 4}));
}

TEST_F(Hyphenation, EncodingsOfTheText) {
  // Without a byte order mark the ANSI code page applies: "é" is one byte.
  THtLanguage* fr = THtLanguage::GetLanguage(u"fr");
  LoadText(fr, TBytes{'c', 0xE9, 'l', 'e', 'r', 'i', ' ', 'c', 0xE9, '-', 'l', 'e', '-', 'r', 'i'});
  EXPECT_EQ(Positions(fr, u"C\u00C9LERI"), (TCardinalArray{3, 5}));
  // UTF-16 big-endian with its mark; Cyrillic keys are upper-cased too.
  THtLanguage* ru = THtLanguage::GetLanguage(u"ru");
  const String line = u"\u043a\u043e\u0448\u043a\u0430 \u043a\u043e\u0448-\u043a\u0430";
  TBytes be{0xFE, 0xFF};
  for (Char c : line) {
    be.push_back(Byte(c >> 8));
    be.push_back(Byte(c));
  }
  LoadText(ru, be);
  EXPECT_EQ(Positions(ru, u"\u041a\u041e\u0428\u041a\u0410"), (TCardinalArray{4}));
}

TEST_F(Hyphenation, RussianRuleWithoutDictionary) {
  THtLanguage* ru = THtLanguage::GetLanguage(u"ru");
  struct Case {
    const char16_t* word;
    TCardinalArray want;
  } cases[] = {
      {u"\u041c\u041e\u041b\u041e\u041a\u041e", {3, 5}},  // МО-ЛО-КО
      {u"\u043c\u043e\u043b\u043e\u043a\u043e", {3, 5}},  // lower case too
      {u"\u041e\u041a\u041d\u041e", {3}},                 // ОК-НО
      {u"\u0412\u041e\u0419\u041d\u0410", {4}},           // ВОЙ-НА: the short i stays
      {u"\u0421\u0422\u041e\u041b", {}},                  // one vowel
      {u"\u0414\u041e\u041c", {}},                        // three letters
      {u"\u0410\u0410\u0410\u0410", {}},                  // vowels only
      {u"\u0421\u0422\u0420\u0410\u041d\u0410", {5}},     // СТРА-НА
  };
  for (const Case& c : cases) EXPECT_EQ(Positions(ru, c.word), c.want) << ToUTF8(c.word);
  // Other languages have no rule; the dictionary wins over the rule.
  EXPECT_EQ(Positions(THtLanguage::GetLanguage(u"RU"), cases[0].word), TCardinalArray{});
  ru->AddHyphenation(cases[0].word, {4});
  EXPECT_EQ(Positions(ru, cases[0].word), (TCardinalArray{4}));
}

TEST_F(Hyphenation, AnyBytesLoad) {
  THtLanguage* x = THtLanguage::GetLanguage(u"x");
  const TBytes inputs[] = {
      {0xEF, 0xBB, 0xBF, 0xC3, 0x28, ' ', 0xFF, '-', '-'},  // broken UTF-8 after its mark
      {0xFF, 0xFE, 0x00, 0xD8, ' ', 0, '-', 0, 'a'},        // lone surrogate, odd length
      TBytes(100000, '-'),
      {0, 0, ' ', 0, '-'},
  };
  for (const TBytes& in : inputs) {
    LoadText(x, in);
    for (const String& w : {String(u"\xD800\xD800\xD800\xD800"), String(100000, u'-'), String(u"\0\0\0\0", 4)})
      (void)x->GetHyphenationPositions(w);
  }
  EXPECT_EQ(Positions(x, String(100000, u'-')).size(), 0u);
}

// Dictionaries that python3-pyphen made with the hyphen-en-us and hyphen-ru
// patterns (tools/golden/hyphenation.py), against pyphen's own positions.
void CheckAgainstPyphen(const char* lang, const char* dict, const char* table) {
  THtLanguage* l = THtLanguage::GetLanguage(UTF8ToString(lang));
  TFileStream st(UTF8ToString(dict), fmOpenRead);
  l->LoadHyphenationfromStream(&st);
  std::ifstream f(table);
  ASSERT_TRUE(f) << table;
  std::string line;
  int words = 0, bad = 0;
  while (std::getline(f, line)) {
    std::istringstream cols(line);
    std::string word, upper, title, pos;
    std::getline(cols, word, '\t');
    std::getline(cols, upper, '\t');
    std::getline(cols, title, '\t');
    std::getline(cols, pos);
    TCardinalArray want;
    std::istringstream ps(pos);
    for (Cardinal p; ps >> p;) want.push_back(p);
    for (const std::string& form : {word, upper, title}) {
      const TCardinalArray got = Positions(l, UTF8ToString(form));
      if (got != want && ++bad < 10) ADD_FAILURE() << lang << " " << form << ": " << got.size() << " positions";
    }
    ++words;
  }
  EXPECT_EQ(bad, 0) << lang;
  EXPECT_GT(words, 500) << lang;
}

TEST_F(Hyphenation, AgreesWithPyphen) {
  CheckAgainstPyphen("en", "tests/fixtures/draw/hyphen_en.txt", "tests/fixtures/draw/hyphen_en.tsv");
  CheckAgainstPyphen("ru", "tests/fixtures/draw/hyphen_ru.txt", "tests/fixtures/draw/hyphen_ru.tsv");
}

}  // namespace
