// OS/2: metrics and classification for the platforms.
#pragma once

#include "fonts/otffont.h"

class TOTFOS2Table : public TOTFTable {
  VM_CLASS(TOTFOS2Table, TOTFTable)
 public:
  using TOTFTable::TOTFTable;

  // The version 5 layout; fields the table's version lacks are zero.
  Word version = 0;
  SmallInt xAvgCharWidth = 0;
  Word usWeightClass = 0;
  Word usWidthClass = 0;
  Word fsType = 0;
  SmallInt ySubscriptXSize = 0;
  SmallInt ySubscriptYSize = 0;
  SmallInt ySubscriptXOffset = 0;
  SmallInt ySubscriptYOffset = 0;
  SmallInt ySuperscriptXSize = 0;
  SmallInt ySuperscriptYSize = 0;
  SmallInt ySuperscriptXOffset = 0;
  SmallInt ySuperscriptYOffset = 0;
  SmallInt yStrikeoutSize = 0;
  SmallInt yStrikeoutPosition = 0;
  SmallInt sFamilyClass = 0;
  Byte panose[10] = {};
  Cardinal ulUnicodeRange1 = 0;
  Cardinal ulUnicodeRange2 = 0;
  Cardinal ulUnicodeRange3 = 0;
  Cardinal ulUnicodeRange4 = 0;
  Byte achVendID[4] = {};
  Word fsSelection = 0;
  Word usFirstCharIndex = 0;
  Word usLastCharIndex = 0;
  SmallInt sTypoAscender = 0;
  SmallInt sTypoDescender = 0;
  SmallInt sTypoLineGap = 0;
  Word usWinAscent = 0;
  Word usWinDescent = 0;
  Cardinal ulCodePageRange1 = 0;
  Cardinal ulCodePageRange2 = 0;
  SmallInt sxHeight = 0;
  SmallInt sCapHeight = 0;
  Word usDefaultChar = 0;
  Word usBreakChar = 0;
  Word usMaxContext = 0;
  Word usLowerOpticalPointSize = 0;
  Word usUpperOpticalPointSize = 0;

 protected:
  void ReadData(TOTFReader& R) override;
  // xAvgCharWidth is recomputed from hmtx: the rounded mean of every glyph's
  // non-zero advance.
  // Version 1 is written with 86 bytes, 5 and above with 100, any other with 96.
  void WriteData(TOTFWriter& W) override;
};
