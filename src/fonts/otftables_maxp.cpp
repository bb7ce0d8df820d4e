#include "fonts/otftables_maxp.h"

#include <algorithm>

#include "fonts/otftables_glyf.h"

VM_IMPLEMENT_CLASS(TOTFMaxProfileTable)

namespace {
constexpr Cardinal kVersion05 = 0x00005000;
constexpr Cardinal kVersion10 = 0x00010000;
}  // namespace

void TOTFMaxProfileTable::ReadData(TOTFReader& R) {
  version = R.U32();
  numGlyphs = R.U16();
  if (version != kVersion10) return;
  maxPoints = R.U16();
  maxContours = R.U16();
  maxCompositePoints = R.U16();
  maxCompositeContours = R.U16();
  maxZones = R.U16();
  maxTwilightPoints = R.U16();
  maxStorage = R.U16();
  maxFunctionDefs = R.U16();
  maxInstructionDefs = R.U16();
  maxStackElements = R.U16();
  maxSizeOfInstructions = R.U16();
  maxComponentElements = R.U16();
  maxComponentDepth = R.U16();
}

void TOTFMaxProfileTable::WriteData(TOTFWriter& W) {
  const TOTFGlyphTable* glyf = Font ? Font->Glyf : nullptr;
  if (glyf && glyf->HasRecords()) {
    numGlyphs = Word(glyf->GlyphCount());
    Integer points = 0, contours = 0;
    for (const TOTFGlyph& g : glyf->Glyphs) {
      if (g.NumberOfContours <= 0 || g.EndPoints.empty()) continue;
      points = std::max<Integer>(points, Integer(g.EndPoints.back()) + 1);
      contours = std::max<Integer>(contours, g.NumberOfContours);
    }
    maxPoints = Word(points);
    maxContours = Word(contours);
  }

  W.U32(version);
  W.U16(numGlyphs);
  if (version == kVersion05) return;
  W.U16(maxPoints);
  W.U16(maxContours);
  W.U16(maxCompositePoints);
  W.U16(maxCompositeContours);
  W.U16(maxZones);
  W.U16(maxTwilightPoints);
  W.U16(maxStorage);
  W.U16(maxFunctionDefs);
  W.U16(maxInstructionDefs);
  W.U16(maxStackElements);
  W.U16(maxSizeOfInstructions);
  W.U16(maxComponentElements);
  W.U16(maxComponentDepth);
}
