/*
 * Finds where a word may be broken. A language loads its word list into a dictionary under
 * upper-cased words, and a request upper-cases its word the same way before looking it up. Only
 * when the list lacks the word, and the language is Russian, are breaks worked out from the vowels
 * on each request.
 */
#include "draw/hyphenation.h"

#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtHyphenItem)
VM_IMPLEMENT_CLASS(THtLanguage)

namespace {

THtObjectDictionary* Languages = nullptr;

// One shared empty array serves the requests without breaks, so they get a valid pointer and
// allocate nothing.
const THtHyphenPositions& NoPositions() {
  static const THtHyphenPositions empty = std::make_shared<const TCardinalArray>();
  return empty;
}

// Upper-case Russian vowels; the short i (U+0419) counts as one.
constexpr StringView kRussianVowels = u"\u0401\u0410\u0415\u0418\u0419\u041E\u0423\u042B\u042D\u042E\u042F";
constexpr Char kShortI = u'\u0419';

// Breaks between syllables: after a run of consonants and the vowel that
// follows, before the next consonant; a short i stays with its vowel.
TCardinalArray RussianPositions(const String& U) {
  TCardinalArray r;
  const Integer n = Integer(U.size());
  auto V = [&](Integer i) { return kRussianVowels.find(U[i - 1]) != StringView::npos; };  // 1-based
  Integer vowels = 0;
  for (Integer i = 1; i <= n && vowels < 2; ++i) vowels += V(i);
  if (vowels < 2) return r;
  // Breaks go no further than the last vowel, so the final part keeps one; when that vowel ends
  // the word, the limit is one less, so at least two letters move down.
  Integer last = n;
  while (last >= 2 && !V(last)) --last;
  if (last < 2) last = 1;
  if (last == n) last = n - 1;
  Integer i = 1;
  // Traced for МОЛОКО, where last is 5: i passes М and О and gives 3, then Л and О and gives 5, so
  // МО-ЛО-КО. In ЗАЙКА the short i is stepped over, giving 4.
  while (i < last) {
    const bool c = V(i);
    while (i <= last && V(i) == c) ++i;
    ++i;
    if (c)
      while (i <= last && V(i)) ++i;
    if (i <= last && U[i - 1] == kShortI && V(i - 1)) ++i;
    if (i <= last) r.push_back(Cardinal(i));
  }
  return r;
}

}  // namespace

THtLanguage* THtLanguage::GetLanguage(const String& LangCode) {
  if (!Languages) Languages = new THtObjectDictionary(16, true, HtKeyField<&THtLanguage::Name>);
  TObject* found = nullptr;
  if (Languages->TryGetValue(LangCode, found)) return static_cast<THtLanguage*>(found);
  auto* lang = new THtLanguage(LangCode);
  Languages->Add(LangCode, lang);
  return lang;
}

// Pointers from GetLanguage are dead after this; a later request starts a new registry.
void THtLanguage::FreeLanguages() { FreeAndNil(Languages); }

void THtLanguage::AddHyphenation(const String& Word, TCardinalArray APositions) {
  if (!Hyphen) Hyphen = std::make_unique<THtObjectDictionary>(32001, true, HtKeyField<&THtHyphenItem::Word>);
  auto* item = new THtHyphenItem(AnsiUpperCase(Word), std::make_shared<const TCardinalArray>(std::move(APositions)));
  Hyphen->Add(item->Word, item);
}

void THtLanguage::LoadHyphenationfromStream(TStream* ST) {
  TStringList lines;
  lines.LoadFromStream(ST);
  const Integer count = lines.Count();
  for (Integer li = 0; li < count; ++li) {
    const String line = lines[li];
    const size_t blank = line.find(u' ');
    const size_t a = blank == String::npos ? 0 : blank + 1;  // 1-based position of the blank
    TCardinalArray positions;
    Cardinal hyphens = 0;
    // For "banana ba-na-na", a is 7 and the hyphens stand at 9 and 12, which gives positions 3 and
    // 5.
    for (size_t i = a; i < line.size(); ++i)
      if (line[i] == u'-') {
        ++hyphens;
        // Letters before this hyphen plus one.
        positions.push_back(Cardinal(i + 1 - a - hyphens + 1));
      }
    AddHyphenation(blank == String::npos ? String() : line.substr(0, blank), std::move(positions));
  }
}

THtHyphenPositions THtLanguage::GetHyphenationPositions(const String& Word) const {
  if (Word.size() <= 3) return NoPositions();
  const String U = AnsiUpperCase(Word);
  // A listed word wins even when its array is empty, so listing a word without hyphens keeps the
  // Russian rule from breaking it.
  if (Hyphen) {
    TObject* found = nullptr;
    if (Hyphen->TryGetValue(U, found)) return static_cast<THtHyphenItem*>(found)->Positions;
  }
  if (Name == u"ru") {
    TCardinalArray r = RussianPositions(U);
    if (!r.empty()) return std::make_shared<const TCardinalArray>(std::move(r));
  }
  return NoPositions();
}
