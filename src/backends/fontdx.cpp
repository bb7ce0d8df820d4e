/*
 * Turns a requested family, height and style into a text format and reads the measures that layout
 * needs from the matching face. The constructor does this through MatchFace, which picks a
 * collection, creates Font and only then calls ReadMetrics, as the metrics come from Font. The
 * measuring layout and the width of "i" wait until they are asked for.
 */
#include "backends/fontdx.h"

#include <algorithm>
#include <cmath>

#include "backends/canvasdx.h"
#include "backends/d2dhelper.h"
#include "backends/fontcollectiondx.h"
#include "backends/shapedruns.h"
#include "backends/textdx.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtFontDX)

namespace {

// Name endings that name a weight or width, tested in this order on the
// upper-cased family.
const struct {
  const char16_t* Ending;
  Integer Stretch;  // 0: unchanged
  Integer Weight;   // 0: unchanged
} kEndings[] = {{u" NARROW", 1, 0},   {u" BLACK", 0, 900}, {u" BOLD", 0, 700},        {u" EXTRABOLD", 0, 800},
                {u" MEDIUM", 0, 500}, {u" LIGHT", 0, 300}, {u" EXTRALIGHT", 0, 200}, {u" REGULAR", 0, 400}};

}  // namespace

THtFontDX::THtFontDX(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  MatchFace();
}

THtFontDX::~THtFontDX() {
  // The body runs before the members are destroyed, so Font is still valid here.
  if (Font) ForgetShapedRuns(Font.get());
}

TRasterTextLayout* THtFontDX::MeasuringLayout() {
  // Made once and kept. Without a format or its raster font the result is null, and a later call
  // tries again.
  if (!FMeasuring && Font && Font->RasterFont())
    FMeasuring = std::make_unique<TRasterTextLayout>(Font->RasterFont(), nullptr, 0);
  return FMeasuring.get();
}

void THtFontDX::MatchFace() {
  Integer weight = FStyle.Contains(hfsBold)         ? 700
                   : FStyle.Contains(hfsUltraLight) ? 200
                   : FStyle.Contains(hfsLight)      ? 300
                                                    : 400;
  Integer stretch = DWRITE_FONT_STRETCH_NORMAL;
  const DWRITE_FONT_STYLE slant = FStyle.Contains(hfsItalic) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
  String name = RealName;
  const String upper = AnsiUpperCase(name);
  // Only the first match is cut off, and its weight replaces the one from the style: "Arial Black"
  // becomes "Arial" at 900. The leading blank in each ending keeps " BOLD" from matching
  // "EXTRABOLD".
  for (const auto& e : kEndings) {
    const String ending = e.Ending;
    if (upper.size() >= ending.size() && upper.compare(upper.size() - ending.size(), ending.size(), ending) == 0) {
      name.resize(name.size() - ending.size());
      if (e.Stretch) stretch = e.Stretch;
      if (e.Weight) weight = e.Weight;
      break;
    }
  }
  // A document's own fonts first, found only under their own family.
  IPtr<IDWriteFontCollection> collection;
  auto* owner = dynamic_cast<THtDXFontCollection*>(FOwner);
  if (owner && owner->CustomFonts() && owner->CustomFonts()->HasFont(name, collection)) {
    UINT32 index;
    BOOL exists = 0;
    // HasFont goes by the name the font was added under, this call by the family in the
    // collection. When they differ, the system fonts are used instead.
    collection->FindFamilyName(name, &index, &exists);
    if (!exists) collection = nullptr;
  }
  if (!collection) {
    collection = IPtr<IDWriteFontCollection>(SystemFontCollection());
    UINT32 index;
    BOOL exists = 0;
    collection->FindFamilyName(name, &index, &exists);
    if (!exists && SameText(name, u"Helvetica")) {
      name = u"Arial";
      RealName = name;
    }
  }
  // The format gets a size of at least 1 even for a zero height; the values are set to 0 at the
  // end of the method.
  const FLOAT size = FHeight > 1 ? FHeight : 1;
  if (FAILED(DWriteFactory()->CreateTextFormat(name, collection.get(), weight, slant, stretch, size, u"en-us", Font))) {
    RealName = u"Arial";
    OleCheck(DWriteFactory()->CreateTextFormat(RealName, SystemFontCollection(), weight, slant,
                                               DWRITE_FONT_STRETCH_NORMAL, 10, u"en-us", Font));
  }
  Font->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  // Searching back from position 0 makes this a prefix test. It looks at the requested family, so
  // a substituted face does not change it.
  IsTimes = AnsiLowerCase(FFamily).rfind(u"times", 0) == 0;
  ReadMetrics();
  if (FHeight == 0) {
    FSize = FHeight = SpaceWidth = Ascent = Descent = 0;
  }
}

Single THtFontDX::MinCharWidth() const {
  // A layout of its own, which no page laid out needs: made when first asked.
  if (!FMinCharWidthRead && Font) {
    // Set before the attempt, so a layout that fails is not tried again.
    FMinCharWidthRead = true;
    IPtr<IDWriteTextLayout> layout;
    const String i = u"i";
    if (SUCCEEDED(DWriteFactory()->CreateTextLayout(i.data(), 1, Font.get(), 2147483648.0f, 2147483648.0f, layout))) {
      DWRITE_TEXT_METRICS tm;
      layout->GetMetrics(&tm);
      FMinCharWidth = tm.widthIncludingTrailingWhitespace;
    }
  }
  return FMinCharWidth;
}

// Metrics of the face the text is drawn with.
void THtFontDX::ReadMetrics() {
  IPtr<IDWriteFont> face;
  OleCheck(Font->GetMatchingFont(face));
  DWRITE_FONT_METRICS m;
  face->GetMetrics(&m);
  const double e = m.designUnitsPerEm ? m.designUnitsPerEm : 1000, p = double(FSize) * 96 / 72, h = FHeight;
  Fixed = false;
  // Design units scaled to pixels, less half the thickness. With an em of 2000, position -200,
  // thickness 100 and FSize 12, p is 16 and the result is (200 - 50) / 2000 * 16 = 1.2.
  Underline = Single((-double(m.underlinePosition) - m.underlineThickness / 2.0) / e * p);
  const double thick = std::trunc(m.underlineThickness / e * p);
  // Whole pixels, at least one: a computed 0.8 is cut to 0 and becomes 1, while 2.4 becomes 2.
  UnderlineHeight = thick >= 1 ? Integer(std::min(thick, 65536.0)) : 1;
  Strike = Single(m.strikethroughPosition / e * p);
  Ascent = Single(m.ascent / e * h);
  Descent = Single(m.descent / e * h);
  DWRITE_LINE_SPACING_METHOD method;
  FLOAT baseline;
  Font->GetLineSpacing(&method, &LineSpacing, &baseline);
  // A format with default spacing reports 0; the face's own line gap then
  // belongs to the line, as it does in browsers.
  const Single gap = LineSpacing > 0 ? LineSpacing : Single(m.lineGap / e * h);
  LineHeight = Ascent + Descent + gap;
  const String blanks = u"     ";
  // Measures with this half-built font, which works only because Font is already set.
  SpaceWidth = THtCanvasDX::ClassInfo().MeasureString(blanks, this, THtTextStyle::Default(), 1, 1, 5) / 5;
}
