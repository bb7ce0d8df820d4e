/*
 * Gives pages and off-screen bitmaps their base behaviour: a page fixes its pixel size from
 * millimetres and DPI once, at construction, and operations left to a back end throw when they are
 * reached here.
 */
#include "draw/page.h"

#include <cmath>

#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtPage)
VM_IMPLEMENT_CLASS(THtBitmap)

THtPage* THtPageClassMeta::Create(Single, Single, Integer, Integer) const { throw EAbstractError(); }
// Impl falls back to this when T is abstract and cannot be constructed.
THtBitmap* THtBitmapMeta::Create(Integer, Integer, bool) const { throw EAbstractError(); }

Integer MMToPixels(double AMM, Integer ADPI) {
  // For example, 210 mm at 96 DPI gives 793.7, so 794.
  const double v = std::nearbyint(AMM * ADPI / 25.4);  // the default rounding: halves to even
  // Negated so that NaN, which fails both comparisons, also yields 0; casting an out-of-range
  // double to Integer is undefined.
  if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;  // NaN or beyond any page
  return Integer(v);
}

// Orientation compares the millimetre sizes, so pixel rounding cannot change it; a square page
// counts as portrait.
THtPage::THtPage(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI)
    : Number(ANumber),
      WidthMM(AWidthMM),
      HeightMM(AHeightMM),
      WidthPx(MMToPixels(AWidthMM, ADPI)),
      HeightPx(MMToPixels(AHeightMM, ADPI)),
      DPI(ADPI),
      Orientation(AWidthMM > AHeightMM ? coLandscape : coPortrait) {}

TBytes THtPage::AsMetaFileBytes() { throw Exception(u"Metafile is not implemented for class " + ClassName()); }
TObject* THtPage::AsMetaFile() { throw Exception(u"Metafile is not implemented for class " + ClassName()); }

// Throwing bodies instead of pure virtuals keep THtBitmap constructible through Impl, so a missing
// override shows up at the call, not at creation.
Integer THtBitmap::Height() const { throw EAbstractError(); }
Integer THtBitmap::Width() const { throw EAbstractError(); }
TObject* THtBitmap::Canvas() const { throw EAbstractError(); }
void THtBitmap::FillRect(const TRect&, Cardinal) { throw EAbstractError(); }
void THtBitmap::DrawOnCanvas(TObject*, const TRectF&, Byte, bool) { throw EAbstractError(); }
void THtBitmap::SetSize(Integer, Integer) { throw EAbstractError(); }
