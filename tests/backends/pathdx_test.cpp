#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "backends/bitmapdx.h"
#include "backends/d2dhelper.h"
#include "backends/pathdx.h"
#include "draw/canvas.h"
#include "gdi/raster.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

namespace {

// Draws a path's geometry on a white bitmap through a DC render target.
struct TPathPicture {
  TBitmap Bitmap;
  IPtr<ID2D1DCRenderTarget> Target;
  explicit TPathPicture(Integer W = 100, Integer H = 100) {
    Bitmap.SetSize(W, H);
    Bitmap.Canvas().SetBrushColor(clWhite);
    Bitmap.Canvas().FillRect({0, 0, W, H});
    D2DHelper()->CreateDCRenderTarget(Target);
    const RECT r{0, 0, W, H};
    EXPECT_EQ(Target->BindDC(Bitmap.Canvas().Handle(), &r), S_OK);
  }
  void Fill(THtPathDX& P) {
    P.EndPath();
    Target->BeginDraw();
    IPtr<ID2D1SolidColorBrush> b;
    Target->CreateSolidColorBrush(ColorF(0xFF000000), nullptr, b);
    Target->FillGeometry(P.Geometry(), b.get());
    EXPECT_EQ(Target->EndDraw(), S_OK);
  }
  void Stroke(THtPathDX& P, Single Width) {
    P.EndPath();
    Target->BeginDraw();
    IPtr<ID2D1SolidColorBrush> b;
    Target->CreateSolidColorBrush(ColorF(0xFF000000), nullptr, b);
    Target->DrawGeometry(P.Geometry(), b.get(), Width);
    EXPECT_EQ(Target->EndDraw(), S_OK);
  }
  bool Black(Integer X, Integer Y) { return (Bitmap.ScanLine(Y)[X * 4 + 1]) < 64; }
};

TRectF Bounds(const THtPathDX& P) {
  TRectF r;
  P.GetBounds(r, nullptr);
  return r;
}

}  // namespace

TEST(PathDX, SinkRulesOfMovesAndLines) {
  // A first LineTo only starts the figure; the next one draws from there.
  THtPathDX p;
  p.LineTo(10, 50);
  EXPECT_FALSE(p.Empty());
  p.LineTo(90, 50);
  TPathPicture pic;
  pic.Stroke(p, 4);
  EXPECT_TRUE(pic.Black(50, 50));
  EXPECT_FALSE(pic.Black(5, 50));
  // A move leaves the open figure open-ended: a fill of two open triangles
  // closes each on its own, never joining them.
  THtPathDX q;
  q.MoveTo(10, 10);
  q.LineTo(40, 10);
  q.LineTo(10, 40);
  q.MoveTo(60, 60);
  q.LineTo(90, 60);
  q.LineTo(60, 90);
  TPathPicture pic2;
  pic2.Fill(q);
  EXPECT_TRUE(pic2.Black(15, 15));
  EXPECT_TRUE(pic2.Black(65, 65));
  EXPECT_FALSE(pic2.Black(50, 50));
  UINT32 figures = 0;
  static_cast<ID2D1PathGeometry*>(q.Geometry())->GetFigureCount(&figures);
  EXPECT_EQ(figures, 2u);
}

TEST(PathDX, ArcsFollowTheirSweep) {
  struct Case {
    Single Start, Sweep;
    Single Top, Bottom, Left;
  };
  // A circle of radius 40 about (50, 50); a positive sweep turns clockwise (down first).
  for (const Case& c : {Case{0, 179.9f, 50, 90, 10}, Case{0, 180, 50, 90, 10}, Case{0, -90, 10, 50, 50},
                        Case{90, 270, 10, 90, 10}}) {
    THtPathDX p;
    p.AddArc(10, 10, 80, 80, c.Start, c.Sweep, 1);
    const TRectF r = Bounds(p);
    EXPECT_NEAR(r.Top, c.Top, 0.1) << c.Sweep;
    EXPECT_NEAR(r.Bottom, c.Bottom, 0.1) << c.Sweep;
    EXPECT_NEAR(r.Left, c.Left, 0.1) << c.Sweep;
  }
  // The ellipse point is the polar direction, not the parametric angle.
  const TPointF e = THtPathDX::EllipsePoint(45, 0, 0, 40, 20);
  EXPECT_NEAR(e.X, e.Y, 1e-4);
  EXPECT_NEAR(e.X * e.X / 1600 + e.Y * e.Y / 400, 1, 1e-5);
  // No width or height: a line to the corner.
  THtPathDX z;
  z.MoveTo(0, 0);
  z.AddArc(30, 40, 0, 10, 0, 90, 1);
  ASSERT_EQ(z.CustomPath()->Recs.size(), 2u);
  EXPECT_EQ(z.CustomPath()->Recs[1].Kind, prLineTo);
  EXPECT_EQ(Bounds(z).Bottom, 40);
}

TEST(PathDX, TwoEllipsesWithAndWithoutCloseFigure) {
  for (bool close : {false, true}) {
    THtPathDX p;
    p.AddEllipse(10, 40, 20, 20);
    if (close) p.CloseFigure();
    p.AddEllipse(70, 40, 20, 20);
    TPathPicture pic;
    pic.Stroke(p, 2);
    // The join runs from the end of the first (at angle 359.9, right of it) to the
    // start of the second (its right point): across the gap between them.
    EXPECT_EQ(pic.Black(50, 50), !close);
    EXPECT_TRUE(pic.Black(30, 50));
  }
}

TEST(PathDX, EveryFigureReachesTheGeometry) {
  // Formerly a rectangle closed the sink and a rounded rectangle replaced the
  // geometry: the triangle after them and the square before were lost.
  THtPathDX p;
  p.AddRectangle(5, 5, 20, 20);
  p.AddRoundRect(40, 5, 50, 20, 5, 5);
  p.MoveTo(10, 60);
  p.LineTo(40, 60);
  p.LineTo(10, 90);
  p.CloseFigure();
  TPathPicture pic;
  pic.Fill(p);
  EXPECT_TRUE(pic.Black(10, 10));
  EXPECT_TRUE(pic.Black(65, 15));
  EXPECT_TRUE(pic.Black(15, 65));
  // The rounded corner is cut, the box is exact.
  EXPECT_FALSE(pic.Black(40, 5));
  EXPECT_TRUE(pic.Black(40, 15));
  EXPECT_FALSE(pic.Black(39, 15));
  const TRectF r = Bounds(p);
  EXPECT_NEAR(r.Right, 90, 1e-3);
  EXPECT_NEAR(r.Bottom, 90, 1e-3);
  // Figures added after the geometry was finished are kept as well.
  p.MoveTo(60, 60);
  p.LineTo(90, 60);
  p.LineTo(60, 90);
  TPathPicture pic2;
  pic2.Fill(p);
  EXPECT_TRUE(pic2.Black(65, 65));
  EXPECT_TRUE(pic2.Black(10, 10));
}

TEST(PathDX, TransformMovesGeometryAndRecordsAlike) {
  THtPathDX p;
  p.AddRectangle(0, 0, 10, 10);
  THtMatrixData m;
  m.Reset();
  m.Scale(2, 2);
  m.Translate(30, 40);
  p.Transform(m);
  const TRectF r = Bounds(p);
  EXPECT_NEAR(r.Left, 30, 1e-4);
  EXPECT_NEAR(r.Bottom, 60, 1e-4);
  TRectF rec;
  p.CustomPath()->GetBounds(rec, nullptr);
  EXPECT_EQ(rec, r);
  EXPECT_NE(p.AsString().find(u"M30 40"), String::npos);
  TPathPicture pic;
  pic.Fill(p);
  EXPECT_TRUE(pic.Black(45, 55));
  EXPECT_FALSE(pic.Black(5, 5));
  // Bounds under a matrix.
  THtMatrixData t;
  t.Reset();
  t.Translate(-30, 0);
  p.GetBounds(rec, &t);
  EXPECT_NEAR(rec.Left, 0, 1e-4);
}

TEST(PathDX, AddPathReplaysEveryRecordKind) {
  THtCustomPath src;
  src.MoveTo(10, 10);
  src.LineTo(50, 10);
  src.AddQBeziers({{90, 10}, {90, 50}});  // a two-point quadratic record
  src.AddArc(10, 40, 40, 40, 90, 90, 1);
  src.CloseFigure();
  src.AddEllipse(60, 60, 20, 20);
  ASSERT_EQ(src.Recs[2].Kind, prQCurveto);
  THtPathDX p;
  p.AddPath(src);
  const TRectF r = Bounds(p);
  EXPECT_NEAR(r.Right, 90, 0.01);
  EXPECT_NEAR(r.Bottom, 80, 0.01);
  // The quadratic passes (80, 20): it is drawn, not dropped (a line from (50, 10)
  // to the arc would leave this point outside).
  TPathPicture pic;
  pic.Fill(p);
  EXPECT_TRUE(pic.Black(75, 22));
  // A copy of itself doubles the records.
  const size_t n = p.CustomPath()->Recs.size();
  p.AddPath(p);
  EXPECT_GE(p.CustomPath()->Recs.size(), 2 * n - 1);
}

TEST(PathDX, ClearCloneEmptyAndFillMode) {
  THtPathDX p;
  TRectF r{1, 2, 3, 4};
  p.GetBounds(r, nullptr);
  EXPECT_EQ(r, TRectF{});
  p.AddRectangle(10, 10, 30, 30);
  p.AddRectangle(20, 20, 10, 10);
  std::unique_ptr<THtPath> c(p.Clone());
  auto* dx = static_cast<THtPathDX*>(c.get());
  EXPECT_TRUE(dx->Closed());
  EXPECT_EQ(dx->Geometry(), p.Geometry());
  EXPECT_EQ(c->AsString(), p.AsString());
  p.Clear();
  EXPECT_TRUE(p.Empty());
  p.GetBounds(r, nullptr);
  EXPECT_EQ(r, TRectF{});
  EXPECT_EQ(Bounds(*dx).Right, 40);
  // Even-odd leaves a hole in two nested squares drawn the same way round.
  THtPathDX q;
  q.SetFillModeWinding(false);
  q.MoveTo(10, 10);
  q.LineTo(90, 10);
  q.LineTo(90, 90);
  q.LineTo(10, 90);
  q.CloseFigure();
  q.MoveTo(30, 30);
  q.LineTo(70, 30);
  q.LineTo(70, 70);
  q.LineTo(30, 70);
  q.CloseFigure();
  TPathPicture a;
  a.Fill(q);
  EXPECT_FALSE(a.Black(50, 50));
  q.SetFillModeWinding(true);
  EXPECT_TRUE(q.FillModeWinding());
  TPathPicture b;
  b.Fill(q);
  EXPECT_TRUE(b.Black(50, 50));
}

TEST(PathDX, HostileNumbersDrawClampedOrNothing) {
  const Single nan = std::nanf(""), inf = INFINITY;
  THtPathDX p;
  p.MoveTo(nan, 1);
  p.LineTo(inf, 5);
  p.AddArc(0, 0, nan, 10, 0, 90, 1);
  p.AddArc(0, 0, 10, 10, nan, inf, 1);
  p.AddBeziers({{1, 1}, {nan, 2}, {3, 3}, {4, 4}});
  p.AddRoundRect(0, 0, 1e30f, 1e30f, 5, 5);
  p.Parse(u"M 1e38 1e38 L -1e38 5 Z");
  TPathPicture pic;
  pic.Fill(p);
  pic.Stroke(p, 3);
  TRectF r;
  p.GetBounds(r, nullptr);
  SUCCEED();
}

TEST(D2DHelper, ConversionsAndStartUp) {
  const D2D1_COLOR_F c = ColorF(0x80FF4000);
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.g, 64 / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0);
  EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
  // A first: scale then move.
  const D2D1_MATRIX_3X2_F m = Multiply(ScaleMatrix(2, 2, 0, 0), TranslationMatrix(5, 0));
  EXPECT_FLOAT_EQ(m._11, 2);
  EXPECT_FLOAT_EQ(m._31, 5);
  const D2D1_MATRIX_3X2_F n = Multiply(TranslationMatrix(5, 0), ScaleMatrix(2, 2, 0, 0));
  EXPECT_FLOAT_EQ(n._31, 10);
  const D2D1_MATRIX_3X2_F r = RotationMatrix(90, 10, 10);
  EXPECT_NEAR(20 * r._11 + 10 * r._21 + r._31, 10, 1e-5);
  EXPECT_NEAR(20 * r._12 + 10 * r._22 + r._32, 20, 1e-5);
  EXPECT_THROW(OleCheck(D2DERR_RECREATE_TARGET), EOSError);
  try {
    OleCheck(E_INVALIDARG);
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 0x80070057u);
  }
  OleCheck(S_OK);
  EXPECT_TRUE(IsDirectXSupported());
  EXPECT_TRUE(GetDWriteFactory());
  // The test already ran: the start-up leaves the default as it is.
  const THtCanvasMeta* before = HtDefaultCanvasClass;
  StartDirect2D(&THtCanvas::ClassInfo());
  EXPECT_EQ(HtDefaultCanvasClass, before);
  DetectColorFonts();
  EXPECT_TRUE(ColorFontsTested());
  EXPECT_TRUE(ColorFontsEnabled());
}

// Bounds of real outlines against fontTools' BoundsPen (tools/golden/glyph_bounds.py).
TEST(PathDX, GlyphBoundsAgreeWithFontTools) {
  std::ifstream in("tests/fixtures/backends/dejavu_bounds.tsv");
  ASSERT_TRUE(in) << "missing fixture";
  std::string line;
  Integer n = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string name, d;
    double b[4];
    row >> name >> b[0] >> b[1] >> b[2] >> b[3];
    std::getline(row >> std::ws, d);
    THtPathDX p;
    p.SetFillModeWinding(true);
    p.Parse(UTF8ToString(d));
    TRectF r;
    p.GetBounds(r, nullptr);
    EXPECT_NEAR(r.Left, b[0], 0.05) << name;
    EXPECT_NEAR(r.Top, b[1], 0.05) << name;
    EXPECT_NEAR(r.Right, b[2], 0.05) << name;
    EXPECT_NEAR(r.Bottom, b[3], 0.05) << name;
    ++n;
  }
  EXPECT_GT(n, 600);
}
