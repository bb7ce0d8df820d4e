/*
 * Draws small scenes into bitmaps and Direct2D targets, then reads single pixels back and compares
 * them with values worked out by hand. Pixels are 32-bit ARGB with colour premultiplied by alpha.
 * The bitmap tests read through PixelOf, while the target tests read the surface behind the
 * target. Target drawing sits between BeginDraw and EndDraw, and the result of EndDraw tells
 * whether the batch was valid.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "backends/bitmapdx.h"
#include "backends/d2dhelper.h"
#include "draw/bitmaphelpers.h"
#include "vcl/graphics.h"

namespace {
// Assumes four bytes per pixel, so B must be pf32bit. X is not checked here and must lie inside
// the row.
Cardinal PixelOf(TBitmap& B, Integer X, Integer Y) {
  Cardinal v;
  // memcpy reads the four bytes as one number without alignment or aliasing trouble.
  std::memcpy(&v, B.ScanLine(Y) + X * 4, 4);
  return v;
}
}  // namespace

TEST(BitmapHelpers, FillPremultipliedAndClipped) {
  std::unique_ptr<TBitmap> b(CreateBitmap32(4, 3, 0));
  EXPECT_EQ(b->PixelFormat(), pf32bit);
  EXPECT_EQ(PixelOf(*b, 0, 0), 0u);
  // The rectangle runs past the 4x3 bitmap and has to be clipped to columns 2-3 and rows 1-2.
  // Premultiplying turns red 0xFF at alpha 0x80 into 0x80, hence 0x80800000.
  FillBitmapRect(b.get(), {2, 1, 10, 10}, 0x80FF0000);
  EXPECT_EQ(PixelOf(*b, 3, 2), 0x80800000u);
  EXPECT_EQ(PixelOf(*b, 1, 2), 0u);
  EXPECT_EQ(PixelOf(*b, 3, 0), 0u);
  std::unique_ptr<TBitmap> e(CreateBitmap32(0, 0, 0));
  EXPECT_EQ(e->Width(), 0);
  std::unique_ptr<TBitmap> f(CreateBitmap32(2, 2, 0xFF00FF00));
  EXPECT_EQ(PixelOf(*f, 1, 1), 0xFF00FF00u);
  // Rows run from 0 to 2, so 3 is the first one out of range.
  EXPECT_THROW(b->ScanLine(3), EInvalidGraphic);
  EXPECT_THROW(b->SetSize(-1, 4), EInvalidGraphic);
}

TEST(BitmapDX, FillRectOpaqueFillsAllTranslucentOnlyR) {
  THtBitmapDX b(10, 10, true);
  // An opaque colour ignores the rectangle: pixel (9, 9) lies far outside it and still turns blue.
  b.FillRect({0, 0, 2, 2}, 0xFF0000FF);
  EXPECT_EQ(PixelOf(*b.Bitmap, 9, 9), 0xFF0000FFu);
  EXPECT_EQ(b.BGColor, 0xFF0000FFu);
  // A translucent colour replaces the pixels inside the rectangle instead of blending with the
  // blue; white at alpha 0x40 is stored as 0x40404040.
  b.FillRect({0, 0, 2, 2}, 0x40FFFFFF);
  EXPECT_EQ(PixelOf(*b.Bitmap, 1, 1), 0x40404040u);
  EXPECT_EQ(PixelOf(*b.Bitmap, 2, 2), 0xFF0000FFu);
  b.SetSize(20, 5);
  EXPECT_EQ(b.Width(), 20);
  EXPECT_EQ(b.Height(), 5);
  EXPECT_EQ(b.Canvas(), &b.Bitmap->Canvas());
}

TEST(BitmapDX, CopyFromAndDrawOnCanvas) {
  TBitmap screen;
  screen.SetSize(40, 40);
  screen.Canvas().SetBrushColor(clWhite);
  screen.Canvas().FillRect({0, 0, 40, 40});
  screen.Canvas().SetBrushColor(clRed);
  screen.Canvas().FillRect({10, 10, 20, 20});
  THtBitmapDX b(10, 10, true);
  b.CopyFromCanvas(&screen.Canvas(), {10, 10, 20, 20});
  // The canvas area starting at (10, 10) lands at the bitmap's origin, with full alpha.
  EXPECT_EQ(PixelOf(*b.Bitmap, 5, 5), 0xFFFF0000u);
  // Opaque and at its own size: a copy (R rounds halves to even: 29.5 -> 30).
  b.DrawOnCanvas(&screen.Canvas(), {29.5f, 0, 39.5f, 10}, 255, false);
  // Both edges round to even, 29.5 to 30 and 39.5 to 40, so the width stays 10 and nothing is
  // scaled.
  EXPECT_EQ(PixelOf(screen, 30, 0), 0xFFFF0000u);
  EXPECT_EQ(PixelOf(screen, 29, 0), 0xFFFFFFFFu);
  // Half alpha, stretched to twice the size.
  b.FillRect({0, 0, 10, 10}, 0x00000000);
  b.FillRect({0, 0, 10, 10}, 0xFF0000FF);
  b.DrawOnCanvas(&screen.Canvas(), {0, 20, 20, 40}, 128, false);
  const Cardinal p = PixelOf(screen, 10, 30);
  EXPECT_NEAR(Byte(p), 255, 1);
  // Blue at 128/255 over white leaves red at 255 * 127 / 255 = 127, while blue stays at 255.
  EXPECT_NEAR(Byte(p >> 16), 127, 2);
  // Per-pixel alpha: a transparent bitmap leaves the canvas as it was.
  b.FillRect({0, 0, 10, 10}, 0x00FFFFFF);
  THtBitmapDX clear(10, 10, true);
  clear.DrawOnCanvas(&screen.Canvas(), {10, 10, 20, 20}, 255, true);
  // Still the red painted at the start, since the two earlier draws covered other parts of the
  // screen.
  EXPECT_EQ(PixelOf(screen, 15, 15), 0xFFFF0000u);
  // A canvas that cannot draw: nothing happens.
  TCanvas unbound;
  b.DrawOnCanvas(&unbound, {0, 0, 10, 10}, 255, false);
}

TEST(D2DTargets, EndDrawResultsAndWindowResize) {
  IPtr<ID2D1DCRenderTarget> t;
  D2DHelper()->CreateDCRenderTarget(t);
  // EndDraw without a BeginDraw is an error.
  EXPECT_EQ(t->EndDraw(), D2DERR_WRONG_STATE);
  IPtr<TRasterSurface> s = TRasterSurface::CreateImage(20, 20);
  HDC dc = CreateSurfaceDC(s.get());
  const RECT r{5, 5, 15, 15};
  ASSERT_EQ(t->BindDC(dc, &r), S_OK);
  t->BeginDraw();
  D2D1_COLOR_F red = ColorF(0xFFFF0000);
  t->Clear(&red);
  EXPECT_EQ(t->EndDraw(), S_OK);
  // Bound to (5, 5): the clear stays inside the rectangle.
  EXPECT_EQ(s->Pixel(5, 5), 0xFFFF0000u);
  // The right and bottom edges are exclusive, so 14 is the last column and row cleared.
  EXPECT_EQ(s->Pixel(15, 15), 0u);
  EXPECT_EQ(s->Pixel(4, 10), 0u);
  // Unbalanced clips are reported.
  t->BeginDraw();
  t->PushAxisAlignedClip(RectF(0, 0, 2, 2), D2D1_ANTIALIAS_MODE_ALIASED);
  EXPECT_EQ(t->EndDraw(), D2DERR_WRONG_STATE);
  // A target whose surface is gone asks to be made again.
  s->Finish();
  t->BeginDraw();
  t->Clear(&red);
  // Clear itself reports nothing; the lost surface shows up at EndDraw. The earlier clip error
  // does not carry over into this batch.
  EXPECT_EQ(t->EndDraw(), D2DERR_RECREATE_TARGET);
  DeleteDC(dc);

  IPtr<ID2D1HwndRenderTarget> w;
  D2DHelper()->CreateHwndRenderTarget(0, 8, 8, w);
  w->BeginDraw();
  w->Clear(&red);
  EXPECT_EQ(w->Resize(nullptr), E_INVALIDARG);
  // The refused Resize does not spoil the batch in progress.
  EXPECT_EQ(w->EndDraw(), S_OK);
  const D2D1_SIZE_U big = SizeU(16, 4);
  EXPECT_EQ(w->Resize(&big), S_OK);
  EXPECT_EQ(w->GetPixelSize().width, 16u);
  // Resizing from 8x8 to 16x4 keeps the overlapping pixels and leaves the new columns zero.
  EXPECT_EQ(w->Surface()->Pixel(7, 3), 0xFFFF0000u);
  EXPECT_EQ(w->Surface()->Pixel(12, 3), 0u);
}

TEST(D2DTargets, LayersClipsGradientsAndStrokeStyles) {
  IPtr<ID2D1HwndRenderTarget> w;
  D2DHelper()->CreateHwndRenderTarget(0, 60, 60, w);
  IPtr<ID2D1SolidColorBrush> black;
  w->CreateSolidColorBrush(ColorF(0xFF000000), nullptr, black);
  w->BeginDraw();
  D2D1_COLOR_F white = ColorF(0xFFFFFFFF);
  w->Clear(&white);
  // A layer masked by an ellipse at half opacity.
  IPtr<ID2D1PathGeometry> g;
  D2DHelper()->FD2DFactory->CreatePathGeometry(g);
  IPtr<ID2D1GeometrySink> sink;
  ASSERT_EQ(g->Open(sink), S_OK);
  // A geometry can be opened once; the sink from the first call stays usable.
  EXPECT_EQ(g->Open(sink), D2DERR_WRONG_STATE);
  sink->BeginFigure(Point2F(0, 0), D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine(Point2F(30, 0));
  sink->AddLine(Point2F(30, 30));
  sink->AddLine(Point2F(0, 30));
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  // The figure must be closed before the geometry can serve as a mask. It covers the square from
  // (0, 0) to (30, 30).
  ASSERT_EQ(sink->Close(), S_OK);
  D2D1_LAYER_PARAMETERS lp;
  lp.geometricMask = g.get();
  lp.opacity = 0.5f;
  IPtr<ID2D1Layer> layer;
  w->CreateLayer(nullptr, layer);
  w->PushLayer(lp, layer.get());
  w->FillRectangle(RectF(0, 0, 60, 60), black.get());
  // Popping blends the layer into the target: black at 0.5 over white gives about 128 inside the
  // mask, and (45, 10) outside it stays white.
  w->PopLayer();
  // A dotted line: zero-length dashes with square caps are squares of the width.
  D2D1_STROKE_STYLE_PROPERTIES sp;
  sp.dashStyle = D2D1_DASH_STYLE_DOT;
  sp.dashCap = D2D1_CAP_STYLE_SQUARE;
  IPtr<ID2D1StrokeStyle> dots;
  ASSERT_EQ(D2DHelper()->FD2DFactory->CreateStrokeStyle(sp, nullptr, 0, dots), S_OK);
  // Dash lengths scale with the stroke width of 4. The squares are centred at x = 0, 8, 16 and so
  // on, each reaching 2 to either side, so x = 4 falls in a gap.
  w->DrawLine(Point2F(0, 50), Point2F(60, 50), black.get(), 4, dots.get());
  EXPECT_EQ(w->EndDraw(), S_OK);
  TRasterSurface* s = w->Surface();
  EXPECT_NEAR(Byte(s->Pixel(10, 10)), 128, 2);
  EXPECT_EQ(s->Pixel(45, 10), 0xFFFFFFFFu);
  EXPECT_EQ(s->Pixel(1, 50), 0xFF000000u);  // a square about the start
  EXPECT_EQ(s->Pixel(4, 50), 0xFFFFFFFFu);  // the gap
  EXPECT_EQ(s->Pixel(8, 50), 0xFF000000u);  // the next square, 8 further on
  // A custom style needs dashes; a predefined one refuses them.
  D2D1_STROKE_STYLE_PROPERTIES custom;
  custom.dashStyle = D2D1_DASH_STYLE_CUSTOM;
  EXPECT_EQ(D2DHelper()->FD2DFactory->CreateStrokeStyle(custom, nullptr, 0, dots), E_INVALIDARG);
  const FLOAT d[2] = {1, 1};
  EXPECT_EQ(D2DHelper()->FD2DFactory->CreateStrokeStyle(sp, d, 2, dots), E_INVALIDARG);
  // Gradient brushes with mirror extension.
  D2D1_GRADIENT_STOP stops[2] = {{0, ColorF(0xFF000000)}, {1, ColorF(0xFFFF0000)}};
  IPtr<ID2D1GradientStopCollection> col;
  ASSERT_EQ(w->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_MIRROR, col), S_OK);
  IPtr<ID2D1LinearGradientBrush> lin;
  w->CreateLinearGradientBrush({Point2F(0, 0), Point2F(30, 0)}, nullptr, col.get(), lin);
  w->BeginDraw();
  w->FillRectangle(RectF(0, 0, 60, 60), lin.get());
  EXPECT_EQ(w->EndDraw(), S_OK);
  // Pixel 31 has its centre at 31.5, which is 1.05 along the 30-wide axis and mirrors back to
  // 0.95, or red of about 242. Pixel 59 mirrors to about 0.02, nearly black; clamping would leave
  // it fully red.
  EXPECT_GT(Byte(s->Pixel(31, 5) >> 16), 240);
  EXPECT_LT(Byte(s->Pixel(59, 5) >> 16), 20);
}
