#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "backends/canvasgdi.h"
#include "backends/imagegdi.h"
#include "backends/pathgdi.h"
#include "dxscene.h"
#include "gdi/gdistate.h"
#include "vcl/graphics.h"

namespace {

using TGDIEffects = TSceneOf<THtCanvasGDI>;

THtShadowProps GdiShadow(TRectF R, Single Off, Single Blur, Single Radius = 0, Byte Opacity = 255) {
  return MakeShadowProps(R, Radius, true, Off, Off, Blur, 0xFF000000, Opacity, false, true);
}

Integer RedOf(Cardinal V) { return Integer((V >> 16) & 255); }

// PNG bytes of a W x H picture whose pixel (x, y) is Fn(x, y) (ARGB, straight).
template <class F>
TBytes PngOf(Integer W, Integer H, F Fn) {
  TBitmap b;
  b.SetSize(W, H);
  for (Integer y = 0; y < H; ++y)
    for (Integer x = 0; x < W; ++x) {
      const Cardinal v = Fn(x, y);
      const Cardinal a = v >> 24;
      // The canvas holds premultiplied pixels.
      const auto pm = [a](Cardinal ch) { return (ch * a + 127) / 255; };
      const Cardinal p = a << 24 | pm((v >> 16) & 255) << 16 | pm((v >> 8) & 255) << 8 | pm(v & 255);
      std::memcpy(b.ScanLine(y) + 4 * x, &p, 4);
    }
  return b.Canvas().SaveToPNGBytes();
}

}  // namespace

// Box shadows of several blurs and radii against the default canvas's: right of
// and below the box within 8 levels (both blur through the same helper).
TEST(CanvasGDIEffects, ShadowsFollowTheDefaultCanvas) {
  struct Case {
    Single Blur, Radius;
  };
  for (const Case& k : {Case{0, 0}, Case{3, 0}, Case{10, 0}, Case{20, 0}, Case{6, 12}})
    EXPECT_LE(ShadowBandDifference<THtCanvasGDI>(k.Blur, k.Radius), 8) << k.Blur << " " << k.Radius;
}

// A path's shadow is blended like the box's, leaves no open path bracket, and
// the caller's path keeps its curves; a box cut by the clip is shadowed up to
// it; hostile values draw nothing.
TEST(CanvasGDIEffects, PathShadowsAndEdgeCases) {
  {
    TGDIEffects s(120, 120);
    s.Begin();
    THtPathGDI p;
    p.AddEllipse(20, 20, 60, 60);
    ASSERT_TRUE(p.fHasCurves);
    THtShadowProps props = GdiShadow({20, 20, 80, 80}, 10, 2);
    s.Canvas.DrawShadow(&p, props);
    EXPECT_TRUE(p.fHasCurves);
    EXPECT_FALSE(DCStateOf(s.Canvas.DC())->InBracket);
    EXPECT_FALSE(DCStateOf(s.Canvas.DC())->HasPath);
    s.Canvas.EndScene();
    EXPECT_LT(RedOf(s.Pixel(60, 60)), 40);      // inside the moved ellipse
    EXPECT_EQ(s.Pixel(25, 100), 0xFFFFFFFFu);  // outside it
  }
  {
    TGDIEffects s(100, 60);
    s.Begin(1, {30, 0, 100, 60});
    s.Canvas.DrawShadow(nullptr, GdiShadow({0, 10, 60, 40}, 5, 0));
    s.Canvas.EndScene();
    EXPECT_EQ(s.Pixel(35, 30), 0xFF000000u);
    EXPECT_EQ(s.Pixel(64, 30), 0xFF000000u);
    EXPECT_EQ(s.Pixel(66, 30), 0xFFFFFFFFu);
  }
  TGDIEffects s(60, 60);
  s.Begin();
  const Single nan = std::nanf("");
  for (const THtShadowProps& p : {GdiShadow({10, 10, 20, 20}, nan, 2), GdiShadow({10, 10, 20, 20}, 2, nan),
                                  GdiShadow({1e30f, 10, 2e30f, 20}, 2, 2), GdiShadow({10, 10, 20, 20}, 1e9f, 1e9f),
                                  GdiShadow({20, 20, 10, 10}, 0, 0)})
    s.Canvas.DrawShadow(nullptr, p);
  s.Canvas.EndScene();
  EXPECT_EQ(GdiInk(s.Bitmap).Right, -1);
  // Radii past half the box round it to its ellipse, no further.
  TGDIEffects r(60, 60);
  r.Begin();
  r.Canvas.DrawShadow(nullptr, GdiShadow({10, 10, 30, 30}, 2, 0, 1e30f));
  r.Canvas.EndScene();
  EXPECT_EQ(GdiInk(r.Bitmap), (TRect{12, 12, 31, 31}));
  EXPECT_EQ(r.Pixel(22, 22), 0xFF000000u);
  EXPECT_EQ(r.Pixel(13, 13), 0xFFFFFFFFu);
}

// Backdrop blur softens what lies inside the border path and leaves the rest.
TEST(CanvasGDIEffects, BlurRectInsideItsPath) {
  TGDIEffects s(80, 40);
  s.Begin();
  THtBrush black(0xFF000000);
  s.Canvas.FillRectangle(&black, 40, 0, 40, 40);
  THtPathGDI border;
  border.AddRectangle(20, 0, 40, 20);
  s.Canvas.BlurRect({20, 0, 60, 20}, &border, 4);
  s.Canvas.EndScene();
  const Integer inside = RedOf(s.Pixel(39, 10)), below = RedOf(s.Pixel(39, 30));
  EXPECT_GT(inside, 20);
  EXPECT_LT(inside, 235);
  EXPECT_EQ(below, 255);
  EXPECT_EQ(s.Pixel(40, 30), 0xFF000000u);
}

// Classic control glyphs (no display): drawn inside the box grown by one for
// check boxes and radios, over a copy of the background; a paged canvas draws
// them the same way.
TEST(CanvasGDIEffects, ControlGlyphs) {
  struct Case {
    int Kind;  // 0 check, 1 radio, 2 button
    bool Checked, Paged;
  };
  const Case cases[] = {{0, false, false}, {0, true, false}, {1, true, false}, {2, false, false}, {0, true, true}};
  TRect inks[5];
  for (int i = 0; i < 5; ++i) {
    const Case& k = cases[i];
    TGDIEffects s(40, 40);
    s.Begin();
    if (k.Paged) s.Canvas.BeginPaging(210, 297, 96);
    const TRectF r{10, 10, 23, 23};
    if (k.Kind == 0) s.Canvas.DrawCheck(r, 96, k.Checked, false, false, false);
    if (k.Kind == 1) s.Canvas.DrawRadio(r, 96, k.Checked, false, false, false);
    if (k.Kind == 2) s.Canvas.DrawButton(r, 96, k.Checked, false, false, false);
    s.Canvas.EndScene();
    inks[i] = GdiInk(s.Bitmap);
    SCOPED_TRACE(i);
    ASSERT_LE(inks[i].Left, inks[i].Right);
    const Integer g = k.Kind == 2 ? 0 : 1;
    EXPECT_GE(inks[i].Left, 10 - g);
    EXPECT_GE(inks[i].Top, 10 - g);
    EXPECT_LE(inks[i].Right, 23 + g);
    EXPECT_LE(inks[i].Bottom, 23 + g);
  }
  EXPECT_EQ(inks[1], inks[4]);
  // Hostile boxes draw nothing and do not fail.
  TGDIEffects s(40, 40);
  s.Begin();
  s.Canvas.DrawCheck({std::nanf(""), 0, 10, 10}, 96, true, false, false, false);
  s.Canvas.DrawButton({0, 0, 1e9f, 1e9f}, 96, true, false, false, false);
  s.Canvas.EndScene();
  EXPECT_EQ(GdiInk(s.Bitmap).Right, -1);
}

// Pictures by branch: at their own width, scaled, at half opacity; a PNG in
// print mode rasterised at the device's resolution; tiles from the origin.
TEST(CanvasGDIEffects, ImagesAndTiles) {
  // Left half opaque red, right half transparent.
  const TBytes png = PngOf(8, 8, [](Integer X, Integer) { return X < 4 ? 0xFFFF0000u : 0x00000000u; });
  THtImageGDI img;
  img.LoadFromBytes(png);
  ASSERT_TRUE(img.Loaded());
  struct Case {
    Single W, Opacity, Scale;
    bool Print;
    Cardinal Left, Right;  // pixels at the left and right quarter of the drawn box
  };
  const Case cases[] = {
      {8, 1, 1, false, 0xFFFF0000u, 0xFFFFFFFFu},
      {16, 1, 1, false, 0xFFFF0000u, 0xFFFFFFFFu},
      {8, 0.5f, 1, false, 0xFFFF7F7Fu, 0xFFFFFFFFu},
      {8, 0.5f, 2, true, 0xFFFF0000u, 0xFFFFFFFFu},  // print mode: PNGs are blended whole
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.W + k.Opacity + k.Scale);
    TGDIEffects s(60, 60);
    s.Canvas.PrintMode = k.Print;
    s.Begin(k.Scale);
    s.Canvas.DrawImage(&img, {4, 4, 4 + k.W, 12}, k.Opacity);
    s.Canvas.EndScene();
    const Integer y = Integer(8 * k.Scale);
    const Cardinal l = s.Pixel(Integer((4 + k.W / 4) * k.Scale), y), r = s.Pixel(Integer((4 + k.W * 3 / 4) * k.Scale), y);
    EXPECT_NEAR(RedOf(l), RedOf(k.Left), 2);
    EXPECT_NEAR(Integer(l & 255), Integer(k.Left & 255), 2);
    EXPECT_EQ(r, k.Right);
  }
  // Tiles start at the device point of (R.Left - Origin.X, R.Top - Origin.Y).
  TGDIEffects t(40, 20);
  t.Begin();
  t.Canvas.TileImage(&img, 8, 8, {2, 2, 38, 18}, {-1, 0}, true, true, 1, 0);
  t.Canvas.EndScene();
  for (Integer x = 2; x < 38; ++x) {
    const bool red = ((x - 3) % 8 + 8) % 8 < 4;
    EXPECT_EQ(t.Pixel(x, 5), red ? 0xFFFF0000u : 0xFFFFFFFFu) << x;
  }
  EXPECT_EQ(t.Pixel(1, 5), 0xFFFFFFFFu);
  EXPECT_EQ(t.Pixel(38, 5), 0xFFFFFFFFu);
}
