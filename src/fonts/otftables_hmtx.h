// hmtx: advance widths and left side bearings.
#pragma once

#include "fonts/otffont.h"

struct TOTFHMetric {
  Word advanceWidth = 0;
  SmallInt lsb = 0;
};

class TOTFHMetricsTable : public TOTFTable {
  VM_CLASS(TOTFHMetricsTable, TOTFTable)
 public:
  using TOTFTable::TOTFTable;

  // numberOfHMetrics (hhea) entries.
  std::vector<TOTFHMetric> Metrics;
  // The side bearings of the glyphs beyond the metrics (maxp numGlyphs in all).
  std::vector<SmallInt> LeftSideBearings;

  // False when the table is kept as bytes (its counts were unknown on load).
  bool HasRecords() const { return !FRaw; }

 protected:
  // Without hhea or maxp the counts are unknown: the bytes are kept as read and
  // written back unchanged.
  void ReadData(TOTFReader& R) override;
  void WriteData(TOTFWriter& W) override;

 private:
  bool FRaw = false;
  TBytes FRawData;
};
