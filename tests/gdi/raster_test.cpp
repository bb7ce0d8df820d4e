#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>

#include "gdi/devicecontext.h"
#include "gdi/raster.h"

namespace {

class TCachesRelease : public ::testing::Environment {
 public:
  void TearDown() override { ReleaseRasterCaches(); }
};
[[maybe_unused]] ::testing::Environment* const CachesRelease = ::testing::AddGlobalTestEnvironment(new TCachesRelease);

constexpr double kPi = 3.14159265358979323846;
const TRasterPaint kBlack = TRasterPaint::Solid({0, 0, 0, 1});

IPtr<TRasterSurface> White(Integer W, Integer H) {
  IPtr<TRasterSurface> s = TRasterSurface::CreateImage(W, H);
  TRasterContext(s.get()).Clear({1, 1, 1, 1});
  return s;
}

Byte Alpha(Cardinal P) { return Byte(P >> 24); }
Byte Red(Cardinal P) { return Byte(P >> 16); }
Byte Green(Cardinal P) { return Byte(P >> 8); }
Byte Blue(Cardinal P) { return Byte(P); }

}  // namespace

TEST(RasterMatrix, MultiplyAppliesTheFirstArgumentFirst) {
  const TRasterMatrix scale = TRasterMatrix::Scaling(2, 3), move = TRasterMatrix::Translation(10, 20);
  const TRasterPoint a = TRasterMatrix::Multiply(scale, move).Apply(1, 1);
  EXPECT_DOUBLE_EQ(a.X, 12);
  EXPECT_DOUBLE_EQ(a.Y, 23);
  const TRasterPoint b = TRasterMatrix::Multiply(move, scale).Apply(1, 1);
  EXPECT_DOUBLE_EQ(b.X, 22);
  EXPECT_DOUBLE_EQ(b.Y, 63);
  // A quarter turn about (10, 10) takes (20, 10) to (10, 20) on a y-down surface.
  const TRasterPoint r = TRasterMatrix::Rotation(90, 10, 10).Apply(20, 10);
  EXPECT_NEAR(r.X, 10, 1e-9);
  EXPECT_NEAR(r.Y, 20, 1e-9);
  TRasterMatrix inv;
  EXPECT_FALSE(TRasterMatrix::Scaling(0, 1).Invert(inv));
  EXPECT_FALSE((TRasterMatrix{std::nan(""), 0, 0, 1, 0, 0}.Invert(inv)));
}

TEST(RasterPath, TightBoundsOfCurvesUnderAMatrix) {
  TRasterPath p;
  p.Arc(50, 50, 40, 20, 0, 2 * kPi);
  p.Close();
  TRasterRect r;
  ASSERT_TRUE(p.Bounds(r));
  EXPECT_NEAR(r.Left, 10, 0.01);
  EXPECT_NEAR(r.Right, 90, 0.01);
  EXPECT_NEAR(r.Top, 30, 0.01);
  EXPECT_NEAR(r.Bottom, 70, 0.01);
  // Rotated a quarter turn the ellipse stands upright: the bounds follow the curve.
  const TRasterMatrix m = TRasterMatrix::Rotation(90, 50, 50);
  ASSERT_TRUE(p.Bounds(r, &m));
  EXPECT_NEAR(r.Left, 30, 0.01);
  EXPECT_NEAR(r.Top, 10, 0.01);
  EXPECT_NEAR(r.Bottom, 90, 0.01);
  TRasterPath empty;
  EXPECT_FALSE(empty.Bounds(r));
}

TEST(RasterPath, EndpointArcsTakeTheFlaggedWay) {
  struct Case {
    bool Large, Clockwise;
    double Top, Bottom;  // bounds of an arc of radius 40 from (10, 50) to (90, 50)
  };
  // Half circles: the direction alone decides (clockwise from the left goes over the top).
  for (const Case& c : {Case{false, true, 10, 50}, Case{true, true, 10, 50}, Case{false, false, 50, 90}}) {
    TRasterPath p;
    p.MoveTo(10, 50);
    p.ArcTo(40, 40, 0, c.Large, c.Clockwise, 90, 50);
    TRasterRect r;
    p.Bounds(r);
    EXPECT_NEAR(r.Top, c.Top, 0.05) << c.Large << c.Clockwise;
    EXPECT_NEAR(r.Bottom, c.Bottom, 0.05) << c.Large << c.Clockwise;
    EXPECT_NEAR(p.CurrentPoint().X, 90, 1e-9);
  }
  // Radii too small to reach are grown; a zero radius is a line.
  TRasterPath p;
  p.MoveTo(0, 0);
  p.ArcTo(1, 1, 0, false, true, 100, 0);
  TRasterRect r;
  p.Bounds(r);
  EXPECT_NEAR(r.Top, -50, 0.05);
  TRasterPath line;
  line.MoveTo(0, 0);
  line.ArcTo(0, 10, 0, false, true, 100, 0);
  EXPECT_EQ(line.SegmentCount(), 1);
}

TEST(RasterPath, HostileCoordinatesAreLeftOutOrClamped) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  TRasterPath p;
  p.MoveTo(10, 10);
  p.LineTo(nan, 5);
  p.LineTo(inf, 5);
  p.CurveTo(1, 2, nan, 4, 5, 6);
  p.ArcTo(nan, 1, 0, false, true, 5, 5);
  p.LineTo(90, 10);
  p.LineTo(1e300, 90);
  p.LineTo(10, 90);
  p.Close();
  EXPECT_EQ(p.SegmentCount(), 3);
  IPtr<TRasterSurface> s = White(100, 100);
  TRasterContext c(s.get());
  c.Fill(p, rfWinding, kBlack);
  c.Stroke(p, TRasterStroke{}, kBlack);
  EXPECT_FALSE(c.Broken());
  // The far corner was clamped, the drawing goes on.
  EXPECT_EQ(s->Pixel(50, 60), 0xFF000000u);
  TRasterMatrix bad{nan, 0, 0, 1, 0, 0};
  c.SetMatrix(bad);
  c.Fill(p, rfWinding, kBlack);
  c.Stroke(p, TRasterStroke{}, kBlack);
  c.SetMatrix({});
  c.Fill(p, rfWinding, TRasterPaint::Solid({1, 0, 0, 1}));
  EXPECT_EQ(s->Pixel(50, 60), 0xFFFF0000u);
}

TEST(RasterSurface, SizesBeyondTheLimitAreRefused) {
  EXPECT_THROW(TRasterSurface::CreateImage(40000, 10), ERasterError);
  EXPECT_THROW(TRasterSurface::CreateImage(30000, 30000), ERasterError);
  EXPECT_THROW(TRasterSurface::CreateImage(-1, 10), ERasterError);
  EXPECT_EQ(TRasterSurface::CreateImage(0, 0)->Width(), 0);
  EXPECT_THROW(TRasterSurface::CreatePdf(u"/tmp/x.pdf", 0, 100), ERasterError);
}

TEST(RasterContext, FillRulesAndHitTestsAgree) {
  // Two squares, the inner drawn the same way round: a hole only under even-odd.
  TRasterPath p;
  p.AddRect({10, 10, 90, 90});
  p.AddRect({30, 30, 70, 70});
  for (TRasterFillRule rule : {rfEvenOdd, rfWinding}) {
    IPtr<TRasterSurface> s = White(100, 100);
    TRasterContext c(s.get());
    c.Fill(p, rule, kBlack);
    const bool hole = rule == rfEvenOdd;
    EXPECT_EQ(s->Pixel(50, 50), hole ? 0xFFFFFFFFu : 0xFF000000u);
    EXPECT_EQ(s->Pixel(20, 20), 0xFF000000u);
    EXPECT_EQ(p.FillContains(50, 50, rule, nullptr, 0.25), !hole);
    EXPECT_TRUE(p.FillContains(20, 20, rule, nullptr, 0.25));
    EXPECT_FALSE(p.FillContains(5, 5, rule, nullptr, 0.25));
  }
  TRasterStroke s;
  s.Width = 4;
  EXPECT_TRUE(p.StrokeContains(11.5, 50, s, nullptr, 0.25));
  EXPECT_FALSE(p.StrokeContains(15, 50, s, nullptr, 0.25));
  const TRasterMatrix m = TRasterMatrix::Translation(100, 0);
  EXPECT_TRUE(p.FillContains(120, 20, rfWinding, &m, 0.25));
}

TEST(RasterContext, CapsJoinsAndDashes) {
  auto strokeAt = [](const TRasterStroke& S, double x0, double x1, Integer px) {
    IPtr<TRasterSurface> s = White(100, 20);
    TRasterContext c(s.get());
    TRasterPath p;
    p.MoveTo(x0, 10);
    p.LineTo(x1, 10);
    c.Stroke(p, S, kBlack);
    return s->Pixel(px, 10);
  };
  TRasterStroke flat;
  flat.Width = 6;
  EXPECT_EQ(strokeAt(flat, 20, 80, 18), 0xFFFFFFFFu);
  TRasterStroke square = flat;
  square.StartCap = rcSquare;
  EXPECT_EQ(strokeAt(square, 20, 80, 18), 0xFF000000u);
  // Dashes count in widths: 2-2 at width 6 is 12 on, 12 off.
  TRasterStroke dash = flat;
  dash.Dashes = {2, 2};
  EXPECT_EQ(strokeAt(dash, 0, 100, 6), 0xFF000000u);
  EXPECT_EQ(strokeAt(dash, 0, 100, 18), 0xFFFFFFFFu);
  dash.DashOffset = 1;  // six pixels on
  EXPECT_EQ(strokeAt(dash, 0, 100, 12), 0xFFFFFFFFu);
  // A zero-length dash with a square dash cap is a square of the width.
  TRasterStroke dot = flat;
  dot.Dashes = {0, 4};
  dot.DashCap = rcSquare;
  EXPECT_EQ(strokeAt(dot, 20, 80, 20), 0xFF000000u);
  EXPECT_EQ(strokeAt(dot, 20, 80, 32), 0xFFFFFFFFu);
  // Invalid or invisible patterns stroke solid.
  for (std::vector<double> bad : {std::vector<double>{0, 0}, {-1, -1}, {std::nan(""), 1}, {1e-6, 1e-6}}) {
    TRasterStroke s = flat;
    s.Dashes = bad;
    EXPECT_EQ(strokeAt(s, 0, 100, 30), 0xFF000000u);
  }
  // No width, no stroke.
  for (double w : {0.0, -3.0, std::nan("")}) {
    TRasterStroke s = flat;
    s.Width = w;
    EXPECT_EQ(strokeAt(s, 0, 100, 50), 0xFFFFFFFFu);
  }
}

TEST(RasterContext, FineDashesOverALongPathDoNotStall) {
  IPtr<TRasterSurface> s = White(64, 64);
  TRasterContext c(s.get());
  TRasterPath p;
  for (int i = 0; i < 2000; ++i) p.LineTo(i % 2 ? 1e5 : -1e5, i);
  TRasterStroke st;
  st.Width = 1;
  st.Dashes = {0.01, 0.01};
  const auto t0 = std::chrono::steady_clock::now();
  c.Stroke(p, st, kBlack);
  // A matrix that squeezes one direction almost to nothing: dashes along it
  // would be counted in billions, and a pen stretched along the other is huge.
  TRasterPath e;
  e.Arc(0, 0, 5, 5, 0, 6.28);
  c.SetMatrix({0, 4.2e7, 6e-7, 0, 0, 0});
  st.Width = 4;
  st.Dashes = {2, 2};
  c.Stroke(e, st, kBlack);
  st.Dashes.clear();
  st.Join = rjRound;
  c.Stroke(e, st, kBlack);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_FALSE(c.Broken());
}

TEST(RasterContext, AliasedDashesAreCountedAlongThePath) {
  // A far translation rounds the long line's device length to 1 pixel, yet its
  // dashes would number in the hundreds of trillions along the path.
  IPtr<TRasterSurface> s = White(32, 32);
  TRasterContext c(s.get());
  c.SetAntialias(false);
  c.SetMatrix({1, 0, 0, 1, 1e40, 0});
  TRasterPath p;
  p.MoveTo(0, 0);
  p.LineTo(1e15, 1);
  TRasterStroke st;
  st.Width = 1;
  st.Dashes = {2, 2};
  c.Stroke(p, st, kBlack);
  EXPECT_FALSE(c.Broken());
}

TEST(RasterContext, APatternTooFineToHoldLeavesTheContextWorking) {
  // Under a matrix of scale 1e27 the pattern's own matrix cannot be held by the
  // pixel library: that gradient draws nothing, and later drawings still draw.
  // The same for a one-pixel surface stretched over 2^27 pixels under a nearly
  // flat matrix (a translucent fill of the GDI-role canvas, found by fuzzing).
  IPtr<TRasterSurface> onePixel = White(1, 1);
  for (const TRasterMatrix& m : {TRasterMatrix{4.3e18, 0, 3.9e14, 1.9e27, 3.6e31, 1.5e-5},
                                 TRasterMatrix{1e-6, 0, 0, 1e-6, 0, 0},
                                 TRasterMatrix{4.78192e9, 7.18192e8, -1.12202e-16, 7.47072e-16, 0, 0}}) {
    IPtr<TRasterSurface> s = White(20, 20);
    TRasterContext c(s.get());
    c.SetMatrix(m);
    for (TRasterPaintKind kind : {rpLinear, rpRadial}) {
      TRasterPaint g;
      g.Kind = kind;
      g.Start = {0, 0};
      g.End = {1e-30, 1e-30};
      g.Center = g.Origin = {0, 0};
      g.RadiusX = g.RadiusY = 1e-9;
      g.Stops = {{0, {0, 0, 0, 1}}, {1, {1, 0, 0, 1}}};
      c.FillRect({-1e30, -1e30, 1e30, 1e30}, g);
    }
    for (const double opacity : {1.0, 0.46})
      c.DrawSurface(onePixel.get(), {0, 0, 1, 1}, {-134217728, -1, 2, 134217728}, opacity, true, true);
    c.SetMatrix({});
    c.FillRect({0, 0, 20, 20}, kBlack);
    EXPECT_FALSE(c.Broken());
    EXPECT_EQ(s->Pixel(10, 10), 0xFF000000u);
  }
}

TEST(RasterContext, GradientsPadRepeatAndMirror) {
  struct Case {
    TRasterExtend Extend;
    Byte At75;  // red at x = 75 for a black-to-red gradient over 0 .. 50
  };
  for (const Case& k : {Case{rePad, 255}, Case{reRepeat, 127}, Case{reReflect, 127}}) {
    IPtr<TRasterSurface> s = White(100, 10);
    TRasterContext c(s.get());
    TRasterPaint g;
    g.Kind = rpLinear;
    g.Start = {0, 0};
    g.End = {50, 0};
    g.Stops = {{0, {0, 0, 0, 1}}, {1, {1, 0, 0, 1}}};
    g.Extend = k.Extend;
    c.FillRect({0, 0, 100, 10}, g);
    EXPECT_NEAR(Red(s->Pixel(25, 5)), 130, 4);
    EXPECT_NEAR(Red(s->Pixel(75, 5)), k.At75, 5);
    if (k.Extend == reRepeat) EXPECT_LT(Red(s->Pixel(52, 5)), 20);
    if (k.Extend == reReflect) EXPECT_GT(Red(s->Pixel(52, 5)), 235);
  }
  // Radial: the centre takes the first stop, the rim the last.
  IPtr<TRasterSurface> s = White(100, 100);
  TRasterContext c(s.get());
  TRasterPaint r;
  r.Kind = rpRadial;
  r.Center = r.Origin = {50, 50};
  r.RadiusX = 40;
  r.RadiusY = 20;
  r.Stops = {{0, {0, 0, 1, 1}}, {1, {0, 1, 0, 1}}};
  c.FillRect({0, 0, 100, 100}, r);
  EXPECT_GT(Blue(s->Pixel(50, 50)), 240);
  EXPECT_GT(Green(s->Pixel(50, 75)), 240);
  EXPECT_GT(Green(s->Pixel(89, 50)), 230);
  // Without stops nothing is painted.
  r.Stops.clear();
  c.FillRect({0, 0, 100, 100}, TRasterPaint::Solid({1, 1, 1, 1}));
  c.FillRect({0, 0, 100, 100}, r);
  EXPECT_EQ(s->Pixel(50, 50), 0xFFFFFFFFu);
}

TEST(RasterContext, ClipsLayersOperatorsAndClear) {
  IPtr<TRasterSurface> s = White(100, 100);
  TRasterContext c(s.get());
  c.Save();
  c.ClipDeviceRect({0, 0, 50, 100});
  c.FillRect({0, 0, 100, 100}, kBlack);
  EXPECT_EQ(s->Pixel(25, 50), 0xFF000000u);
  EXPECT_EQ(s->Pixel(75, 50), 0xFFFFFFFFu);
  // Clear ignores the clip.
  c.Clear({0, 0, 1, 1});
  EXPECT_EQ(s->Pixel(75, 50), 0xFF0000FFu);
  c.Restore();
  // A layer through a circular mask at half opacity.
  c.Clear({1, 1, 1, 1});
  TRasterPath mask;
  mask.Arc(50, 50, 20, 20, 0, 2 * kPi);
  c.PushLayer(&mask, rfWinding, 0.5);
  c.FillRect({0, 0, 100, 100}, kBlack);
  c.Restore();
  EXPECT_NEAR(Red(s->Pixel(50, 50)), 128, 2);
  EXPECT_EQ(s->Pixel(10, 10), 0xFFFFFFFFu);
  // The mask's edge covers as much as a fill of the same outline.
  c.Clear({1, 1, 1, 1});
  c.PushLayer(&mask, rfWinding, 1);
  c.FillRect({0, 0, 100, 100}, kBlack);
  c.Restore();
  const Cardinal masked = s->Pixel(32, 40);
  c.Clear({1, 1, 1, 1});
  c.Fill(mask, rfWinding, kBlack);
  EXPECT_NEAR(Red(masked), Red(s->Pixel(32, 40)), 2);
  EXPECT_GT(Red(masked), 10);
  EXPECT_LT(Red(masked), 245);
  // Source replaces, alpha included; over blends.
  c.SetOperator(roSource);
  c.FillRect({0, 0, 10, 10}, TRasterPaint::Solid({1, 0, 0, 0.5}));
  EXPECT_EQ(s->Pixel(5, 5), 0x80800000u);
  c.SetOperator(roOver);
  // Aliased edges are whole pixels.
  c.SetAntialias(false);
  TRasterPath tri;
  tri.MoveTo(20.3, 80);
  tri.LineTo(80.7, 80);
  tri.LineTo(50, 99.5);
  c.Fill(tri, rfWinding, kBlack);
  for (Integer x = 18; x < 24; ++x) EXPECT_TRUE(s->Pixel(x, 81) == 0xFF000000u || s->Pixel(x, 81) == 0xFFFFFFFFu);
  // Aliased shapes far off the surface (bounds past any integer) draw nothing.
  c.Clear({1, 1, 1, 1});
  for (const double y : {1.7e38, -1.7e38}) {
    TRasterPath far;
    far.MoveTo(2, y);
    far.LineTo(60, y);
    far.LineTo(30, y * 0.99);
    c.Fill(far, rfWinding, kBlack);
    c.Stroke(far, TRasterStroke{}, kBlack);
  }
  for (const Integer y : {0, 50, 99}) EXPECT_EQ(s->Pixel(30, y), 0xFFFFFFFFu);
  // The matrix comes back with the state.
  c.Save();
  c.SetMatrix(TRasterMatrix::Scaling(2, 2));
  c.Restore();
  EXPECT_TRUE(c.Matrix().IsIdentity());
}

TEST(RasterSurface, PdfPagesAreWritten) {
  const std::string file = ::testing::TempDir() + "raster_test.pdf";
  {
    IPtr<TRasterSurface> s = TRasterSurface::CreatePdf(UTF8ToString(file), 200, 100);
    {
      TRasterContext c(s.get());
      c.FillRect({10, 10, 50, 50}, kBlack);
    }
    s->NextPage();
    s->Finish();
  }
  std::ifstream f(file, std::ios::binary);
  std::string head(5, '\0');
  f.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  std::remove(file.c_str());
  TBytes out;
  {
    IPtr<TRasterSurface> s = TRasterSurface::CreatePdf([&](const Byte* d, size_t n) { out.insert(out.end(), d, d + n); },
                                                       100, 100);
    s->Finish();
  }
  EXPECT_GT(out.size(), 100u);
}

TEST(DeviceContext, BitBltAndAlphaBlend) {
  IPtr<TRasterSurface> src = TRasterSurface::CreateImage(4, 4);
  {
    TRasterContext c(src.get());
    c.Clear({0, 0, 0, 0});
    c.FillRect({0, 0, 2, 4}, TRasterPaint::Solid({1, 0, 0, 1}));
    c.FillRect({2, 0, 4, 4}, TRasterPaint::Solid({0, 0, 1, 0.5}));
  }
  IPtr<TRasterSurface> dst = White(20, 20);
  HDC d = CreateSurfaceDC(dst.get()), s = CreateSurfaceDC(src.get());
  // A copy takes the alpha with it.
  ASSERT_TRUE(BitBlt(d, 10, 10, 4, 4, s, 0, 0, SRCCOPY));
  EXPECT_EQ(dst->Pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(Alpha(dst->Pixel(13, 13)), 128);
  EXPECT_FALSE(BitBlt(d, 0, 0, 4, 4, s, 0, 0, 0x00EE0086));
  // Per-pixel alpha with a constant one, stretched two times.
  BLENDFUNCTION b;
  b.SourceConstantAlpha = 255;
  b.AlphaFormat = AC_SRC_ALPHA;
  ASSERT_TRUE(AlphaBlend(d, 0, 0, 8, 8, s, 0, 0, 4, 4, b));
  EXPECT_EQ(dst->Pixel(1, 4), 0xFFFF0000u);
  EXPECT_NEAR(Red(dst->Pixel(6, 4)), 127, 2);
  EXPECT_EQ(Blue(dst->Pixel(6, 4)), 255);
  // Without AC_SRC_ALPHA the source counts as opaque; the constant still applies.
  b.AlphaFormat = 0;
  b.SourceConstantAlpha = 128;
  ASSERT_TRUE(AlphaBlend(d, 0, 10, 2, 2, s, 0, 0, 2, 2, b));
  EXPECT_NEAR(Green(dst->Pixel(0, 10)), 127, 2);
  EXPECT_EQ(WindowFromDC(d), 0u);
  SetDCWindow(d, 77);
  EXPECT_EQ(WindowFromDC(d), 77u);
  EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, s, 0, 0, SRCCOPY));
  DeleteDC(d);
  DeleteDC(s);
}

TEST(RasterWindow, ResizeKeepsThePixels) {
  IPtr<TRasterWindow> w(new TRasterWindow(nullptr, 5, 10, 10));
  {
    TRasterContext c(w.get());
    c.FillRect({0, 0, 10, 10}, kBlack);
  }
  w->Resize(20, 5);
  EXPECT_EQ(w->Width(), 20);
  EXPECT_EQ(w->Pixel(9, 4), 0xFF000000u);
  EXPECT_EQ(w->Pixel(15, 4), 0u);
  EXPECT_EQ(w->Tag(), 5u);
  EXPECT_THROW(w->Resize(100000, 1), ERasterError);
}

