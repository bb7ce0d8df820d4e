#include "fonts/otftables_head.h"

#include <algorithm>

#include "fonts/otftables_glyf.h"
#include "rtl/datetime.h"
#include "rtl/floattext.h"

VM_IMPLEMENT_CLASS(TOTFFontHeaderTable)

void TOTFFontHeaderTable::ReadData(TOTFReader& R) {
  majorVersion = R.U16();
  minorVersion = R.U16();
  fontRevision = R.U32();
  checkSumAdjustment = R.U32();
  magicNumber = R.U32();
  flags = R.U16();
  unitsPerEm = R.U16();
  created = Int64(R.U64());
  modified = Int64(R.U64());
  xMin = R.S16();
  yMin = R.S16();
  xMax = R.S16();
  yMax = R.S16();
  macStyle = R.U16();
  lowestRecPPEM = R.U16();
  fontDirectionHint = R.S16();
  indexToLocFormat = R.S16();
  glyphDataFormat = R.S16();
}

void TOTFFontHeaderTable::WriteData(TOTFWriter& W) {
  const TOTFGlyphTable* glyf = Font ? Font->Glyf : nullptr;
  if (glyf && glyf->HasRecords()) {
    // Every record takes part, empty ones too, so the bounds include the origin.
    Integer x0 = 32767, y0 = 32767, x1 = 0, y1 = 0;
    for (const TOTFGlyph& g : glyf->Glyphs) {
      x0 = std::min<Integer>(x0, g.XMin);
      y0 = std::min<Integer>(y0, g.YMin);
      x1 = std::max<Integer>(x1, g.XMax);
      y1 = std::max<Integer>(y1, g.YMax);
    }
    xMin = SmallInt(x0);
    yMin = SmallInt(y0);
    xMax = SmallInt(x1);
    yMax = SmallInt(y1);
    indexToLocFormat = glyf->UsesShortOffsets() ? 0 : 1;
  }
  // The creation date is the font's own (a font built here has its own from
  // when it was built); a save only marks the modification, unless the caller
  // keeps both so that the same input writes the same bytes.
  if (!KeepDates) modified = OTFTimeNow();

  W.U16(majorVersion);
  W.U16(minorVersion);
  W.U32(fontRevision);
  W.U32(checkSumAdjustment);
  W.U32(magicNumber);
  W.U16(flags);
  W.U16(unitsPerEm);
  W.U64(uint64_t(created));
  W.U64(uint64_t(modified));
  W.S16(xMin);
  W.S16(yMin);
  W.S16(xMax);
  W.S16(yMax);
  W.U16(macStyle);
  W.U16(lowestRecPPEM);
  W.S16(fontDirectionHint);
  W.S16(indexToLocFormat);
  W.S16(glyphDataFormat);
}

Int64 OTFTimeNow() { return Round((Now() - EncodeDate(1904, 1, 1)) * 86400.0); }
