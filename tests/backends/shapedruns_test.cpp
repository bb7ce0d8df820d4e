// Strings drawn again on the default canvas are drawn from their kept shaped
// layouts: the same pixels, no shaping; whatever the shaping depends on shapes
// anew; the kept layouts stay within their budget and go with their font.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "backends/canvasdx.h"
#include "backends/fontdx.h"
#include "backends/shapedruns.h"
#include "draw/fontcollection.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

namespace {

const THtCanvasMeta& ShapedDX() { return THtCanvasDX::ClassInfo(); }

struct TDraw {
  String Text;
  THtFont* Font;
  bool RTL = false;
  Single Width = 200;
  Integer First = 1, Length = -1;
};

// The pixels of one string drawn black on white in a 220 x 40 bitmap.
std::vector<Cardinal> Pixels(const TDraw& D) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(220, 40);
  b.Canvas().SetBrushColor(clWhite);
  b.Canvas().FillRect({0, 0, 220, 40});
  THtCanvasDX c;
  THtCanvasScene s;
  s.Init(&b.Canvas(), {0, 0, 220, 40});
  c.BeginScene(s);
  THtTextStyle st;
  st.Color = 0xFF000000;
  st.RTL = D.RTL;
  const Integer n = D.Length < 0 ? Integer(D.Text.size()) - D.First + 1 : D.Length;
  c.DrawString(D.Text, {10, 8, 10 + D.Width, 32}, D.Font, st, D.First, n);
  c.EndScene();
  std::vector<Cardinal> out(220 * 40);
  for (Integer y = 0; y < 40; ++y) std::memcpy(&out[size_t(y) * 220], b.ScanLine(y), 220 * 4);
  return out;
}

THtFont* Font(const String& Family, Single Height, THtFontStyles Style = {}) {
  return ShapedDX().SharedFontCollection()->GetFont(Family, Height, Style);
}

}  // namespace

TEST(ShapedRuns, DrawnAgainWithoutShapingAndWithTheSamePixels) {
  THtFont* plain = Font(u"DejaVu Sans", 16);
  THtFont* featured = Font(u"DejaVu Serif", 16);
  featured->FontFeatureSettings = {u"liga=0"};
  const String arabic = u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645";
  const TDraw cases[] = {
      {u"Shaped once, drawn twice", plain},
      {u"Shaped once, drawn twice.", plain},  // another text
      {u"Shaped once, drawn twice", Font(u"DejaVu Sans", 17)},
      {u"Shaped once, drawn twice", Font(u"DejaVu Sans", 16, {hfsBold})},
      {u"Shaped once, drawn twice", plain, true},  // right to left
      {u"Shaped once, drawn twice", plain, false, 200, 8, 4},
      {u"office fine", featured},
      {arabic, plain, true},
  };
  for (const TDraw& d : cases) {
    SCOPED_TRACE(ToUTF8(d.Text));
    const Int64 before = TRasterTextLayout::Made();
    const auto first = Pixels(d);
    EXPECT_EQ(TRasterTextLayout::Made(), before + 1) << "shaped anew";
    EXPECT_EQ(Pixels(d), first);
    EXPECT_EQ(TRasterTextLayout::Made(), before + 1) << "drawn from the kept layout";
  }
  // Features or a strike-through set on the same font object shape anew.
  const struct {
    THtFont* Font;
    std::function<void(bool)> Set;
  } changes[] = {
      {featured, [&](bool On) { featured->FontFeatureSettings = On ? std::vector<String>{} : std::vector<String>{u"liga=0"}; }},
      {plain, [&](bool On) { plain->SetStyle(On ? THtFontStyles{hfsStrikeOut} : THtFontStyles{}); }},
  };
  for (const auto& c : changes) {
    const auto unchanged = Pixels({u"office fine", c.Font});
    const Int64 before = TRasterTextLayout::Made();
    c.Set(true);
    const auto changed = Pixels({u"office fine", c.Font});
    EXPECT_EQ(TRasterTextLayout::Made(), before + 1);
    EXPECT_NE(changed, unchanged);
    EXPECT_EQ(Pixels({u"office fine", c.Font}), changed);
    c.Set(false);
    EXPECT_EQ(Pixels({u"office fine", c.Font}), unchanged);
    EXPECT_EQ(TRasterTextLayout::Made(), before + 1);
  }
  // A kept right-to-left layout drawn in another box ends its line at that
  // box's right end, as a fresh one does.
  for (Single w : {200.0f, 120.0f, 160.0f}) {
    const auto kept = Pixels({arabic, plain, true, w});
    ClearShapedRuns();
    EXPECT_EQ(kept, Pixels({arabic, plain, true, w})) << w;
  }
}

TEST(ShapedRuns, BoundedAndGoneWithTheirFont) {
  ClearShapedRuns();
  std::unique_ptr<THtFontCollection> own(ShapedDX().CreateFontCollection());
  THtFont* f = own->GetFont(u"DejaVu Sans", 15, {});
  for (const char16_t* s : {u"one", u"two", u"three"}) Pixels({s, f});
  Pixels({u"four", Font(u"DejaVu Sans", 16)});
  EXPECT_EQ(ShapedRunStats().Count, 4u);
  own.reset();
  EXPECT_EQ(ShapedRunStats().Count, 1u);
  // Long strings fill the budget: the least recently drawn go first, the last
  // ones stay; one too large for the cache is drawn but not kept.
  THtFont* g = Font(u"DejaVu Sans", 4);
  // Mostly spaces: shaped like any text, with little to paint.
  auto text = [](Integer i) { return String(12000, u' ') + IntToStr(i); };
  for (Integer i = 0; i < 40; ++i) Pixels({text(i), g});
  EXPECT_LE(ShapedRunStats().Bytes, kShapedRunBudget);
  Int64 before = TRasterTextLayout::Made();
  Pixels({text(39), g});
  EXPECT_EQ(TRasterTextLayout::Made(), before);
  Pixels({text(0), g});
  EXPECT_EQ(TRasterTextLayout::Made(), before + 1);
  const size_t count = ShapedRunStats().Count;
  before = TRasterTextLayout::Made();
  const String huge = String(kShapedRunBudget / 256, u' ') + u"x";
  Pixels({huge, g});
  Pixels({huge, g});
  EXPECT_EQ(TRasterTextLayout::Made(), before + 2);
  EXPECT_EQ(ShapedRunStats().Count, count);
  ClearShapedRuns();
  EXPECT_EQ(ShapedRunStats().Count, 0u);
}
