#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "backends/canvasgp.h"
#include "backends/pathgp.h"
#include "dxscene.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

namespace {

using TGPEffects = TSceneOf<THtCanvasGP>;

THtShadowProps GPShadow(TRectF R, Single Off, Single Blur, Single Radius = 0, Byte Opacity = 255) {
  return MakeShadowProps(R, Radius, true, Off, Off, Blur, 0xFF000000, Opacity, false, true);
}

Integer Red(Cardinal V) { return Integer((V >> 16) & 255); }

// Pixels of the area that are not white.
Integer Inked(TGPEffects& S, TRect R) {
  Integer n = 0;
  for (Integer y = R.Top; y < R.Bottom; ++y)
    for (Integer x = R.Left; x < R.Right; ++x) n += S.Pixel(x, y) != 0xFFFFFFFF;
  return n;
}

}  // namespace

TEST(CanvasGPEffects, ShadowIsABandBesideAndBelowTheBox) {
  TGPEffects s(100, 100);
  s.Begin();
  s.Canvas.DrawShadow(nullptr, GPShadow({20, 20, 60, 60}, 5, 0));
  s.Canvas.EndScene();
  // The L-shaped band right of and below the box, none of it under the box.
  EXPECT_EQ(s.Pixel(62, 40), 0xFF000000u);
  EXPECT_EQ(s.Pixel(40, 62), 0xFF000000u);
  EXPECT_EQ(s.Pixel(63, 63), 0xFF000000u);
  EXPECT_EQ(Inked(s, {20, 20, 60, 60}), 0);
  EXPECT_EQ(s.Pixel(62, 22), 0xFFFFFFFFu);
  EXPECT_EQ(s.Pixel(66, 40), 0xFFFFFFFFu);
  EXPECT_EQ(Inked(s, {0, 0, 100, 100}), 40 * 40 - 35 * 35);
}

TEST(CanvasGPEffects, ShadowsFollowTheDefaultCanvas) {
  // Box shadows of several blurs and radii: right of and below the box within 8
  // levels of the default canvas's (both blur through BlurBitmap; the rounded
  // corners are drawn apart).
  struct Case {
    Single Blur, Radius;
  };
  for (const Case& k : {Case{0, 0}, Case{3, 0}, Case{10, 0}, Case{20, 0}, Case{6, 12}})
    EXPECT_LE(ShadowBandDifference<THtCanvasGP>(k.Blur, k.Radius), 8) << k.Blur << " " << k.Radius;
}

TEST(CanvasGPEffects, ShadowUnderATransformAndWithOpacity) {
  // Under the identity the bitmap is blended with the opacity as constant alpha;
  // under a scale it is drawn by the graphics with the opacity as alpha scale:
  // the same grey either way.
  TGPEffects a(100, 100), b(200, 200);
  a.Begin();
  b.Begin(2);
  a.Canvas.DrawShadow(nullptr, GPShadow({20, 20, 60, 60}, 5, 0, 0, 128));
  b.Canvas.DrawShadow(nullptr, GPShadow({20, 20, 60, 60}, 5, 0, 0, 128));
  a.Canvas.EndScene();
  b.Canvas.EndScene();
  EXPECT_NEAR(Red(a.Pixel(62, 40)), 127, 2);
  EXPECT_NEAR(Red(b.Pixel(124, 80)), 127, 2);
  EXPECT_EQ(b.Pixel(80, 80), 0xFFFFFFFFu);
  // A rotation: the band turns with the box.
  TGPEffects r(100, 100);
  r.Begin();
  r.Canvas.TranslateTransform(100, 0);
  r.Canvas.RotateTransform(90);
  r.Canvas.DrawShadow(nullptr, GPShadow({20, 20, 60, 60}, 5, 0));
  r.Canvas.EndScene();
  // (62, 40) turned by 90 degrees about the origin and moved right by 100.
  EXPECT_LT(Red(r.Pixel(100 - 40 - 1, 62)), 40);
  EXPECT_EQ(Inked(r, {41, 21, 79, 59}), 0);
}

TEST(CanvasGPEffects, ShadowEdgeCases) {
  TGPEffects s(100, 100);
  s.Begin();
  const Single nan = std::nanf(""), inf = INFINITY;
  // Nothing to see or nothing sound: no drawing, no exception.
  for (const THtShadowProps& p :
       {GPShadow({500, 500, 600, 600}, 5, 3), GPShadow({-900, 20, -800, 60}, 5, 20), GPShadow({nan, 20, 60, 60}, 5, 3),
        GPShadow({20, 20, 60, 60}, inf, 3), GPShadow({20, 20, 60, 60}, 5, nan), GPShadow({20, 20, 60, 60}, 5, 3, nan)})
    s.Canvas.DrawShadow(nullptr, p);
  EXPECT_EQ(Inked(s, {0, 0, 100, 100}), 0);
  // A huge box, a huge blur and radius: cut to the visible part.
  s.Canvas.DrawShadow(nullptr, GPShadow({-1e30f, -1e30f, 50, 50}, 5, 0));
  s.Canvas.DrawShadow(nullptr, GPShadow({-1e30f, -1e30f, 1e30f, 1e30f}, -1e20f, 1e9f, 1e20f));
  s.Canvas.EndScene();
  // The far box's band right of x = 50 and below y = 50, as for a near one.
  EXPECT_EQ(s.Pixel(52, 20), 0xFF000000u);
  EXPECT_EQ(s.Pixel(20, 52), 0xFF000000u);
  EXPECT_EQ(s.Pixel(57, 20), 0xFFFFFFFFu);
  EXPECT_EQ(Inked(s, {0, 0, 50, 50}), 0);
  // A world far larger than the surface: the bitmap would pass 32 bits of pixels.
  TGPEffects t(1000, 1000);
  t.Begin(0.012f);
  EXPECT_THROW(t.Canvas.DrawShadow(nullptr, GPShadow({0, 0, 1e7f, 1e7f}, 5, 3)), ERangeError);
  t.Canvas.EndScene();
}

TEST(CanvasGPEffects, BlurRectBlursInsideTheBorderOnly) {
  TGPEffects s(100, 100);
  s.Begin();
  THtBrush black(0xFF000000);
  s.Canvas.FillRectangle(&black, 0, 0, 50, 100);
  THtPathGP border;
  border.AddRectangle(40, 40, 20, 20);
  s.Canvas.BlurRect({30, 30, 70, 70}, &border, 4);
  s.Canvas.EndScene();
  // Inside the border the edge at x = 50 is soft; outside it stays sharp.
  EXPECT_GT(Red(s.Pixel(49, 50)), 20);
  EXPECT_LT(Red(s.Pixel(50, 50)), 235);
  EXPECT_EQ(s.Pixel(49, 35), 0xFF000000u);
  EXPECT_EQ(s.Pixel(50, 35), 0xFFFFFFFFu);
  // The border path got the alternate fill and the area: R grown by 8 a side.
  EXPECT_FALSE(border.FillModeWinding());
  TRectF b;
  border.GetBounds(b, nullptr);
  EXPECT_EQ(b.Right - b.Left, 56);
  EXPECT_EQ(b.Bottom - b.Top, 56);
  // Hostile radii and boxes: nothing, no exception.
  THtPathGP p2;
  s.Begin();
  s.Canvas.BlurRect({30, 30, 70, 70}, &p2, std::nanf(""));
  s.Canvas.BlurRect({-1e30f, 30, 1e30f, 70}, &p2, 4);
  s.Canvas.BlurRect({30, 30, 70, 70}, nullptr, 4);
  s.Canvas.EndScene();
}

TEST(CanvasGPEffects, ControlGlyphsInTheClassicLook) {
  // Without a display the styles are off: the classic frame controls, the
  // untouched pixels around them transparent.
  struct Case {
    const char* Name;
    Integer Kind;  // 0 check, 1 radio, 2 button
    bool Checked, Active, Hover, Disabled;
    Cardinal Centre;  // 0: not looked at
    bool Ink;         // black pixels: a tick or a dot
  };
  const Case cases[] = {{"check", 0, false, false, false, false, 0xFFFFFFFF, false},
                        {"check pushed", 0, false, true, false, false, 0xFFD4D0C8, false},
                        {"check disabled hovered", 0, false, false, true, true, 0xFFD4D0C8, false},
                        {"check checked", 0, true, false, false, false, 0, true},
                        {"check checked disabled", 0, true, false, false, true, 0, false},
                        {"radio checked", 1, true, false, false, false, 0xFF000000, true},
                        {"radio", 1, false, false, false, false, 0xFFFFFFFF, false},
                        {"button", 2, false, false, false, false, 0xFFD4D0C8, false}};
  for (const Case& k : cases) {
    TGPEffects s(40, 40);
    s.Begin();
    const TRectF r{10, 10, 23, 23};
    if (k.Kind == 0) s.Canvas.DrawCheck(r, 96, k.Checked, k.Active, k.Hover, k.Disabled);
    if (k.Kind == 1) s.Canvas.DrawRadio(r, 96, k.Checked, k.Active, k.Hover, k.Disabled);
    if (k.Kind == 2) s.Canvas.DrawButton(r, 96, k.Checked, k.Active, k.Hover, k.Disabled);
    s.Canvas.EndScene();
    if (k.Centre) EXPECT_EQ(s.Pixel(16, 18), k.Centre) << k.Name;
    Integer black = 0;
    for (Integer y = 12; y < 22; ++y)
      for (Integer x = 12; x < 22; ++x) black += s.Pixel(x, y) == 0xFF000000;
    EXPECT_EQ(black > 4, k.Ink) << k.Name << " " << black;
    // The glyph's light bevel edge: the frame is there.
    EXPECT_GT(Inked(s, {8, 8, 26, 26}), 20) << k.Name;
    EXPECT_EQ(Inked(s, {0, 0, 40, 7}), 0) << k.Name;
  }
  // A check box drawn on a paged canvas and hostile boxes: no exception.
  TGPEffects s(40, 40);
  s.Begin();
  s.Canvas.DrawCheck({std::nanf(""), 0, 10, 10}, 96, true, false, false, false);
  s.Canvas.DrawRadio({0, 0, 1e9f, 10}, 96, true, false, false, false);
  s.Canvas.DrawButton({5, 5, 2, 2}, 96, true, false, false, false);
  s.Canvas.EndScene();
  EXPECT_EQ(Inked(s, {0, 0, 40, 40}), 0);
}
