// hhea: the horizontal header.
#pragma once

#include "fonts/otffont.h"

class TOTFHHeaderTable : public TOTFTable {
  VM_CLASS(TOTFHHeaderTable, TOTFTable)
 public:
  using TOTFTable::TOTFTable;

  Word majorVersion = 0;
  Word minorVersion = 0;
  SmallInt ascender = 0;
  SmallInt descender = 0;
  SmallInt lineGap = 0;
  Word advanceWidthMax = 0;
  SmallInt minLeftSideBearing = 0;
  SmallInt minRightSideBearing = 0;
  SmallInt xMaxExtent = 0;
  SmallInt caretSlopeRise = 0;
  SmallInt caretSlopeRun = 0;
  SmallInt caretOffset = 0;
  SmallInt reserved[4] = {};
  SmallInt metricDataFormat = 0;
  Word numberOfHMetrics = 0;

 protected:
  void ReadData(TOTFReader& R) override;
  // numberOfHMetrics and advanceWidthMax follow hmtx; the side bearing extremes
  // are recomputed over every glyph with contours (kept as read for a font
  // without glyph records).
  void WriteData(TOTFWriter& W) override;
};
