// Word list numbering shared by the DOCX, DOC and RTF readers: number formats,
// level texts with their placeholders, labels, bullets and the marker rules of
// the style sheet.
#pragma once

#include <unordered_map>

#include "convert/wordmodel/wordprops.h"

// Word's number-format codes (nfc), as DOC and RTF store them; DOCX names map to
// them through WordNumberFormatByName.
enum TWordNumberFormat : Integer {
  wnfDecimal = 0,
  wnfUpperRoman = 1,
  wnfLowerRoman = 2,
  wnfUpperLetter = 3,
  wnfLowerLetter = 4,
  wnfOrdinal = 5,
  wnfCardinalText = 6,
  wnfOrdinalText = 7,
  wnfDecimalZero = 22,
  wnfBullet = 23,
  wnfNone = 255,
};

// The levels a Word list definition holds.
constexpr Integer kWordListLevels = 9;

// One level of a list definition, with its overrides applied.
struct TWordListLevel {
  Integer Format = wnfDecimal;
  // The number text: literal characters, and characters 0 to 8 standing for the
  // number of that level (DOC and RTF store it so; DOCX's "%1" becomes 0).
  String Text;
  Integer StartAt = 1;
  // When this level starts again: -1 after an item of any higher level (Word's
  // default), 0 to 8 after an item of that level or a higher one, -2 never.
  Integer RestartAfter = -1;
  // The font of the number text: a bullet in a symbol font is mapped to Unicode.
  String FontName;
  TWordParaProps Para;
  TWordRunProps Run;
  bool Ordered() const { return Format != wnfBullet && Format != wnfNone; }
};

// DOCX's w:numFmt value as a format code; an unknown name counts as decimal, as Word
// shows it.
Integer WordNumberFormatByName(StringView AName);
// A format code as a CSS list-style-type: bullets are "disc", codes without a list
// type "none", never an empty text.
String WordNumberFormatToCSS(Integer AFormat);
// The label of the N-th item in the format ("iv", "AB", "07"); empty for bullets and none.
String WordNumberLabel(Integer AFormat, Integer N);
// The same added to AOut.
void WordAppendNumberLabel(String& AOut, Integer AFormat, Integer N);
// The "style" of the list element that holds items of the level: a number stands
// inside its item, so a list without indent keeps it on the page.
String WordListContainerStyle(const TWordListLevel& ALevel);
// DOCX's level text ("%1.%2)") in the stored form (placeholders 0 to 8).
String WordLevelTextFromDOCX(StringView AText);
// A bullet's character as Unicode: Symbol and Wingdings codes mapped, a private-use
// code of another font moved down, an empty text a bullet.
String WordBulletText(const TWordListLevel& ALevel);
// The marker text of an item at ALevel with the counters of levels 0..ALevel: the
// placeholders replaced by their labels, or the bullet.
String WordMarkerText(const TWordListLevel* ALevels, Integer ALevelCount, Integer ALevel, const Integer* ACounters);
// The CSS content of a level's ::marker rule: the level's own number as a counter,
// the numbers of higher levels through counters() where the text joins them with one
// separator in the same format, the literal characters as strings.
String WordMarkerContent(const TWordListLevel* ALevels, Integer ALevelCount, Integer ALevel);

// The numbers of one list's items as the document goes on: an item counts at its
// level and starts the deeper levels again (as each level's RestartAfter says).
class TWordListCounter {
 public:
  // Counts an item at ALevel of the nine levels and gives its marker text ("4.",
  // "a)", a bullet); empty for a level out of range.
  String Next(const TWordListLevel* ALevels, Integer ALevel);
  // The number the last item at ALevel got; 0 for a level out of range.
  Integer Number(Integer ALevel) const { return ALevel >= 0 && ALevel < kWordListLevels ? FCounters[ALevel] : 0; }

 private:
  Integer FCounters[kWordListLevels] = {};
  bool FStarted[kWordListLevels] = {};
};

// The ::marker rules of a document's lists: one class per distinct rule, so a
// document with thousands of list overrides of a few lists writes a few rules.
class TWordMarkerRules {
 public:
  // The class for the level's marker ("lm3"); empty when the level needs no rule.
  String ClassFor(const TWordListLevel* ALevels, Integer ALevelCount, Integer ALevel);
  // Every rule made so far.
  const String& CSS() const { return FCSS; }

 private:
  std::unordered_map<String, String> FByContent;
  String FCSS;
};
