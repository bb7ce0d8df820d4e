// maxp: the maximum profile.
#pragma once

#include "fonts/otffont.h"

class TOTFMaxProfileTable : public TOTFTable {
  VM_CLASS(TOTFMaxProfileTable, TOTFTable)
 public:
  using TOTFTable::TOTFTable;

  Cardinal version = 0;  // 0x00005000 (CFF outlines) or 0x00010000
  Word numGlyphs = 0;
  // Version 1.0 fields, zero in a version 0.5 table.
  Word maxPoints = 0;
  Word maxContours = 0;
  Word maxCompositePoints = 0;
  Word maxCompositeContours = 0;
  Word maxZones = 0;
  Word maxTwilightPoints = 0;
  Word maxStorage = 0;
  Word maxFunctionDefs = 0;
  Word maxInstructionDefs = 0;
  Word maxStackElements = 0;
  Word maxSizeOfInstructions = 0;
  Word maxComponentElements = 0;
  Word maxComponentDepth = 0;

 protected:
  void ReadData(TOTFReader& R) override;
  // numGlyphs and the point, contour and component maxima follow the glyph
  // records when the font has them; the instruction limits are kept.
  void WriteData(TOTFWriter& W) override;
};
