#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "backends/pathgdi.h"
#include "draw/matrix.h"

namespace {

struct TGdiFigure {
  std::vector<TPoint> Points;
  std::vector<Byte> Types;
};

// What a path draws into a fresh context, read back from the context's own bracket.
TGdiFigure ReplayedGdi(THtPathGDI& P) {
  HDC dc = CreateCompatibleDC(nullptr);
  P.ReplayPath(dc, true);
  TGdiFigure f;
  const Integer n = GetPath(dc, nullptr, nullptr, 0);
  if (n > 0) {
    f.Points.resize(n);
    f.Types.resize(n);
    GetPath(dc, f.Points.data(), f.Types.data(), n);
  }
  DeleteDC(dc);
  return f;
}

std::vector<TPoint> Corners(Integer L, Integer T, Integer R, Integer B) { return {{L, T}, {R, T}, {R, B}, {L, B}}; }

TEST(PathGDI, ReplayAndRecordTable) {
  struct TCase {
    const char* Name;
    bool ForClip;
    std::function<void(THtPathGDI&)> Build;
    std::vector<TPoint> Own;       // the path's own points after EndPath
    std::vector<TPoint> Replayed;  // drawn into another context
  };
  const TCase cases[] = {
      {"rectangle", false, [](THtPathGDI& p) { p.AddRectangle(10, 10, 20, 20); }, Corners(10, 10, 30, 30),
       Corners(10, 10, 30, 30)},
      // A clip path's own bracket reaches one pixel further; the shortcut replays the drawn box.
      {"clip rectangle", true, [](THtPathGDI& p) { p.AddRectangle(10, 10, 20, 20); }, Corners(10, 10, 31, 31),
       Corners(10, 10, 30, 30)},
      {"two rectangles", false,
       [](THtPathGDI& p) {
         p.AddRectangle(0, 0, 5, 5);
         p.AddRectangle(10, 10, 5, 5);
       },
       {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {10, 10}, {15, 10}, {15, 15}, {10, 15}},
       {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {10, 10}, {15, 10}, {15, 15}, {10, 15}}},
      // -0.5 rounded away is -1, 4.5 is 5, 99.5 is 100.
      {"axis line", false, [](THtPathGDI& p) { p.AddLine(0, 5, 100, 5); }, {{-1, 5}, {100, 5}}, {{-1, 5}, {100, 5}}},
      {"diagonal line", false, [](THtPathGDI& p) { p.AddLine(0, 0, 100, 50); }, {{0, 0}, {100, 50}},
       {{0, 0}, {100, 50}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THtPathGDI p(c.ForClip);
    c.Build(p);
    p.EndPath();
    EXPECT_EQ(p.Points, c.Own);
    EXPECT_EQ(ReplayedGdi(p).Points, c.Replayed);
  }
}

TEST(PathGDI, FlagsAndBrackets) {
  THtPathGDI a;
  EXPECT_THROW(a.BeginPath(), Exception);
  EXPECT_TRUE(a.Empty());  // not ended yet
  a.AddLine(0, 5, 100, 5);
  EXPECT_FALSE(a.fHasCurves);
  a.AddLine(0, 0, 100, 50);
  EXPECT_TRUE(a.fHasCurves);
  a.EndPath();
  EXPECT_FALSE(a.Empty());
  EXPECT_EQ(a.PointTypes, (std::vector<Byte>{PT_MOVETO, PT_LINETO, PT_MOVETO, PT_LINETO}));

  // Radii of half the box make the GDI+ figure an ellipse.
  THtPathGDI e;
  e.AddRoundRect(10, 20, 40, 30, 20, 15);
  const GpRectF b = e.GdiPlusPath().GetBounds();
  EXPECT_NEAR(b.X, 10, 0.01);
  EXPECT_NEAR(b.Y, 20, 0.01);
  EXPECT_NEAR(b.Width, 40, 0.01);
  EXPECT_NEAR(b.Height, 30, 0.01);
  EXPECT_TRUE(e.fIsRoundRect && e.fHasCurves);
  EXPECT_EQ(e.fRect.Right, 50);
  EXPECT_EQ(e.fRadiusX, 40);

  // A clone draws through GDI: same points, no curve flag, no GDI+ figure.
  THtPathGDI c;
  c.AddArc(0, 0, 20, 20, 0, 90, 1);
  std::unique_ptr<THtPath> k(c.Clone());
  auto& kg = static_cast<THtPathGDI&>(*k);
  kg.EndPath();
  EXPECT_EQ(kg.Points, c.Points);
  EXPECT_FALSE(kg.fHasCurves);
  EXPECT_EQ(kg.GdiPlusPath().PointCount(), 0);
  EXPECT_EQ(kg.AsString(), c.AsString());

  // Clear returns to a fresh recording path.
  c.Clear();
  EXPECT_TRUE(c.Empty());
  c.AddRectangle(1, 1, 2, 2);
  EXPECT_TRUE(c.fIsRect);
  c.EndPath();
  EXPECT_EQ(c.PointCount, 4);
}

TEST(PathGDI, OtherPathsAddTheirFigures) {
  // A device-independent path has no GDI points: its figures are recorded anew.
  THtCustomPath c;
  c.AddEllipse(10, 10, 40, 20);
  c.MoveTo(0, 0);
  c.LineTo(5, 0);
  THtPathGDI p(true);
  p.AddPath(c);
  p.EndPath();
  ASSERT_GE(p.PointCount, 6);
  EXPECT_TRUE(p.fHasCurves);
  EXPECT_TRUE(PtInRegion(p.GetRegion(), 30, 20));
  EXPECT_FALSE(PtInRegion(p.GetRegion(), 11, 11));
}

TEST(PathGDI, ArcsStartWhereTheArcStarts) {
  // Neither a circle nor an ellipse opening a figure draws a line from the origin.
  for (const bool circle : {true, false}) {
    SCOPED_TRACE(circle);
    THtPathGDI p;
    p.AddArc(100, 100, 40, circle ? 40 : 20, 0, 90, 1);
    p.EndPath();
    ASSERT_GE(p.PointCount, 4);
    EXPECT_EQ(p.PointTypes[0], PT_MOVETO);
    EXPECT_EQ(p.PointTypes[1], PT_BEZIERTO);
    EXPECT_NEAR(p.Points[0].X, 140, 1);  // the 0-degree point of the box
    EXPECT_NEAR(p.Points[0].Y, circle ? 120 : 110, 1);
    EXPECT_NEAR(p.Points.back().X, 120, 1);  // clockwise to 90 degrees: the bottom
    EXPECT_NEAR(p.Points.back().Y, circle ? 140 : 120, 1);
  }
  // A negative sweep runs the other way round the ellipse.
  THtPathGDI n;
  n.AddArc(100, 100, 40, 20, 0, -90, 1);
  n.EndPath();
  EXPECT_NEAR(n.Points.back().Y, 100, 1);
}

TEST(PathGDI, BoundsAndTransformFollowThePoints) {
  THtPathGDI e;
  TRectF r{1, 1, 1, 1};
  e.GetBounds(r, nullptr);
  EXPECT_EQ(r.Right, 0);
  EXPECT_EQ(r.Left, 0);

  // A path at negative coordinates keeps negative bounds, and M applies.
  THtPathGDI p;
  p.AddRectangle(-50, -40, 20, 10);
  p.GetBounds(r, nullptr);
  EXPECT_EQ(r.Left, -50);
  EXPECT_EQ(r.Right, -30);
  EXPECT_EQ(r.Bottom, -30);
  THtMatrixData m;
  m.Init(2, 0, 0, 2, 100, 0);
  p.GetBounds(r, &m);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Right, 40);

  // Transform moves the points recorded so far, in an open path and an ended one,
  // and the hit-test region follows.
  for (const bool endFirst : {false, true}) {
    SCOPED_TRACE(endFirst);
    THtPathGDI t;
    t.AddRectangle(0, 0, 10, 10);
    if (endFirst) {
      t.EndPath();
      EXPECT_TRUE(PtInRegion(t.GetRegion(), 5, 5));
    }
    THtMatrixData s;
    s.Init(1, 0, 0, 1, 100, 0);
    t.Transform(s);
    EXPECT_FALSE(PtInRegion(t.GetRegion(), 5, 5));
    EXPECT_TRUE(PtInRegion(t.GetRegion(), 105, 5));
    const GpRectF g = t.GdiPlusPath().GetBounds();
    EXPECT_NEAR(g.X, 100, 0.01);
  }
}

// The GDI+ figures are made from kept calls when first asked for: asked for
// midway or at the end, around a transform and another path, they are what the
// same GDI+ calls make at once; a freed path leaves no calls to the next one.
TEST(PathGDI, GdiPlusPathMadeWhenAskedFor) {
  const auto expectSame = [](const GpPath& Got, const GpPath& Want) {
    EXPECT_EQ(Got.Raster().Ops(), Want.Raster().Ops());
    ASSERT_EQ(Got.Raster().Points().size(), Want.Raster().Points().size());
    for (size_t i = 0; i < Want.Raster().Points().size(); ++i) {
      EXPECT_EQ(Got.Raster().Points()[i].X, Want.Raster().Points()[i].X) << i;
      EXPECT_EQ(Got.Raster().Points()[i].Y, Want.Raster().Points()[i].Y) << i;
    }
    EXPECT_EQ(Got.FillMode(), Want.FillMode());
  };
  GpPath want;
  THtPathGDI p;
  p.SetFillModeWinding(true);
  want.SetFillMode(FillModeWinding);
  p.MoveTo(1, 2);
  want.AddLine(1, 2, 1, 2);
  p.LineTo(30, 2);
  want.AddLine(1, 2, 30, 2);
  p.AddBeziers({{30, 2}, {40, 10}, {40, 20}, {30, 30}, {20, 40}, {10, 40}, {1, 30}});
  const GpPointF c[] = {{30, 2}, {40, 10}, {40, 20}, {30, 30}, {20, 40}, {10, 40}, {1, 30}};
  want.AddBeziers(c, 7);
  expectSame(p.GdiPlusPath(), want);

  THtMatrixData shift;
  shift.Init(1, 0, 0, 1, 100, 0);
  p.Transform(shift);
  want.Transform(GpMatrix(1, 0, 0, 1, 100, 0));
  p.LineTo(5, 30);  // from the moved last point
  want.AddLine(101, 30, 5, 30);
  p.CloseFigure();
  want.CloseFigure();
  THtPathGDI box;
  box.AddRectangle(0, 0, 10, 10);
  box.EndPath();
  p.AddPath(box);
  GpPath boxWant;
  boxWant.AddRectangle({0, 0, 10, 10});
  want.AddPath(boxWant, true);
  p.AddArc(10, 10, 30, 14, -45, -120, 1);
  want.AddArc(10, 10, 30, 14, -45, -120);
  expectSame(p.GdiPlusPath(), want);

  { THtPathGDI gone; gone.AddRectangle(0, 0, 5, 5); }
  THtPathGDI next;
  next.MoveTo(7, 7);
  GpPath one;
  one.AddLine(7, 7, 7, 7);
  expectSame(next.GdiPlusPath(), one);
}

TEST(PathGDI, RegionIsEvenOddByPixelCentres) {
  THtPathGDI p;
  p.SetFillModeWinding(true);
  p.AddRectangle(0, 0, 20, 20);
  p.AddRectangle(10, 10, 20, 20);
  HRGN r = p.GetRegion();
  EXPECT_TRUE(PtInRegion(r, 5, 5));
  EXPECT_FALSE(PtInRegion(r, 15, 15));  // overlap: even-odd whatever the fill mode
  EXPECT_TRUE(PtInRegion(r, 25, 25));
  // The right and bottom edges are left out.
  EXPECT_TRUE(PtInRegion(r, 0, 0));
  EXPECT_TRUE(PtInRegion(r, 29, 29));
  EXPECT_FALSE(PtInRegion(r, 30, 29));
  EXPECT_EQ(p.GetRegion(), r);  // kept
}

TEST(PathGDI, HostileGeometryClamps) {
  const Single nan = std::numeric_limits<Single>::quiet_NaN(), inf = std::numeric_limits<Single>::infinity();
  THtPathGDI p;
  p.AddLine(nan, 0, inf, 5);
  p.AddRectangle(-inf, 1e30f, inf, nan);
  p.AddArc(0, 0, 1e30f, 1e30f, nan, inf, 1);
  p.AddArc(0, 0, 3e9f, 1, 10, 400, 1);
  p.AddRoundRect(0, 0, 1e20f, 1e20f, inf, -5);
  p.AddBeziers({{0, 0}, {1e20f, 1}, {nan, 2}, {3, 3}});
  p.LineTo(-1e38f, 1e38f);
  TRectF r;
  p.GetBounds(r, nullptr);
  EXPECT_GE(r.Left, -134217728.0f);
  EXPECT_LE(r.Right, 134217728.0f);
  PtInRegion(p.GetRegion(), 0, 0);
}

// Halves go away from zero; what is not a number becomes 0 and the rest is held
// to +-2^27, the device context's range.
TEST(PathGDI, RoundingAwayFromZeroClamped) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double lim = 134217728.0;
  const struct {
    double V;
    Integer Want;
  } cases[] = {
      {0.5, 1},   {-0.5, -1},  {1.5, 2},       {2.5, 3},         {-2.5, -3},      {0.49999999999999994, 0},
      {-0.0, 0},  {2.4999, 2}, {-7.5001, -8},  {nan, 0},         {inf, 134217728}, {-inf, -134217728},
      {lim - 0.5, 134217728},  {lim - 1.5, 134217727},           {lim + 0.5, 134217728},
      {-lim + 0.5, -134217728}, {-lim - 0.5, -134217728},       {1e300, 134217728},
  };
  for (const auto& c : cases) EXPECT_EQ(GdiRoundAway(c.V), c.Want) << c.V;
}

}  // namespace
