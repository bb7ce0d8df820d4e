// post: PostScript data and glyph names.
#pragma once

#include "fonts/otffont.h"

class TOTFPostScriptTable : public TOTFTable {
  VM_CLASS(TOTFPostScriptTable, TOTFTable)
 public:
  using TOTFTable::TOTFTable;

  Cardinal version = 0;      // 16.16
  Cardinal italicAngle = 0;  // 16.16
  SmallInt underlinePosition = 0;
  SmallInt underlineThickness = 0;
  Cardinal isFixedPitch = 0;
  Cardinal minMemType42 = 0;
  Cardinal maxMemType42 = 0;
  Cardinal minMemType1 = 0;
  Cardinal maxMemType1 = 0;
  // Version 2.0 glyph names: per glyph an index below 258 names a standard
  // Macintosh glyph name, an index of 258 or more the font's own name index - 258.
  Word numGlyphs = 0;
  std::vector<Word> glyphNameIndex;
  std::vector<TBytes> Names;

  // The glyph's name, empty when the glyph is not below numGlyphs.
  String GetGlyphName(Integer Glyph) const;

 protected:
  void ReadData(TOTFReader& R) override;
  // Written as version 2.0 with the glyph names when there are any (one index
  // per glyph of the font), else as version 3.0, the 32-byte header only.
  void WriteData(TOTFWriter& W) override;
};
