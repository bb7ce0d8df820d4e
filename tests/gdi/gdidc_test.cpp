#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gdi/gdiclip.h"
#include "gdi/raster.h"

namespace {

// A 20 x 20 surface, painted black through the context's clip.
struct TPaintedDC {
  IPtr<TRasterSurface> Surface = TRasterSurface::CreateImage(20, 20);
  HDC DC = CreateSurfaceDC(Surface.get());
  ~TPaintedDC() { DeleteDC(DC); }
  void Paint() {
    std::unique_ptr<TRasterContext> c(TRasterContext::OnCairo(CairoFromDC(DC)));
    // Logical coordinates: the context's matrix carries the world transform.
    c->FillRect({-1000, -1000, 1000, 1000}, TRasterPaint::Solid(TRasterColor::FromARGB(0xFF000000)));
  }
  bool Inked(Integer X, Integer Y) const { return (Surface->Pixel(X, Y) >> 24) != 0; }
};

TEST(GdiDC, SaveLevelsRestoreTransformAndClip) {
  TPaintedDC d;
  SetGraphicsMode(d.DC, GM_ADVANCED);
  EXPECT_EQ(SaveDC(d.DC), 1);
  XFORM x;
  x.eM11 = x.eM22 = 2;
  ASSERT_TRUE(SetWorldTransform(d.DC, x));
  EXPECT_EQ(SaveDC(d.DC), 2);
  // Logical (2, 2)-(6, 6) is device 4..11 at scale 2; right and bottom left out.
  EXPECT_EQ(IntersectClipRect(d.DC, 2, 2, 6, 6), SIMPLEREGION);
  d.Paint();
  EXPECT_TRUE(d.Inked(4, 4));
  EXPECT_TRUE(d.Inked(11, 11));
  EXPECT_FALSE(d.Inked(12, 11));
  EXPECT_FALSE(d.Inked(3, 4));
  EXPECT_FALSE(RestoreDC(d.DC, 3));
  EXPECT_FALSE(RestoreDC(d.DC, 0));
  ASSERT_TRUE(RestoreDC(d.DC, -1));  // the clip goes, the transform stays
  XFORM got;
  GetWorldTransform(d.DC, got);
  EXPECT_EQ(got.eM11, 2);
  ASSERT_TRUE(RestoreDC(d.DC, 1));  // and now the transform too
  GetWorldTransform(d.DC, got);
  EXPECT_EQ(got.eM11, 1);
  EXPECT_FALSE(RestoreDC(d.DC, -1));

  // A transform brought back by RestoreDC applies to the points recorded next.
  ASSERT_TRUE(SetWorldTransform(d.DC, x));
  SaveDC(d.DC);
  ASSERT_TRUE(ModifyWorldTransform(d.DC, nullptr, MWT_IDENTITY));
  ASSERT_TRUE(RestoreDC(d.DC, -1));
  BeginPath(d.DC);
  Rectangle(d.DC, 1, 1, 4, 3);  // device 2..8 x 2..6
  EndPath(d.DC);
  HRGN r = PathToRegion(d.DC);
  EXPECT_TRUE(PtInRegion(r, 7, 5));
  EXPECT_FALSE(PtInRegion(r, 1, 1));
  DeleteObject(r);
}

TEST(GdiDC, RegionClipsAreDevicePixelsPathClipsLogical) {
  TPaintedDC d;
  SetGraphicsMode(d.DC, GM_ADVANCED);
  XFORM x;
  x.eM11 = x.eM22 = 2;
  SetWorldTransform(d.DC, x);
  SaveDC(d.DC);
  HRGN r = CreateRectRgn(0, 0, 5, 5);
  SelectClipRgn(d.DC, r);  // the world transform does not apply
  DeleteObject(r);
  d.Paint();
  EXPECT_TRUE(d.Inked(4, 4));
  EXPECT_FALSE(d.Inked(5, 4));
  RestoreDC(d.DC, -1);

  TPaintedDC e;
  SetGraphicsMode(e.DC, GM_ADVANCED);
  SetWorldTransform(e.DC, x);
  BeginPath(e.DC);
  Rectangle(e.DC, 1, 1, 4, 3);  // device 2..8 x 2..6
  EndPath(e.DC);
  ASSERT_TRUE(SelectClipPath(e.DC, RGN_AND));
  EXPECT_EQ(GetPath(e.DC, nullptr, nullptr, 0), -1);  // used up
  e.Paint();
  EXPECT_TRUE(e.Inked(2, 2));
  EXPECT_TRUE(e.Inked(7, 5));
  EXPECT_FALSE(e.Inked(8, 5));
  EXPECT_FALSE(e.Inked(7, 6));

  EXPECT_EQ(GetDeviceCaps(d.DC, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(d.DC, SHADEBLENDCAPS), SB_CONST_ALPHA | SB_PIXEL_ALPHA);
  EXPECT_EQ(GetDeviceCaps(d.DC, HORZRES), 20);
}

// PolyDraw inside a bracket records what the single calls record, runs in the
// form GetPath gives included, with and without a world transform.
TEST(GdiDC, PolyDrawRecordsAsTheSingleCalls) {
  constexpr Byte M = PT_MOVETO, L = PT_LINETO, B = PT_BEZIERTO, C = PT_CLOSEFIGURE;
  struct TCase {
    const char* Name;
    std::vector<Byte> Types;
    bool LoneMoveBefore;
    bool Scaled;
  };
  const TCase cases[] = {
      {"as recorded", {M, L, L, B, B, B | C, M, L | C}, false, false},
      {"as recorded, scaled", {M, L, B, B, B, M, L | C}, false, true},
      {"after a lone move", {M, L, L | C}, true, false},
      {"no opening move", {L, L, M, L}, false, false},
      {"two moves", {M, M, L}, false, false},
      {"trailing move", {M, L, M}, false, false},
      {"closed move", {M | C, L, L}, false, false},
      {"line after a close", {M, L | C, L, L}, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TPoint> pts;
    for (size_t i = 0; i < c.Types.size(); ++i) pts.push_back({Integer(3 * i + 1), Integer(7 - 2 * i)});
    HDC drawn = CreateCompatibleDC(nullptr), single = CreateCompatibleDC(nullptr);
    for (HDC dc : {drawn, single}) {
      if (c.Scaled) {
        SetGraphicsMode(dc, GM_ADVANCED);
        XFORM x;
        x.eM11 = x.eM22 = 2;
        x.eDx = 3;
        SetWorldTransform(dc, x);
      }
      BeginPath(dc);
      if (c.LoneMoveBefore) MoveToEx(dc, 40, 40, nullptr);
    }
    ASSERT_TRUE(PolyDraw(drawn, pts.data(), c.Types.data(), Integer(pts.size())));
    for (size_t i = 0; i < pts.size(); ++i) {
      const Byte t = c.Types[i] & ~C;
      if (t == M) {
        MoveToEx(single, pts[i].X, pts[i].Y, nullptr);
      } else if (t == L) {
        LineTo(single, pts[i].X, pts[i].Y);
      } else {
        PolyBezierTo(single, &pts[i], 3);
        i += 2;
      }
      if (c.Types[i] & C) CloseFigure(single);
    }
    // A line after the run shows whether the figure was left open.
    for (HDC dc : {drawn, single}) {
      LineTo(dc, 50, 50);
      EndPath(dc);
    }
    const Integer n = GetPath(single, nullptr, nullptr, 0);
    ASSERT_EQ(GetPath(drawn, nullptr, nullptr, 0), n);
    std::vector<TPoint> gotPts(n), wantPts(n);
    std::vector<Byte> gotTypes(n), wantTypes(n);
    GetPath(drawn, gotPts.data(), gotTypes.data(), n);
    GetPath(single, wantPts.data(), wantTypes.data(), n);
    for (Integer i = 0; i < n; ++i) {
      EXPECT_EQ(gotPts[i].X, wantPts[i].X) << i;
      EXPECT_EQ(gotPts[i].Y, wantPts[i].Y) << i;
      EXPECT_EQ(gotTypes[i], wantTypes[i]) << i;
    }
    DeleteDC(drawn);
    DeleteDC(single);
  }
}

// A context made where a freed one lay starts with a state of its own.
TEST(GdiDC, NewContextsDoNotInheritAFreedOnesState) {
  IPtr<TRasterSurface> surface = TRasterSurface::CreateImage(4, 4);
  for (int i = 0; i < 8; ++i) {
    HDC dc = CreateSurfaceDC(surface.get());
    EXPECT_EQ(GetGraphicsMode(dc), GM_COMPATIBLE) << i;
    XFORM x;
    GetWorldTransform(dc, x);
    EXPECT_EQ(x.eM11, 1) << i;
    SetGraphicsMode(dc, GM_ADVANCED);
    x.eM11 = 3;
    SetWorldTransform(dc, x);
    DeleteDC(dc);
  }
}

}  // namespace
