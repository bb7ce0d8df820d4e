/*
 * Reads the horizontal header and, on a save, refreshes its derived fields from the metrics and
 * glyph records before writing them. On load the dependency runs the other way: the metrics need
 * numberOfHMetrics, so this header must be read before them.
 */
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
  // Metrics kept as raw bytes take neither branch, so the count that was read still describes
  // those bytes.
  if (!hmtx) {
    numberOfHMetrics = 0;
  } else if (hmtx->HasRecords()) {
    numberOfHMetrics = Word(hmtx->Metrics.size());
    Integer advMax = 0;
    for (const TOTFHMetric& m : hmtx->Metrics) advMax = std::max<Integer>(advMax, m.advanceWidth);
    advanceWidthMax = Word(advMax);
    if (glyf && glyf->HasRecords()) {
      // Every glyph counts with its own advance (the last metric's beyond the
      // metrics) and side bearing; glyphs without contours have no extent.
      const size_t n = hmtx->Metrics.size();
      const Integer lastAdvance = n ? hmtx->Metrics.back().advanceWidth : 0;
      Integer extMax = 0, lsbMin = 0, rsbMin = 0;
      bool any = false;
      for (size_t i = 0; i < glyf->Glyphs.size(); ++i) {
        const TOTFGlyph& g = glyf->Glyphs[i];
        // Composites have a negative contour count and therefore take part.
        if (g.Empty || g.NumberOfContours == 0) continue;
        Integer advance = lastAdvance, lsb = 0;
        if (i < n) {
          advance = hmtx->Metrics[i].advanceWidth;
          lsb = hmtx->Metrics[i].lsb;
        } else if (i - n < hmtx->LeftSideBearings.size()) {
          // With 3 metrics, glyph 5 takes bearing 2; a glyph past both lists keeps 0.
          lsb = hmtx->LeftSideBearings[i - n];
        }
        const Integer width = Integer(g.XMax) - g.XMin;
        // Advance 600, bearing 50 and bounds 40 to 540 give width 500, right bearing 50 and extent
        // 550.
        const Integer rsb = advance - lsb - width, extent = lsb + width;
        // The first glyph seeds the extremes: starting from 0, bearings of 20 and 35 would give a
        // minimum of 0.
        lsbMin = any ? std::min(lsbMin, lsb) : lsb;
        rsbMin = any ? std::min(rsbMin, rsb) : rsb;
        extMax = any ? std::max(extMax, extent) : extent;
        any = true;
      }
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
