// Base of fonts embedded in documents: metrics as the document describes them,
// an encoding map and the mappings between glyph ids, CIDs and Unicode, so that
// the font engine can repair and convert such a font without knowing the
// document format. Derived font classes fill the fields and own the maps.
#pragma once

#include "core/fontstyles.h"
#include "rtl/object.h"

class THtCMap;

class THtBaseFont : public TObject {
  VM_CLASS(THtBaseFont, TObject)
 public:
  String FontName;
  String FamilyName;
  Integer Ascent = 0;
  Integer Descent = 0;
  Integer UnderlinePosition = 0;
  Integer UnderlineThickness = 0;
  Integer ItalicAngle = 0;
  Integer MissingWidth = 0;
  THtFontStyles Style;
  Integer FirstChar = 0;
  // The font's encoding (code to Unicode), nil when it has none; set and freed
  // by the derived class.
  THtCMap* EncodingCMAP = nullptr;

  virtual Integer GetGlyphCount() { return 0; }
  virtual Double GetWidths(Integer GID) { return 0; }
  virtual Word UnicodetoGID(Word Code) { return 0; }
  virtual Word GIDtoUnicode(Word Code) { return 0; }
  virtual Word GIDtoCID(Word GID) { return 0; }
  // The font's ToUnicode map, owned by the font; nil when it has none.
  virtual THtCMap* ToUnicode() { return nullptr; }

  Integer GlyphCount() { return GetGlyphCount(); }
  Double Widths(Integer GID) { return GetWidths(GID); }

  // Sum of the widths of the text's UTF-16 units, in the font's units, kept in
  // single precision step by step.
  Single TextWidth(StringView Text);
};
