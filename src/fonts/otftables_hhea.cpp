#include "fonts/otftables_hhea.h"

#include <algorithm>

#include "fonts/otftables_glyf.h"
#include "fonts/otftables_hmtx.h"

VM_IMPLEMENT_CLASS(TOTFHHeaderTable)

void TOTFHHeaderTable::ReadData(TOTFReader& R) {
  majorVersion = R.U16();
  minorVersion = R.U16();
  ascender = R.S16();
  descender = R.S16();
  lineGap = R.S16();
  advanceWidthMax = R.U16();
  minLeftSideBearing = R.S16();
  minRightSideBearing = R.S16();
  xMaxExtent = R.S16();
  caretSlopeRise = R.S16();
  caretSlopeRun = R.S16();
  caretOffset = R.S16();
  for (SmallInt& r : reserved) r = R.S16();
  metricDataFormat = R.S16();
  numberOfHMetrics = R.U16();
}

void TOTFHHeaderTable::WriteData(TOTFWriter& W) {
  const TOTFHMetricsTable* hmtx = Font ? Font->Hmtx : nullptr;
  const TOTFGlyphTable* glyf = Font ? Font->Glyf : nullptr;
  if (!hmtx) {
    numberOfHMetrics = 0;
  } else if (hmtx->HasRecords()) {
    numberOfHMetrics = Word(hmtx->Metrics.size());
    if (glyf && glyf->HasRecords()) {
      Integer advMax = 0, extMax = 0, lsbMin = 32767, rsbMin = 32767;
      const size_t n = std::min(hmtx->Metrics.size(), glyf->Glyphs.size());
      for (size_t i = 0; i < n; ++i) {
        const TOTFHMetric& m = hmtx->Metrics[i];
        const TOTFGlyph& g = glyf->Glyphs[i];
        const Integer width = Integer(g.XMax) - g.XMin;
        advMax = std::max<Integer>(advMax, m.advanceWidth);
        lsbMin = std::min<Integer>(lsbMin, m.lsb);
        rsbMin = std::min<Integer>(rsbMin, Integer(m.advanceWidth) - m.lsb - width);
        extMax = std::max<Integer>(extMax, m.lsb + width);
      }
      advanceWidthMax = Word(advMax);
      minLeftSideBearing = SmallInt(lsbMin);
      minRightSideBearing = SmallInt(rsbMin);
      xMaxExtent = SmallInt(extMax);
    }
  }

  W.U16(majorVersion);
  W.U16(minorVersion);
  W.S16(ascender);
  W.S16(descender);
  W.S16(lineGap);
  W.U16(advanceWidthMax);
  W.S16(minLeftSideBearing);
  W.S16(minRightSideBearing);
  W.S16(xMaxExtent);
  W.S16(caretSlopeRise);
  W.S16(caretSlopeRun);
  W.S16(caretOffset);
  for (SmallInt r : reserved) W.S16(r);
  W.S16(metricDataFormat);
  W.U16(numberOfHMetrics);
}
