// The glyph-name list: PostScript glyph names to Unicode values.
#pragma once

#include "core/dictionaries.h"

class TGlyphNameRec : public TObject {
  VM_CLASS(TGlyphNameRec, TObject)
 public:
  TGlyphNameRec() = default;
  TGlyphNameRec(const String& AName, Word ACode, Word ACode2) : Name(AName), Code(ACode), Code2(ACode2) {}

  String Name;  // the key
  Word Code = 0;
  Word Code2 = 0;  // second value of a two-letter ligature name, else 0
};

// Owns its records; a name added twice keeps the later record.
class TAdobeGlyphList : public THtObjectDictionary {
  VM_CLASS(TAdobeGlyphList, THtObjectDictionary)
 public:
  explicit TAdobeGlyphList(Integer ACapacity = 65535);

  void Add(const String& AName, Word ACode, Word ACode2 = 0);
  // The value of the name; else, for a name with a "." after its first character,
  // the value of the part before the first "."; else 0.
  Word GetUnicode(StringView AName) const;
  // Both values of the name, by the same rule as GetUnicode; (0, 0) when unknown.
  void GetUnicodePair(StringView AName, Word& ACode, Word& ACode2) const;

 private:
  const TGlyphNameRec* Lookup(StringView AName) const;
  const TGlyphNameRec* LookupWithSuffix(StringView AName) const;
};

// The one instance, built at the font engine's start-up (LoadFontTables).
extern TAdobeGlyphList* AdobeGlyphList;
