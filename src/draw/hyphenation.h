// Hyphenation: per-language dictionaries of hyphenated words, with a syllable
// rule for Russian words that the dictionary lacks. Languages live in one
// process-wide registry by code until the drawing layer shuts down.
#pragma once

#include <memory>
#include <vector>

#include "core/dictionaries.h"

class TStream;

using TCardinalArray = std::vector<Cardinal>;
// Break positions as the dictionary hands them out: the stored array itself,
// shared with the caller, never nil.
using THtHyphenPositions = std::shared_ptr<const TCardinalArray>;

class THtHyphenItem : public TObject {
  VM_CLASS(THtHyphenItem, TObject)
 public:
  THtHyphenItem(const String& AWord, THtHyphenPositions APositions)
      : Word(AWord), Positions(std::move(APositions)) {}
  String Word;  // upper-cased; the key
  THtHyphenPositions Positions;
};

class THtLanguage : public TObject {
  VM_CLASS(THtLanguage, TObject)
 public:
  explicit THtLanguage(const String& AName) : Name(AName) {}

  // The registered language of this code (compared exactly), made on first request.
  static THtLanguage* GetLanguage(const String& LangCode);
  // Frees every language; part of the drawing layer's shut-down.
  static void FreeLanguages();

  // Lines of "word hy-phen-at-ed": a byte order mark selects the encoding, else
  // the ANSI code page applies.
  void LoadHyphenationfromStream(TStream* ST);
  // Stores the positions under the upper-cased word, replacing an earlier item.
  void AddHyphenation(const String& Word, TCardinalArray APositions);
  // 1-based positions before which a hyphen may go; none for 3 characters or fewer.
  THtHyphenPositions GetHyphenationPositions(const String& Word) const;

  String Name;
  // Items by word; nil until the first AddHyphenation.
  std::unique_ptr<THtObjectDictionary> Hyphen;
};
