// head: the font header.
#pragma once

#include "fonts/otffont.h"

class TOTFFontHeaderTable : public TOTFTable {
  VM_CLASS(TOTFFontHeaderTable, TOTFTable)
 public:
  using TOTFTable::TOTFTable;

  Word majorVersion = 0;
  Word minorVersion = 0;
  Cardinal fontRevision = 0;
  Cardinal checkSumAdjustment = 0;
  Cardinal magicNumber = 0;
  Word flags = 0;
  Word unitsPerEm = 0;
  Int64 created = 0;  // seconds since 1904-01-01 00:00
  Int64 modified = 0;
  SmallInt xMin = 0;
  SmallInt yMin = 0;
  SmallInt xMax = 0;
  SmallInt yMax = 0;
  Word macStyle = 0;
  Word lowestRecPPEM = 0;
  SmallInt fontDirectionHint = 0;
  SmallInt indexToLocFormat = 0;
  SmallInt glyphDataFormat = 0;
  // modified is written as it stands instead of with the time of the save:
  // fonts whose output must be the same on every run (those a PDF embeds,
  // written into page HTML).
  bool KeepDates = false;

 protected:
  void ReadData(TOTFReader& R) override;
  // Recomputes the bounds and the loca format from the glyph records and, unless
  // KeepDates is set, stamps modified with the time of the save.
  void WriteData(TOTFWriter& W) override;
};

// The current local time as whole seconds since 1904-01-01 00:00.
Int64 OTFTimeNow();
