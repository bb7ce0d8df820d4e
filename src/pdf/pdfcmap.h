// Character maps of PDF fonts: codes to Unicode from a simple font's Encoding
// dictionary or from a ToUnicode CMap stream, and the ToUnicode CMap writer.
#pragma once

#include <functional>
#include <vector>

#include "draw/cmap.h"

class TEncoding;
class TPDFArray;
class THtPDFWriter;
class TPDFDictionary;

class TPDFCMap : public THtCMap {
  VM_CLASS(TPDFCMap, THtCMap)
 public:
  TPDFCMap() = default;
  // The map of a simple font's Encoding dictionary: the base encoding in FMap's
  // first 256 entries with the Differences over it. FillMap is not run. Raises
  // EConvertError for an "afii" name whose number is not decimal.
  explicit TPDFCMap(TPDFDictionary* D);

  // 1 Unicode or two-byte identity, 2 WinAnsi, 3 MacRoman, 4 another base
  // encoding, 0 without an Encoding dictionary.
  Byte Kind = 0;
  Word CodePage = 0;
  // The code page's decoder. The platform's encodings live as long as the
  // program, so the map never frees it.
  TEncoding* Encoding = nullptr;
  // 2 when shown strings are big-endian byte pairs, else one byte per code.
  Integer CodeBytes = 0;

  // An Encoding dictionary without BaseEncoding: its differences are from the
  // font's own encoding. Each code below 256 that the Differences leave alone
  // takes ABase's value (0 leaves it unmapped).
  bool HasBase() const { return FHasBase; }
  void FillBase(const std::function<Cardinal(Byte ACode)>& ABase);

  // Shown string bytes to text by CodeBytes.
  String DecodeText(const TBytes& B) const;
  // Each code below ACodes that no range holds gets AText(code) when that is
  // text (ranges already there keep every code they hold); then the lookup is
  // filled.
  void FillGaps(Cardinal ACodes, const std::function<String(Word ACode)>& AText);

  // The map of a font program's own encoding, the glyph name of each code
  // (index) given: names the glyph-name list knows, and the "uniXXXX",
  // "uXXXX[XX]" and "afiiN" forms, give their characters; every other code keeps
  // its Windows-1252 character. Nil when no name maps.
  static TPDFCMap* FromGlyphNames(const std::vector<String>& ANames);

 private:
  bool FHasBase = true;
  // The codes below 256 the Differences name.
  std::vector<bool> FNamed;
};

// The afii numbers of Cyrillic glyph names; built at the document readers'
// start-up, freed at their shut-down.
extern TPDFCMap* AfiiCMap;
void BuildAfiiCMap();
void FreeAfiiCMap();

// The Unicode value (and a second one, else 0) of a Differences glyph name by
// the encoding rules: one character, the glyph list, "uniXXXX", "uXXXX[XX]",
// "afiiN", or the first character. 0 when nothing applies.
// AFirstLetter false leaves out the last rule (a name that is no known form
// maps to nothing).
void PDFGlyphNameToUnicode(const String& AName, Integer& U, Integer& U2, bool AFirstLetter = true);

// Each name of a Differences array with the code it lands on (a number sets the
// code of the name after it; the codes are not checked).
void WalkDifferences(TPDFArray* ADiffs, const std::function<void(Int64 ACode, const String& AName)>& AVisit);

// The text of a ToUnicode CMap for the map's ranges.
void WriteToUnicodeCMap(const THtCMap* M, THtPDFWriter& W);

// A ToUnicode CMap stream's decoded bytes read into a new map (the caller owns
// it). Never raises on malformed maps.
TPDFCMap* ReadToUnicodeMapData(const TBytes& AData);

// One character per byte pair, high byte first; an odd last byte is dropped.
String UTF16BEToString(const TBytes& ABytes);
