/*
 * Draws small pictures with the canvas and reads device pixels back, or asks the canvas directly
 * for its snapped coordinates, brushes, stroke styles and hit tests. In the pixel tests a TScene
 * is begun, drawn on through its Canvas member and ended, and the pixels are read after EndScene.
 * Tests that need no picture use a bare THtCanvasDX on which no scene was begun. The window test
 * builds its scenes by hand, because there the kind and lifetime of the render target matter and
 * not the drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "backends/bitmapdx.h"
#include "backends/canvasdx.h"
#include "backends/d2dhelper.h"
#include "backends/imagedx.h"
#include "backends/pathdx.h"
#include "backends/textobjectdx.h"
#include "dxscene.h"
#include "draw/matrix.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"
#include "vcl/themes.h"

namespace {

// Colours are 32-bit values with alpha in the top byte, then red, green and blue. White is also
// what an untouched scene pixel is expected to read.
constexpr Cardinal kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// The width comes first here, the reverse of THtPen's constructor. A temporary such as
// Pen(1).get() lives until the end of the full expression, which is long enough for one draw call
// but not for a pointer kept afterwards.
std::unique_ptr<THtPen> Pen(Single Width, Cardinal Color = kBlack) { return std::make_unique<THtPen>(Color, Width); }

}  // namespace

TEST(CanvasDX, ClassAnswersAndStartUp) {
  const THtCanvasMeta& cls = THtCanvasDX::ClassInfo();
  EXPECT_EQ(HtDefaultCanvasClass, &cls);
  // 62 is binary 111110: the first five members after the lowest one are set and the lowest is
  // not. A flag added to or reordered in the set changes this number.
  EXPECT_EQ(cls.GetFlags().AsBits(), 62u);
  EXPECT_EQ(cls.PathClass(), &THtPathDX::ClassInfo());
  EXPECT_EQ(cls.BitmapClass(), &THtBitmapDX::ClassInfo());
  EXPECT_EQ(cls.PageClass(), &THtPage::ClassInfo());
  EXPECT_EQ(cls.ImageClass(), &THtImageDX::ClassInfo());
  // Two calls must answer with the same pointer, so callers share one list.
  EXPECT_EQ(cls.AllFonts(), cls.AllFonts());
  std::unique_ptr<THtCanvas> c(cls.Create());
  ASSERT_TRUE(c->Is<THtCanvasDX>());
  // FAIL is reached only when Print returns normally. The text is compared too, as it tells the
  // caller which class to use instead.
  try {
    c->Print(nullptr, u"");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Use HtDefaultCanvasClass.PrintCanvasClass for creating print documents");
  }
  // The scale keeps the sign of a mirroring matrix: x maps to -x and the answer is -1, not its
  // magnitude 1.
  THtCustomMatrix mirror(-1, 0, 0, 1, 0, 0);
  c->MatrixTransform(&mirror, false);
  EXPECT_EQ(c->CurrentScale(), -1);
}

// Each case: the scale of the scene, the pen, the line and the device pixels it
// must cover fully (in x) and leave white.
TEST(CanvasDX, SnapsThinStrokesToDevicePixels) {
  {
    // One-pixel border at 1.5: two device pixels (even) on pixel edges.
    TScene s;
    // The left side starts at 10 * 1.5 = 15 and its stroke of 1.5 becomes 2, so columns 15 and 16
    // are black and the border lies inside the rectangle. Row 25 is well below the top side, so
    // only the left side is seen there.
    s.Begin(1.5f);
    s.Canvas.DrawRectangle(Pen(1).get(), 10, 10, 20, 20);
    s.Canvas.EndScene();
    EXPECT_EQ(s.Pixel(15, 25), kBlack);
    EXPECT_EQ(s.Pixel(16, 25), kBlack);
    EXPECT_EQ(s.Pixel(14, 25), kWhite);
    EXPECT_EQ(s.Pixel(17, 25), kWhite);
  }
  {
    // A vertical one-pixel line at 2 lies on a pixel edge: device pixels 10 and 11.
    TScene s;
    // 5.3 * 2 = 10.6 goes to the edge at 11, and a stroke two pixels wide centred there covers
    // columns 10 and 11.
    s.Begin(2);
    s.Canvas.DrawLine(Pen(1).get(), 5.3f, 2, 5.3f, 20);
    s.Canvas.EndScene();
    EXPECT_EQ(s.Pixel(10, 20), kBlack);
    EXPECT_EQ(s.Pixel(11, 20), kBlack);
    EXPECT_EQ(s.Pixel(9, 20), kWhite);
    EXPECT_EQ(s.Pixel(12, 20), kWhite);
  }
  {
    // Only a translation: the line is not aligned (it straddles two pixels), while
    // RoundRect still moves to whole pixels.
    TScene s;
    // The line's centre moves to 6.3, so its stroke spans 5.8 to 6.8 and shades column 5 lightly
    // and column 6 strongly, neither of them fully. The round rectangle's left side moves to 21.3
    // and is rounded to 21, which makes column 21 solid and leaves 22 white.
    s.Begin();
    s.Canvas.TranslateTransform(1, 0);
    s.Canvas.DrawLine(Pen(1).get(), 5.3f, 2, 5.3f, 20);
    s.Canvas.RoundRect(Pen(1).get(), TRectF{20.3f, 20.3f, 40.3f, 40.3f}, 0, 0);
    s.Canvas.EndScene();
    EXPECT_NE(s.Pixel(5, 10), kWhite);
    EXPECT_NE(s.Pixel(5, 10), kBlack);
    EXPECT_NE(s.Pixel(6, 10), kBlack);
    EXPECT_EQ(s.Pixel(21, 30), kBlack);
    EXPECT_EQ(s.Pixel(22, 30), kWhite);
  }
  {
    // A 0.1 pen still strokes one device pixel.
    TScene s;
    // The path runs along the middle of row 10, so a stroke widened from 0.1 to 1 fills exactly
    // that row and touches neither 9 nor 11.
    s.Begin();
    auto p = std::make_unique<THtPathDX>();
    p->MoveTo(2, 10.5f);
    p->LineTo(40, 10.5f);
    s.Canvas.DrawPath(Pen(0.1f).get(), p.get());
    s.Canvas.EndScene();
    EXPECT_EQ(s.Pixel(20, 10), kBlack);
    EXPECT_EQ(s.Pixel(20, 9), kWhite);
    EXPECT_EQ(s.Pixel(20, 11), kWhite);
  }
}

TEST(CanvasDX, SnapFunctionsFollowTheMatrixKind) {
  THtCanvasDX c;
  // Halves round away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3.
  EXPECT_EQ(c.SnapToPixel(2.5f), 3);
  EXPECT_EQ(c.SnapToPixel(-2.5f), -3);
  EXPECT_EQ(c.SnapLineCoord(2.3f, 1), 2.3f);  // identity: coordinates stay
  // A thin pen is raised to one device pixel, but a width of zero stays zero and does not become a
  // visible line.
  EXPECT_EQ(c.SnapLineWidth(0.2f), 1);
  EXPECT_EQ(c.SnapLineWidth(0), 0);
  c.ScaleTransform(9, 9);
  EXPECT_EQ(c.SnapLineCoord(1.05f, 2), 1.05f);  // from 9 on nothing is aligned
  // Whole-pixel snapping goes on at this scale although line alignment has stopped: 1.05 * 9 =
  // 9.45 rounds to 9, which is 1.0 in user units.
  EXPECT_FLOAT_EQ(c.SnapToPixel(1.05f), 1.0f);
  THtCustomMatrix m(1.5f, 0, 0, 1.5f, 0, 0);
  // With false the matrix replaces the scale of 9 instead of multiplying it; the results below
  // hold only for a plain 1.5.
  c.MatrixTransform(&m, false);
  // 10.5 * 1.5 = 15.75. An even device width centres on the nearest pixel edge, 16, while an odd
  // one centres in the middle of a pixel, 15.5. Both are divided by 1.5 again, since the result is
  // in user units.
  EXPECT_FLOAT_EQ(c.SnapLineCoord(10.5f, 2), 16 / 1.5f);
  EXPECT_FLOAT_EQ(c.SnapLineCoord(10.5f, 1), 15 / 1.5f + 0.5f / 1.5f);
  EXPECT_FLOAT_EQ(c.SnapLineWidth(1), 2 / 1.5f);
  // Once the matrix rotates, pixel rows and columns no longer match the axes, so values pass
  // through unchanged and even the minimum width of one pixel is dropped.
  c.RotateTransform(30);
  EXPECT_FLOAT_EQ(c.SnapLineWidth(0.2f), 0.2f);
  EXPECT_FLOAT_EQ(c.SnapToPixel(1.3f), 1.3f);
}

TEST(CanvasDX, DeviceContextSceneIsBoundAtItsClipRectangle) {
  TScene s(200, 200);
  // The target covers only the rectangle from (100, 50), so the bind matrix shifts drawing by -100
  // in x. Callers still use page coordinates: a fill at (100, 50) must end up at pixel (100, 50).
  s.Begin(1, {100, 50, 200, 200});
  EXPECT_FLOAT_EQ(s.Canvas.BindMatrix().dx, -100);
  THtBrush black(kBlack);
  s.Canvas.FillRectangle(&black, 100, 50, 1, 1);
  s.Canvas.FillRectangle(&black, 90, 40, 5, 5);  // outside the bound rectangle
  // RestoreState has to bring back the bind offset along with the scale. If it went back to a
  // plain identity matrix, the next fill would miss pixel (102, 52).
  s.Canvas.SaveState();
  s.Canvas.ScaleTransform(2, 2);
  s.Canvas.RestoreState();
  s.Canvas.FillRectangle(&black, 102, 52, 1, 1);
  s.Canvas.EndScene();
  EXPECT_EQ(s.Pixel(100, 50), kBlack);
  EXPECT_EQ(s.Pixel(102, 52), kBlack);
  EXPECT_EQ(s.Pixel(101, 51), kWhite);
  EXPECT_EQ(s.Pixel(92, 42), kWhite);
}

TEST(CanvasDX, ClearTakesAlphaZeroAsOpaque) {
  const struct {
    // Color is what Clear receives and Pixel what the bitmap then holds. Pixels are premultiplied:
    // red 0xFF at alpha 0x80 is stored as 0x80, hence 0x80800000. Alpha zero becomes 0xFF, so 0
    // clears to opaque black.
    Cardinal Color, Pixel;
  } cases[] = {{0x00FFFFFF, 0xFFFFFFFF}, {0x80FF0000, 0x80800000}, {0x00000000, 0xFF000000}};
  for (const auto& c : cases) {
    TScene s(4, 4);
    s.Begin();
    s.Canvas.Clear(c.Color);
    s.Canvas.EndScene();
    EXPECT_EQ(s.Pixel(2, 2), c.Pixel) << std::hex << c.Color;
  }
}

TEST(CanvasDX, ClipsNestWithStatesAndEmptyClipsHideEverything) {
  TScene s;
  s.Begin();
  THtBrush red(0xFFFF0000);
  s.Canvas.SaveState();
  // An empty clip must hide everything and not count as no clip at all; pixel (5, 30) stays white
  // although the fill covers it.
  s.Canvas.IntersectClip(TRectF{10, 10, 10, 50});  // zero width
  s.Canvas.FillRectangle(&red, 0, 0, 60, 60);
  s.Canvas.RestoreState();
  s.Canvas.RestoreState();  // nothing open: nothing happens
  s.Canvas.SaveState();
  // The rectangle allows x from 0 to 30 and the path x from 20 to 40, which leaves 20 to 30. So 25
  // is red while 15 and 35 stay white.
  s.Canvas.IntersectClip(TRectF{0, 0, 30, 60});
  auto clip = std::make_unique<THtPathDX>();
  clip->AddRectangle(20, 0, 20, 60);
  s.Canvas.IntersectClip(clip.get());
  s.Canvas.FillRectangle(&red, 0, 0, 60, 5);
  // One RestoreState takes off both clips set since the SaveState, so the next fill reaches x = 5,
  // which the path had shut out.
  s.Canvas.RestoreState();
  s.Canvas.FillRectangle(&red, 0, 50, 60, 5);
  s.Canvas.EndScene();
  EXPECT_EQ(s.Pixel(25, 2), 0xFFFF0000u);
  EXPECT_EQ(s.Pixel(15, 2), kWhite);
  EXPECT_EQ(s.Pixel(35, 2), kWhite);
  EXPECT_EQ(s.Pixel(5, 30), kWhite);
  EXPECT_EQ(s.Pixel(5, 52), 0xFFFF0000u);
}

TEST(CanvasDX, UnbalancedStatesAndDeepNestingEndCleanly) {
  TScene s;
  s.Begin();
  THtBrush red(0xFFFF0000);
  // None of these states is restored by the caller. EndScene has to unwind all 5000, with their
  // rectangle clips and the path clip added below, and leave the count at zero.
  for (Integer i = 0; i < 5000; ++i) {
    s.Canvas.SaveState();
    s.Canvas.IntersectClip(TRectF{0, 0, 60, 60});
  }
  auto clip = std::make_unique<THtPathDX>();
  clip->AddRectangle(0, 0, 10, 10);
  s.Canvas.IntersectClip(clip.get());
  EXPECT_EQ(s.Canvas.OpenStates(), 5000);
  EXPECT_NO_THROW(s.Canvas.EndScene());
  EXPECT_EQ(s.Canvas.OpenStates(), 0);
  // Outside a scene, and with no state open, drawing and clipping change nothing.
  s.Canvas.RestoreState();
  s.Canvas.FillRectangle(&red, 0, 0, 60, 60);
  s.Begin();
  // Clips set without a saved state still hold until the end of the scene: the fill colours (2, 2)
  // but not (30, 30). EndScene must cope with them as well.
  s.Canvas.IntersectClip(TRectF{0, 0, 5, 5});
  s.Canvas.IntersectClip(clip.get());
  s.Canvas.FillRectangle(&red, 0, 0, 60, 60);
  EXPECT_NO_THROW(s.Canvas.EndScene());
  EXPECT_EQ(s.Pixel(2, 2), 0xFFFF0000u);
  EXPECT_EQ(s.Pixel(30, 30), kWhite);
}

TEST(CanvasDX, WindowTargetsLiveAcrossScenesOfOneWindow) {
  TBitmap b;
  b.SetSize(50, 40);
  THtCanvasDX c;
  // Runs an empty scene on a device context that belongs to window W. Nothing is drawn, since only
  // the target's type, size and version are looked at.
  auto scene = [&](HWND W, Integer Width, Integer Height) {
    SetDCWindow(b.Canvas().Handle(), W);
    THtCanvasScene s;
    s.Init(&b.Canvas(), {0, 0, Width, Height});
    s.Window = W;
    c.BeginScene(s);
    c.EndScene();
  };
  scene(7, 50, 40);
  ASSERT_TRUE(c.Context()->Is<ID2D1HwndRenderTarget>());
  // The version tells whether the target was replaced: it stays the same while a target is reused
  // or resized, and grows when another one is made.
  const Int64 v = c.ContextVersion();
  scene(7, 50, 40);
  EXPECT_EQ(c.ContextVersion(), v);
  scene(7, 80, 60);  // a larger client area resizes the same target
  EXPECT_EQ(c.ContextVersion(), v);
  EXPECT_EQ(c.Context()->GetPixelSize().width, 80u);
  scene(8, 80, 60);
  EXPECT_GT(c.ContextVersion(), v);
  // A window that does not own the scene's device context draws through a DC target.
  SetDCWindow(b.Canvas().Handle(), 8);
  THtCanvasScene s;
  s.Init(&b.Canvas(), {0, 0, 50, 40});
  s.Window = 9;
  c.BeginScene(s);
  EXPECT_TRUE(c.Context()->Is<ID2D1DCRenderTarget>());
  c.EndScene();
  // Every new target takes a version of its own, however fast they come.
  const Int64 w = c.ContextVersion();
  // The same scene again still takes a new target: unlike a window's target, one for a device
  // context is not kept for the next scene.
  c.BeginScene(s);
  c.EndScene();
  EXPECT_EQ(c.ContextVersion(), w + 1);
  // Unties the device context from window 8 before the bitmap is destroyed.
  SetDCWindow(b.Canvas().Handle(), 0);
}

TEST(CanvasDX, StrokeStylesOfPens) {
  THtCanvasDX c;
  auto plain = Pen(2);
  // Pens of widths 2 and 5 share one style object, as the width is no part of a stroke style.
  EXPECT_EQ(c.StrokeStyleFor(plain.get()).get(), c.StrokeStyleFor(Pen(5).get()).get());
  auto dashed = Pen(2);
  dashed->SetStyle(hpsDashDot);
  dashed->SetLineJoin(ljRound);
  dashed->SetLineCap(lcRound);
  dashed->SetDashOffset(1.5f);
  const IPtr<ID2D1StrokeStyle> d = c.StrokeStyleFor(dashed.get());
  EXPECT_NE(d.get(), c.StrokeStyleFor(plain.get()).get());
  EXPECT_EQ(d->GetDashStyle(), D2D1_DASH_STYLE_DASH_DOT);
  EXPECT_EQ(d->GetDashCap(), D2D1_CAP_STYLE_SQUARE);
  EXPECT_EQ(d->GetLineJoin(), D2D1_LINE_JOIN_ROUND);
  EXPECT_EQ(d->GetStartCap(), D2D1_CAP_STYLE_ROUND);
  EXPECT_EQ(d->GetDashOffset(), 1.5f);
  auto custom = Pen(2);
  // A list of dashes is enough to make the style custom, without a call to SetStyle. The dash caps
  // are then flat, where the named dash-dot style above has square ones.
  custom->Dashes = {3, 1, 0.5f};
  const IPtr<ID2D1StrokeStyle> k = c.StrokeStyleFor(custom.get());
  EXPECT_EQ(k->GetDashStyle(), D2D1_DASH_STYLE_CUSTOM);
  EXPECT_EQ(k->GetDashesCount(), 3u);
  EXPECT_EQ(k->GetDashCap(), D2D1_CAP_STYLE_FLAT);
}

// The start and end points of linear gradients over (0, 0, 100, 50) by angle:
// the line through the centre whose square lines through the corners meet its
// ends (the CSS gradient line); the brush's spread continues it.
TEST(CanvasDX, LinearGradientEndsByAngle) {
  TScene s;
  s.Begin();
  // Angle 0 points up and 90 to the right, and angles outside 0 to 360 wrap, so -90 equals 270 and
  // 450 equals 90. At 45 the half length is (100 * sin 45 + 50 * cos 45) / 2 = 53.03, which is
  // 37.5 along each axis. From the centre (50, 25) that gives (12.5, 62.5) and (87.5, -12.5).
  const struct {
    Single Angle;
    double SX, SY, EX, EY;
    THtGradientSpread Spread;
    TRasterExtend Extend;
  } cases[] = {
      {0, 50, 50, 50, 0, gsPad, rePad},          {90, 0, 25, 100, 25, gsPad, rePad},
      {180, 50, 0, 50, 50, gsRepeat, reRepeat},  {270, 100, 25, 0, 25, gsReflect, reReflect},
      {-90, 100, 25, 0, 25, gsPad, rePad},       {450, 0, 25, 100, 25, gsPad, rePad},
      {360, 50, 50, 50, 0, gsPad, rePad},
      // 45 degrees on a box twice as wide as high: past the corners.
      {45, 12.5, 62.5, 87.5, -12.5, gsPad, rePad},
      {135, 12.5, -12.5, 87.5, 62.5, gsPad, rePad},
  };
  for (const auto& k : cases) {
    std::unique_ptr<THtBrush> b(THtBrush::ClassInfo().CreateGradient({0, 0, 100, 50}, 0, 0, k.Angle, {0, 0, 100, 50}));
    b->Spread = k.Spread;
    b->SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
    const TRasterPaint p = s.Canvas.BrushFor(b.get())->Paint();
    EXPECT_NEAR(p.Start.X, k.SX, 1e-3) << k.Angle;
    EXPECT_NEAR(p.Start.Y, k.SY, 1e-3) << k.Angle;
    EXPECT_NEAR(p.End.X, k.EX, 1e-3) << k.Angle;
    EXPECT_NEAR(p.End.Y, k.EY, 1e-3) << k.Angle;
    EXPECT_EQ(p.Extend, k.Extend) << k.Angle;
  }
  // A box from (x1, y1) to (x2, y2) at the angle of that line gives that line.
  std::unique_ptr<THtBrush> b(THtBrush::ClassInfo().CreateGradient({10, 10, 40, 50}, 0, 0, 143.1301f, {}));
  // The box is 30 wide and 40 high, and 143.13 degrees points along (0.6, 0.8). The line's length
  // is 30 * 0.6 + 40 * 0.8 = 50, just the diagonal, so it runs from corner to corner.
  b->SetGradientColors({0, 1}, {0xFFFF0000, 0xFF0000FF});
  const TRasterPaint p = s.Canvas.BrushFor(b.get())->Paint();
  EXPECT_NEAR(p.Start.X, 10, 1e-3);
  EXPECT_NEAR(p.Start.Y, 10, 1e-3);
  EXPECT_NEAR(p.End.X, 40, 1e-3);
  EXPECT_NEAR(p.End.Y, 50, 1e-3);
  s.Canvas.EndScene();
}

TEST(CanvasDX, BrushesWithoutColoursFillTransparent) {
  TScene s;
  s.Begin();
  std::unique_ptr<THtBrush> lin(THtBrush::ClassInfo().CreateGradient({0, 0, 60, 60}, 0, 0, 90, {0, 0, 60, 60}));
  s.Canvas.FillRectangle(lin.get(), 0, 0, 30, 60);
  // After the fill the brush holds one colour and one position, so the two lists agree in length
  // even though no colours were set.
  EXPECT_EQ(lin->GradientColors.size(), 1u);
  EXPECT_EQ(lin->GradientPositions.size(), 1u);
  std::unique_ptr<THtBrush> rad(THtBrush::ClassInfo().CreateRadialGradient(0, 0, 30, 30, 30, 30, 20, nullptr));
  EXPECT_NO_THROW(s.Canvas.FillEllipse(rad.get(), 30, 0, 30, 60));
  THtBrush clear(0x00FFFFFF);
  s.Canvas.FillRectangle(&clear, 0, 0, 60, 60);
  s.Canvas.FillEllipse(&clear, 0, 0, 60, 60);
  s.Canvas.EndScene();
  // Column 10 lies under the linear fill and column 45 in the middle of the radial brush's
  // ellipse.
  for (Integer x : {10, 45}) EXPECT_EQ(s.Pixel(x, 30), kWhite);
}

TEST(CanvasDX, RadialGradientWithFocusAndMatrix) {
  TScene s;
  s.Begin();
  // The centre is (30, 30), the focus (20, 30) and the radius 20, so along row 30 the ring ends at
  // x = 50. From there the reflected gradient runs back from black towards white, which makes 56
  // lighter than 50.
  std::unique_ptr<THtBrush> b(
      THtBrush::ClassInfo().CreateRadialGradient(0, 0, 30, 30, 20, 30, 20, new THtCustomMatrix(1, 0, 0, 1, 0, 0)));
  b->SetGradientColors({0, 1}, {0xFFFFFFFF, 0xFF000000});
  b->Spread = gsReflect;
  const TRasterPaint p = s.Canvas.BrushFor(b.get())->Paint();
  EXPECT_EQ(p.Kind, rpRadial);
  EXPECT_EQ(p.Origin.X, 20);
  EXPECT_EQ(p.RadiusX, 20);
  s.Canvas.FillRectangle(b.get(), 0, 0, 60, 60);
  s.Canvas.EndScene();
  // Brightest at the focus, darker towards the ring, mirrored beyond it.
  EXPECT_GT(s.Pixel(20, 30) & 255, s.Pixel(40, 30) & 255);
  EXPECT_GT(s.Pixel(56, 30) & 255, s.Pixel(50, 30) & 255);
}

TEST(CanvasDX, HitTestsUseTheUntransformedGeometry) {
  THtCanvasDX c;
  c.ScaleTransform(4, 4);
  auto p = std::make_unique<THtPathDX>();
  p->AddRectangle(10, 10, 20, 20);
  // With the scale applied the rectangle would span 40 to 120, and both answers would be the other
  // way round.
  EXPECT_TRUE(c.PointInPath(15, 15, p.get()));
  EXPECT_FALSE(c.PointInPath(45, 45, p.get()));
  // (10.5, 20) is half a unit from the left side and counts as on the outline. (15, 20) is inside
  // the rectangle but five units from the nearest side, so it does not.
  EXPECT_TRUE(c.PointOnPath(10.5f, 20, p.get(), 2));
  EXPECT_FALSE(c.PointOnPath(15, 20, p.get(), 2));
  // A path of another class is read through its records.
  THtCustomPath q;
  q.AddRectangle(0, 0, 5, 5);
  EXPECT_TRUE(c.PointInPath(2, 2, &q));
  EXPECT_FALSE(c.PointInPath(2, 2, nullptr));
}

TEST(CanvasDX, CheckBoxPictureIsTwoPixelsLargerAndOneHigher) {
  // The colours expected below belong to the unthemed frame and would not hold for a themed one.
  if (StyleServices()->Enabled()) GTEST_SKIP() << "themed drawing";
  TScene s;
  s.Begin();
  s.Canvas.DrawCheck(TRectF{20, 20, 33, 33}, 96, true, false, false, false);
  s.Canvas.DrawRadio(TRectF{40, 40, 52, 52}, 96, false, false, false, false);
  s.Canvas.EndScene();
  // The frame's top edge sits on row 20 (one pixel into a picture drawn from 19).
  EXPECT_EQ(s.Pixel(25, 20), 0xFF808080u);
  EXPECT_EQ(s.Pixel(25, 19), kWhite);
  // The black tick survives the key-colour step.
  EXPECT_EQ(s.Pixel(24, 27), kBlack);
  EXPECT_EQ(s.Pixel(32, 26), 0xFFD4D0C8u);  // the inner edge at the bottom right
  EXPECT_NE(s.Pixel(41, 46), kWhite);
}

TEST(CanvasDX, HostileNumbersDrawClampedOrNothing) {
  const Single nan = std::numeric_limits<Single>::quiet_NaN(), inf = std::numeric_limits<Single>::infinity();
  TScene s;
  s.Begin();
  THtBrush red(0xFFFF0000);
  // Every value goes in as a position, size, radius, angle, pen width, gradient stop, clip and
  // scale. No particular picture is expected, only that nothing is thrown.
  for (Single v : {nan, inf, -inf, 1e30f, -1e30f}) {
    auto pen = Pen(v);
    s.Canvas.DrawLine(pen.get(), v, 0, v, 10);
    s.Canvas.DrawLine(Pen(1).get(), 0, v, 10, v);
    s.Canvas.DrawRectangle(pen.get(), v, v, v, v);
    s.Canvas.RoundRect(pen.get(), TRectF{0, 0, v, v}, v, v);
    s.Canvas.DrawEllipse(pen.get(), 0, 0, v, v);
    s.Canvas.DrawArc(pen.get(), 0, 0, v, 10, v, v);
    s.Canvas.FillRectangle(&red, v, 0, v, 1);
    s.Canvas.FillRoundRect(&red, TRectF{0, 0, v, 10}, v, v);
    s.Canvas.FillEllipse(&red, v, v, 10, 10);
    s.Canvas.DrawCheck(TRectF{v, v, v, v}, 96, true, true, true, true);
    std::unique_ptr<THtBrush> g(THtBrush::ClassInfo().CreateGradient({0, 0, v, v}, 0, 0, v, {0, 0, 10, 10}));
    g->SetGradientColors({v, 1}, {0xFF00FF00, 0xFF0000FF});
    s.Canvas.FillRectangle(g.get(), 0, 0, 1, 1);
    // The state keeps the unusable clip and scale from leaking into the next value's turn.
    s.Canvas.SaveState();
    s.Canvas.IntersectClip(TRectF{v, v, v, v});
    s.Canvas.ScaleTransform(v, v);
    s.Canvas.FillRectangle(&red, 0, 0, 10, 10);
    s.Canvas.RestoreState();
  }
  EXPECT_NO_THROW(s.Canvas.EndScene());
  // An ordinary fill in a second scene on the same canvas shows that no broken clip, matrix or
  // target was left behind.
  s.Begin();
  s.Canvas.FillRectangle(&red, 0, 0, 5, 5);
  s.Canvas.EndScene();
  EXPECT_EQ(s.Pixel(2, 2), 0xFFFF0000u);
}

TEST(BlurCacheDX, MatchesWithinHalfAPixel) {
  TDXBlurCache c;
  // A miss stores the values asked for, so the next call compares with those: after the second
  // call the stored radius is 10.4. Until a bitmap exists even equal values are a miss.
  EXPECT_FALSE(c.Same(4, 10, 0xFF000000, false, 0, 0));
  EXPECT_FALSE(c.Same(4, 10.4f, 0xFF000000, false, 0, 0));  // no bitmaps made yet
  // The brush only has to be present; its contents are not looked at here.
  c.BR = IPtr<ID2D1BitmapBrush>(new ID2D1BitmapBrush(nullptr, nullptr, nullptr));
  EXPECT_TRUE(c.Same(4, 10.4f, 0xFF000000, false, 0, 0));
  EXPECT_EQ(c.Radius, 10.4f);  // a match changes nothing
  // 11.0 is 0.6 away from the stored 10.4, more than the half pixel allowed.
  EXPECT_FALSE(c.Same(4, 11.0f, 0xFF000000, false, 0, 0));
  EXPECT_FALSE(c.Same(4, 11.0f, 0xFF000000, true, 30, 20));
  EXPECT_FALSE(c.Same(4, 11.0f, 0xFF000000, true, 30, 20));  // a small shadow needs its bitmap
  c.BA = IPtr<ID2D1Bitmap>(new ID2D1Bitmap(SizeU(1, 1), nullptr, 0, D2D1_BITMAP_PROPERTIES()));
  EXPECT_TRUE(c.Same(4, 11.0f, 0xFF000000, true, 30.4f, 19.6f));
  // The match before this kept 30 as the stored width, so 30.6 is 0.6 off and misses. Had the
  // match stored 30.4, the difference would be 0.2 and this would pass as the same.
  EXPECT_FALSE(c.Same(4, 11.0f, 0xFF000000, true, 30.6f, 20));
}
