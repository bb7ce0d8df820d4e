// Path data with a pen and a brush from untrusted bytes through the Direct2D-role
// path, then filled, stroked, measured and hit-tested on a small image: nothing may
// crash, hang or break the render target.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzzreader.h"
#include "backends/d2dhelper.h"
#include "backends/pathdx.h"
#include "rtl/sysutils.h"

// The fixed fields are read first and the rest becomes path text, so adding or moving a read
// changes what the later bytes mean. Several numbers serve twice: width is the stroke width, an
// argument of AddRoundRect and the vertical radius of the gradient.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzReader r{data, size};
  const float width = r.F(), miter = r.F(), offset = r.F();
  const uint8_t flags = r.B(), ndash = r.B() % 8;
  std::vector<FLOAT> dashes;
  for (uint8_t i = 0; i < ndash; ++i) dashes.push_back(r.F());
  const float m[6] = {r.F(), r.F(), r.F(), r.F(), r.F(), r.F()};
  const float gx = r.F(), gy = r.F(), gr = r.F();

  THtPathDX path;
  path.SetFillModeWinding(flags & 1);
  // A parse error is swallowed, so the shapes below are added to whatever the failed parse left in
  // the path.
  try {
    path.Parse(UTF8ToString(r.P, r.N));
  } catch (const Exception&) {
  }
  if (flags & 2) path.AddRoundRect(gx, gy, gr, width, miter, offset);
  if (flags & 4) path.AddEllipse(gx, gy, gr, gr);
  THtMatrixData md;
  md.Init(m[0], m[1], m[2], m[3], m[4], m[5]);
  if (flags & 8) path.Transform(md);
  TRectF b;
  // With bit 3 set the path is already transformed, so the bounds, and later the drawing under
  // SetTransform, apply the matrix again.
  path.GetBounds(b, &md);
  path.AsString();

  IPtr<TRasterSurface> s = TRasterSurface::CreateImage(32, 32);
  HDC dc = CreateSurfaceDC(s.get());
  IPtr<ID2D1DCRenderTarget> t;
  D2DHelper()->CreateDCRenderTarget(t);
  const RECT rect{0, 0, 32, 32};
  t->BindDC(dc, &rect);
  t->BeginDraw();
  t->SetTransform({m[0], m[1], m[2], m[3], m[4], m[5]});
  D2D1_STROKE_STYLE_PROPERTIES sp;
  // The shift binds tighter than the mask: bits 4 and 5 give the caps, bits 6 and 7 the join.
  // Flags 0xB0 give cap 3 (triangle) and join 2 (round).
  sp.startCap = sp.endCap = D2D1_CAP_STYLE(flags >> 4 & 3);
  sp.dashCap = D2D1_CAP_STYLE_SQUARE;
  sp.lineJoin = D2D1_LINE_JOIN(flags >> 6 & 3);
  sp.miterLimit = miter;
  sp.dashOffset = offset;
  sp.dashStyle = dashes.empty() ? D2D1_DASH_STYLE(ndash % 5) : D2D1_DASH_STYLE_CUSTOM;
  IPtr<ID2D1StrokeStyle> style;
  D2DHelper()->FD2DFactory->CreateStrokeStyle(sp, dashes.empty() ? nullptr : dashes.data(), UINT32(dashes.size()),
                                              style);
  IPtr<ID2D1SolidColorBrush> solid;
  t->CreateSolidColorBrush(ColorF(0x80FF0000), nullptr, solid);
  // gr is not clamped, so the second stop may lie outside 0 to 1.
  D2D1_GRADIENT_STOP stops[2] = {{0, ColorF(0xFF00FF00)}, {gr, ColorF(0x800000FF)}};
  IPtr<ID2D1GradientStopCollection> col;
  t->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE(flags % 3), col);
  IPtr<ID2D1RadialGradientBrush> radial;
  D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES rp;
  rp.center = Point2F(gx, gy);
  rp.radiusX = gr;
  rp.radiusY = width;
  t->CreateRadialGradientBrush(rp, nullptr, col.get(), radial);
  // Direct2D draws a path geometry only once its sink is closed, so the path ends before the fill,
  // stroke and hit tests.
  path.EndPath();
  t->FillGeometry(path.Geometry(), flags & 1 ? static_cast<ID2D1Brush*>(radial.get()) : solid.get());
  t->DrawGeometry(path.Geometry(), solid.get(), width, style.get());
  t->EndDraw();
  DeleteDC(dc);
  BOOL in = 0;
  path.Geometry()->FillContainsPoint(Point2F(gx, gy), nullptr, 0.25f, &in);
  path.Geometry()->StrokeContainsPoint(Point2F(gx, gy), width, style.get(), nullptr, 0.25f, &in);
  return 0;
}
