/*
 * Splits the metrics into pairs of advance and bearing, then bare bearings for the remaining
 * glyphs, and writes them back in that order. The horizontal header and maxp supply the counts and
 * must be loaded first.
 */
#include "fonts/otftables_hmtx.h"

#include <algorithm>

#include "fonts/otftables_hhea.h"
#include "fonts/otftables_maxp.h"

VM_IMPLEMENT_CLASS(TOTFHMetricsTable)

void TOTFHMetricsTable::ReadData(TOTFReader& R) {
  if (!Font || !Font->Hhea || !Font->Maxp) {
    FRaw = true;
    FRawData = R.Bytes(R.Size());
    return;
  }
  const Integer n = Font->Hhea->numberOfHMetrics;
  const size_t glyphs = Font->Maxp->numGlyphs;
  // Metrics beyond the glyph count are not needed; each glyph needs an entry.
  const size_t metrics = std::min<size_t>(size_t(n), glyphs);
  // For 10 glyphs with 4 metrics, 24 bytes hold 4 pairs and 4 bearings, so 8 glyphs are covered.
  const size_t held = R.Size() < 4 * metrics ? R.Size() / 4 : metrics + (R.Size() - 4 * metrics) / 2;
  if (held < glyphs) OTFTooFewGlyphs(Tag, Integer(held), Integer(glyphs));
  Metrics.resize(size_t(n));
  for (TOTFHMetric& m : Metrics) {
    m.advanceWidth = R.U16();
    m.lsb = R.S16();
  }
  LeftSideBearings.resize(size_t(std::max<Integer>(0, Integer(Font->Maxp->numGlyphs) - n)));
  for (SmallInt& l : LeftSideBearings) l = R.S16();
}

void TOTFHMetricsTable::WriteData(TOTFWriter& W) {
  if (FRaw) {
    W.Bytes(FRawData);
    return;
  }
  for (const TOTFHMetric& m : Metrics) {
    W.U16(m.advanceWidth);
    W.S16(m.lsb);
  }
  for (SmallInt l : LeftSideBearings) W.S16(l);
}
