/*
 * Reads and writes the glyph count and the limits that follow it, bringing them into line with the
 * glyph outlines on saving. Loading takes the fields in stored order. Saving, when the font has
 * glyph records, first makes one pass over the glyphs, taking simple ones directly and sending
 * composite ones through a counter that follows their components. The results replace the table's
 * own fields before these are written, so a save also changes the object in memory.
 */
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
  // Any version but 1.0 ends the read here, and the limits below keep the values they had, zero in
  // a new table.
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

namespace {
// What a composite glyph adds up to through its components: points and
// contours of the simple glyphs it is made of, and its nesting depth (1 when
// every component is simple).
struct TCompositeSums {
  Integer Points = 0, Contours = 0, Depth = 0;
};

// Walks the component tree depth first and remembers the sums of each finished glyph, so a part
// shared by many composites is counted once. For example, if B uses one simple glyph of 10 points
// and 1 contour, and C uses that glyph plus B, then B gives 10, 1, depth 1 and C gives 20, 2,
// depth 2. The glyph vector is held by reference and must outlive the counter unchanged.
class TCompositeCounter {
 public:
  explicit TCompositeCounter(const std::vector<TOTFGlyph>& Glyphs) : FGlyphs(Glyphs), FMemo(Glyphs.size()) {}

  TCompositeSums Sums(size_t Index, Integer Level = 0) {
    // The reference survives the recursive calls below because FMemo gets its full size in the
    // constructor and never grows.
    Entry& e = FMemo[Index];
    if (e.State == 2) return e.Sums;
    // A component cycle or a chain deeper than any real font ends here.
    if (e.State == 1 || Level > kMaxLevel) return {};
    // Set before the components are walked: a glyph reached again through itself then adds zero
    // points, contours and depth instead of recursing forever.
    e.State = 1;
    TCompositeSums s;
    s.Depth = 1;
    for (const TOTFComponent& c : FGlyphs[Index].Components()) {
      // The index comes from the font data and operator[] does not check it, so a component beyond
      // the glyph list is skipped.
      if (c.GlyphIndex >= FGlyphs.size()) continue;
      const TOTFGlyph& base = FGlyphs[c.GlyphIndex];
      if (base.Empty) continue;
      if (base.NumberOfContours > 0) {
        // EndPoints holds the last point index of each contour, so end points 3 and 9 mean 10
        // points.
        s.Points += base.EndPoints.empty() ? 0 : Integer(base.EndPoints.back()) + 1;
        s.Contours += base.NumberOfContours;
      } else if (base.NumberOfContours < 0) {
        const TCompositeSums inner = Sums(c.GlyphIndex, Level + 1);
        s.Points += inner.Points;
        s.Contours += inner.Contours;
        s.Depth = std::max(s.Depth, inner.Depth + 1);
      }
    }
    e.State = 2;
    e.Sums = s;
    return s;
  }

 private:
  static constexpr Integer kMaxLevel = 64;
  struct Entry {
    int State = 0;  // 0 not seen, 1 being counted, 2 done
    TCompositeSums Sums;
  };
  const std::vector<TOTFGlyph>& FGlyphs;
  std::vector<Entry> FMemo;
};
}  // namespace

void TOTFMaxProfileTable::WriteData(TOTFWriter& W) {
  // Without a font, a glyf table or its records, the fields go out as they stand.
  const TOTFGlyphTable* glyf = Font ? Font->Glyf : nullptr;
  if (glyf && glyf->HasRecords()) {
    numGlyphs = Word(glyf->GlyphCount());
    Integer points = 0, contours = 0, compositePoints = 0, compositeContours = 0, elements = 0, depth = 0;
    TCompositeCounter counter(glyf->Glyphs);
    for (size_t i = 0; i < glyf->Glyphs.size(); ++i) {
      const TOTFGlyph& g = glyf->Glyphs[i];
      if (g.Empty) continue;  // saved without outline
      if (g.NumberOfContours < 0) {
        const TCompositeSums s = counter.Sums(i);
        compositePoints = std::max(compositePoints, s.Points);
        compositeContours = std::max(compositeContours, s.Contours);
        depth = std::max(depth, s.Depth);
        // Counts direct components only, including those the counter skips; nested ones show up in
        // the depth.
        elements = std::max<Integer>(elements, Integer(g.Components().size()));
        continue;
      }
      if (g.NumberOfContours == 0 || g.EndPoints.empty()) continue;
      points = std::max<Integer>(points, Integer(g.EndPoints.back()) + 1);
      contours = std::max<Integer>(contours, g.NumberOfContours);
    }
    maxPoints = Word(points);
    maxContours = Word(contours);
    maxCompositePoints = Word(compositePoints);
    maxCompositeContours = Word(compositeContours);
    maxComponentElements = Word(elements);
    maxComponentDepth = Word(depth);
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
