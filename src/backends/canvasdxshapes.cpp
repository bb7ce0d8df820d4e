// THtCanvasDX: pens and brushes as stroke styles and brushes of the target, pixel
// alignment, strokes, fills, hit tests and the form-control glyphs.
#include <algorithm>
#include <cmath>

#include "backends/canvasdx.h"
#include "backends/d2dhelper.h"
#include "backends/pathdx.h"
#include "draw/bitmaphelpers.h"
#include "vcl/graphics.h"
#include "vcl/themes.h"

namespace {

// Halves away from zero, kept in double so hostile values stay harmless.
double RoundAwayD(double V) { return V < 0 ? std::trunc(V - 0.5) : std::trunc(V + 0.5); }

// Meant for whole numbers: 3 gives true, 2 and 0 give false, and so does a fraction such as 1.5.
// The sign is dropped first, so -3 counts as odd too.
bool Odd(double V) { return std::fmod(std::fabs(V), 2.0) == 1.0; }

// A solid colour up to 0x00FFFFFF has a zero top byte, its alpha, so painting it would change
// nothing. Gradient and image brushes do not qualify, whatever their colour field holds.
bool ClearSolid(THtBrush* Brush) { return Brush->Kind == hbSolid && Brush->Color() <= 0x00FFFFFF; }

D2D1_POINT_2F P2F(double X, double Y) { return Point2F(Single(X), Single(Y)); }

// Runs F with the target's antialiasing switched off, then on again.
template <class F>
void Aliased(THtCanvasDX* C, F&& Fn) {
  C->SetSmoothingMode(false);
  Fn();
  C->SetSmoothingMode(true);
}

}  // namespace

// ---- Pixel alignment ----------------------------------------------------------------------

Single THtCanvasDX::SnapToPixel(Single V) const {
  // Rounding happens in device pixels and the result is turned back into drawing units. At a scale
  // of 1.5, V = 3 lies at 4.5, rounds to 5 and returns 3.333. A pure translation rounds V itself,
  // so 2.5 becomes 3 and -2.5 becomes -3. Under other kinds of matrix V is returned as it came.
  const THtMatrixData& m = FCurrentMatrix;
  switch (m.Flags) {
    case mfIdentity:
    case mfTranslation:
      return Single(RoundAwayD(V));
    case mfScale:
    case mfNegativeScale:
      if (m.m11 != 0) return Single(RoundAwayD(double(V) * m.m11) / m.m11);
      return V;
    default:
      return V;
  }
}

// V is the centre of a stroke, so its best place depends on whether the stroke covers an odd or
// even number of device pixels. Outside the two scale kinds, or at scales of 9 and more, V passes
// through untouched. The negated comparison also sends a NaN scale that way.
Single THtCanvasDX::SnapLineCoord(Single V, double DeviceWidth) const {
  const THtMatrixData& m = FCurrentMatrix;
  if ((m.Flags != mfScale && m.Flags != mfNegativeScale) || m.m11 == 0 || !(m.m11 < 9)) return V;
  const double s = m.m11;
  // An odd stroke is sharp when centred in a pixel. With s = 1.5 and V = 3.5, (3.5 - 0.5) * 1.5 =
  // 4.5 rounds to 5, and the added half pixel gives 3.667, which is 5.5 on the device.
  if (Odd(DeviceWidth)) return Single(RoundAwayD((double(V) - 0.5) * s) / s + 0.5 / s);
  // An even stroke is sharp when centred on the border between two pixels. With s = 1.5 and V =
  // 3.5, 5.25 rounds to 5, which is 3.333 in drawing units.
  return Single(RoundAwayD(double(V) * s) / s);
}

// Makes the stroke a whole number of device pixels, and at least one. At scale 1.5 a width of 1
// becomes 2 pixels, returned as 1.333, while 0.2 would round to 0 and is raised to 1 pixel,
// returned as 0.667. A width of 0 stays 0, and a matrix with a non-zero m12 or without a positive
// m11 leaves W alone.
Single THtCanvasDX::SnapLineWidth(Single W) const {
  const THtMatrixData& m = FCurrentMatrix;
  if (W == 0) return 0;
  if (!(m.m11 > 0) || m.m12 != 0) return W;
  return Single(std::max(RoundAwayD(double(W) * m.m11), 1.0) / m.m11);
}

// ---- Pens and brushes ---------------------------------------------------------------------

IPtr<ID2D1StrokeStyle> THtCanvasDX::StrokeStyleFor(THtPen* Pen) const {
  // The plain pen takes the ready-made style, so common borders neither build a style nor disturb
  // the one kept in FLastPenStyle.
  if (Pen->Style() == hpsSolid && Pen->LineJoin() == ljMiter && Pen->Dashes.empty() && Pen->LineCap() == lcFlat)
    return FPenStyle;
  D2D1_STROKE_STYLE_PROPERTIES p;
  switch (Pen->Style()) {
    case hpsDash: p.dashStyle = D2D1_DASH_STYLE_DASH; break;
    case hpsDot: p.dashStyle = D2D1_DASH_STYLE_DOT; break;
    case hpsDashDot: p.dashStyle = D2D1_DASH_STYLE_DASH_DOT; break;
    case hpsDashDotDot: p.dashStyle = D2D1_DASH_STYLE_DASH_DOT_DOT; break;
    default: break;
  }
  // This test has to come before the custom style is set below, since that would make it true for
  // every pen with a dash list.
  if (p.dashStyle != D2D1_DASH_STYLE_SOLID) p.dashCap = D2D1_CAP_STYLE_SQUARE;
  // A pen's own dash list overrides the named dash style chosen above.
  if (!Pen->Dashes.empty()) p.dashStyle = D2D1_DASH_STYLE_CUSTOM;
  p.lineJoin = Pen->LineJoin() == ljBevel ? D2D1_LINE_JOIN_BEVEL
               : Pen->LineJoin() == ljRound ? D2D1_LINE_JOIN_ROUND
                                            : D2D1_LINE_JOIN_MITER;
  p.startCap = p.endCap = Pen->LineCap() == lcSquare ? D2D1_CAP_STYLE_SQUARE
                          : Pen->LineCap() == lcRound ? D2D1_CAP_STYLE_ROUND
                                                      : D2D1_CAP_STYLE_FLAT;
  p.miterLimit = kMiterLimit;
  p.dashOffset = Pen->DashOffset();
  const bool custom = p.dashStyle == D2D1_DASH_STYLE_CUSTOM;
  // One style is remembered, so a run of similar pens creates it once. Custom dashes stay out of
  // the comparison because the list itself is not compared: two pens with different lists would
  // look equal here.
  if (const ID2D1StrokeStyle* l = FLastPenStyle.get();
      l && !custom && l->GetDashStyle() == p.dashStyle && l->GetDashCap() == p.dashCap &&
      l->GetLineJoin() == p.lineJoin && l->GetStartCap() == p.startCap && l->GetEndCap() == p.endCap &&
      l->GetMiterLimit() == p.miterLimit && l->GetDashOffset() == p.dashOffset)
    return FLastPenStyle;
  IPtr<ID2D1StrokeStyle> s;
  OleCheck(D2DHelper()->FD2DFactory->CreateStrokeStyle(p, custom ? Pen->Dashes.data() : nullptr,
                                                       custom ? UINT32(Pen->Dashes.size()) : 0, s));
  // A custom style is not stored, so it does not push out the remembered style that later pens may
  // match.
  if (!custom) FLastPenStyle = s;
  return s;
}

namespace {

// Opacity stays at 1 because transparency comes from the alpha of the colours. The brush's own
// matrix, when it has one, moves the gradient independently of the shape being filled.
D2D1_BRUSH_PROPERTIES BrushProperties(const THtBrush* Brush) {
  D2D1_BRUSH_PROPERTIES p;
  p.opacity = 1;
  if (Brush->Matrix) p.transform = MatrixF(Brush->Matrix->Matrix);
  return p;
}

// The brush's stops, interpolated at gamma 2.2, continued beyond the ends as the
// brush's spread asks.
IPtr<ID2D1GradientStopCollection> StopCollection(ID2D1RenderTarget* Target, const THtBrush* Brush) {
  // The caller sees to it that there is at least one colour. The fallback position counts over the
  // whole list: three colours with the single position 0.2 give 0.2, 0.5 and 1. A lone colour gets
  // 0, which avoids dividing by n - 1 = 0.
  const size_t n = Brush->GradientColors.size();
  std::vector<D2D1_GRADIENT_STOP> stops(n);
  for (size_t i = 0; i < n; ++i) {
    // A position list shorter than the colours spreads the rest evenly.
    stops[i].position =
        i < Brush->GradientPositions.size() ? Brush->GradientPositions[i] : (n > 1 ? Single(i) / Single(n - 1) : 0);
    stops[i].color = ColorF(Brush->GradientColors[i]);
  }
  const D2D1_EXTEND_MODE extend = Brush->Spread == gsRepeat    ? D2D1_EXTEND_MODE_WRAP
                                  : Brush->Spread == gsReflect ? D2D1_EXTEND_MODE_MIRROR
                                                               : D2D1_EXTEND_MODE_CLAMP;
  IPtr<ID2D1GradientStopCollection> col;
  OleCheck(Target->CreateGradientStopCollection(stops.data(), UINT32(n), D2D1_GAMMA_2_2, extend, col));
  return col;
}

// The start and end points of a linear gradient (GradientLineEnds). For R
// spanning (x1, y1) to (x2, y2) at the angle of that line, the ends are those
// two points.
void LinearEnds(const TRectF& R, double Angle, D2D1_POINT_2F& S, D2D1_POINT_2F& E) {
  TPointF s, e;
  GradientLineEnds(R, Angle, s, e);
  S = P2F(s.X, s.Y);
  E = P2F(e.X, e.Y);
}

}  // namespace

// Solid colours, and the transparent fallback at the end, share one brush object that is merely
// recoloured. A result must therefore be used before the next call here or to StrokeBrushFor,
// which may change its colour. Gradients get a new brush on each call.
IPtr<ID2D1Brush> THtCanvasDX::BrushFor(THtBrush* Brush) {
  if (!FContext) return nullptr;
  switch (Brush->Kind) {
    case hbGradient: {
      // A linear gradient without colours is given one transparent stop. This is written into the
      // caller's brush, so later calls find it filled in.
      if (Brush->GradientColors.empty()) {
        Brush->GradientColors = {0};
        Brush->GradientPositions = {0};
      }
      D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES lp;
      LinearEnds(Brush->GradientRect, Brush->Angle, lp.startPoint, lp.endPoint);
      const IPtr<ID2D1GradientStopCollection> col = StopCollection(FContext.get(), Brush);
      const D2D1_BRUSH_PROPERTIES bp = BrushProperties(Brush);
      IPtr<ID2D1LinearGradientBrush> b;
      FContext->CreateLinearGradientBrush(lp, &bp, col.get(), b);
      return b;
    }
    case hbRadial: {
      // Without colours there is nothing to interpolate: the fill is transparent.
      if (Brush->GradientColors.empty()) break;
      D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES rp;
      rp.center = Point2F(Brush->CX, Brush->CY);
      // The focal point is passed relative to the centre, so CX = 50 and FX = 60 give an offset of
      // 10.
      rp.gradientOriginOffset = Point2F(Brush->FX - Brush->CX, Brush->FY - Brush->CY);
      rp.radiusX = rp.radiusY = Brush->Radius;
      const IPtr<ID2D1GradientStopCollection> col = StopCollection(FContext.get(), Brush);
      const D2D1_BRUSH_PROPERTIES bp = BrushProperties(Brush);
      IPtr<ID2D1RadialGradientBrush> b;
      OleCheck(FContext->CreateRadialGradientBrush(rp, &bp, col.get(), b));
      return b;
    }
    case hbImage:
      // When no image brush can be had, control leaves the switch and the fill becomes
      // transparent.
      if (IPtr<ID2D1Brush> b = ImageBrushFor(Brush)) return b;
      break;
    default:
      FDXSolidBrush->SetColor(ColorF(Brush->Color()));
      return FDXSolidBrush;
  }
  FDXSolidBrush->SetColor(ColorF(0));
  return FDXSolidBrush;
}

// ---- Strokes ------------------------------------------------------------------------------

IPtr<ID2D1Brush> THtCanvasDX::StrokeBrushFor(THtPen* Pen) {
  // A brush set on the pen takes precedence over the pen's colour.
  if (Pen->Brush()) return BrushFor(Pen->Brush());
  FDXSolidBrush->SetColor(ColorF(Pen->Color()));
  return FDXSolidBrush;
}

// Horizontal and vertical lines are aligned to device pixels, slanted ones keep their ends. The
// coordinate shared by both ends is snapped once and assigned to both, so the line stays exactly
// parallel to its axis.
void THtCanvasDX::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  if (!FContext) return;
  const IPtr<ID2D1Brush> b = StrokeBrushFor(Pen);
  const double w = Pen->Width();
  // This is the device width whose parity steers SnapLineCoord. A pen of 1 at scale 1.5 comes to 2
  // pixels, so its centre goes to a pixel border.
  const double d = FCurrentMatrix.m12 == 0 ? RoundAwayD(w * FCurrentMatrix.m11) : RoundAwayD(w);
  if (y1 == y2 && x1 != x2) {
    x1 = SnapLineCoord(x1, d);
    x2 = SnapLineCoord(x2, d);
    y1 = y2 = SnapLineCoord(y1, d);
  } else if (x1 == x2) {
    y1 = SnapLineCoord(y1, d);
    y2 = SnapLineCoord(y2, d);
    x1 = x2 = SnapLineCoord(x1, d);
  }
  FContext->DrawLine(Point2F(x1, y1), Point2F(x2, y2), b.get(), SnapLineWidth(Pen->Width()),
                     StrokeStyleFor(Pen).get());
}

void THtCanvasDX::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!FContext) return;
  const IPtr<ID2D1Brush> b = StrokeBrushFor(Pen);
  // The stroke is centred on the rectangle passed to the target, so the box is inset by half the
  // pen to keep the border inside it. X = 10, w = 20 and a pen of 2 give edges at 11 and 29.
  const Single pw = Pen->Width(), half = pw / 2;
  const double d = FCurrentMatrix.Flags == mfRotation ? RoundAwayD(pw) : RoundAwayD(double(pw) * FCurrentMatrix.m11);
  const D2D1_RECT_F r = RectF(SnapLineCoord(X + half, d), SnapLineCoord(Y + half, d), SnapLineCoord(X + w - half, d),
                              SnapLineCoord(Y + h - half, d));
  const IPtr<ID2D1StrokeStyle> style = StrokeStyleFor(Pen);
  Aliased(this, [&] { FContext->DrawRectangle(r, b.get(), SnapLineWidth(pw), style.get()); });
}

void THtCanvasDX::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  if (!FContext) return;
  const IPtr<ID2D1Brush> b = StrokeBrushFor(Pen);
  const Single w = SnapLineWidth(Pen->Width());
  // The outer edges are snapped first and inset by half the snapped width afterwards. Without
  // scaling, a left edge of 10.3 and a pen of 1 give 10 + 0.5, so the stroke fills the pixel from
  // 10 to 11. Insetting before snapping would lose that half pixel.
  const D2D1_RECT_F r = RectF(SnapToPixel(R.Left) + w / 2, SnapToPixel(R.Top) + w / 2, SnapToPixel(R.Right) - w / 2,
                              SnapToPixel(R.Bottom) - w / 2);
  FContext->DrawRoundedRectangle(RoundedRect(r, RadiusX, RadiusY), b.get(), w, StrokeStyleFor(Pen).get());
}

void THtCanvasDX::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!FContext) return;
  const IPtr<ID2D1Brush> b = StrokeBrushFor(Pen);
  FContext->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  // The box is turned into a centre and radii: X = 10 and w = 20 give 20 and 10. Nothing is inset
  // here, so half of the stroke lies outside the box.
  FContext->DrawEllipse(Ellipse(Point2F(X + w / 2, Y + h / 2), w / 2, h / 2), b.get(), Pen->Width(),
                        StrokeStyleFor(Pen).get());
}

void THtCanvasDX::DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) {
  std::unique_ptr<THtPath> p(CanvasClass()->PathClass()->Create(false));
  // The position is snapped as for a stroke one device pixel wide, the size to whole pixels. The
  // temporary path lives until DrawPath returns, and DrawPath also handles a missing context.
  p->AddArc(SnapLineCoord(X, 1), SnapLineCoord(Y, 1), SnapToPixel(w), SnapToPixel(h), StartAngle, SweepAngle,
            SnapLineWidth(Pen->Width()));
  DrawPath(Pen, p.get());
}

void THtCanvasDX::DrawPath(THtPen* Pen, THtPath* Path) {
  if (!FContext || !Path) return;
  std::unique_ptr<THtPathDX> tmp;
  THtPathDX* p = PathDX(Path, tmp);
  // The figure has to be ended before its geometry is drawn; a path that is already closed is left
  // as it is.
  if (!p->Closed()) p->EndPath();
  const IPtr<ID2D1Brush> b = StrokeBrushFor(Pen);
  // Device pixels per unit: the root of the area scale, which a rotation or a
  // skew keeps (the sum of m11 and m12 comes near 0 at such angles).
  const double s = std::sqrt(std::fabs(double(FCurrentMatrix.m11) * FCurrentMatrix.m22 -
                                       double(FCurrentMatrix.m12) * FCurrentMatrix.m21));
  // Keeps thin strokes visible by asking for at least one device pixel. At scale 0.5 the minimum
  // is 2 units, so a pen of 1 is drawn 2 units wide. A nearly collapsed matrix keeps the pen's
  // width, as 1 / s would grow without bound.
  const Single minWidth = s < 0.001 ? Pen->Width() : Single(1 / s);
  FContext->DrawGeometry(p->Geometry(), b.get(), std::max(minWidth, Pen->Width()), StrokeStyleFor(Pen).get());
}

// ---- Fills --------------------------------------------------------------------------------

void THtCanvasDX::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  if (!FContext || ClearSolid(Brush)) return;
  const IPtr<ID2D1Brush> b = BrushFor(Brush);
  // BrushFor can return null when a linear gradient brush could not be created, and the fill is
  // then skipped.
  if (b) FContext->FillRectangle(RectF(X, Y, X + w, Y + h), b.get());
}

void THtCanvasDX::FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) {
  if (!FContext) return;
  const IPtr<ID2D1Brush> b = BrushFor(Brush);
  if (b) FContext->FillRoundedRectangle(RoundedRect(RectF(R), RadiusX, RadiusY), b.get());
}

void THtCanvasDX::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  if (!FContext) return;
  const IPtr<ID2D1Brush> b = BrushFor(Brush);
  if (b) FContext->FillEllipse(Ellipse(Point2F(X + w / 2, Y + h / 2), w / 2, h / 2), b.get());
}

void THtCanvasDX::FillPath(THtBrush* Brush, THtPath* Path) {
  if (!FContext || !Path) return;
  std::unique_ptr<THtPathDX> tmp;
  THtPathDX* p = PathDX(Path, tmp);
  // Ending the path comes before the test for a clear brush, so the path is left in the same state
  // whether or not anything is painted.
  p->EndPath();
  if (ClearSolid(Brush)) return;
  const IPtr<ID2D1Brush> b = BrushFor(Brush);
  if (b) FContext->FillGeometry(p->Geometry(), b.get());
}

// ---- Hit tests ----------------------------------------------------------------------------

bool THtCanvasDX::PointInPath(Single X, Single Y, THtPath* Path) {
  if (!Path) return false;
  std::unique_ptr<THtPathDX> tmp;
  BOOL in = 0;
  // The identity matrix means the point is taken in the path's own units, and the canvas's current
  // matrix plays no part. No context is needed either, and a failed query counts as a miss.
  const D2D1_MATRIX_3X2_F id = IdentityMatrix3x2();
  if (FAILED(PathDX(Path, tmp)->Geometry()->FillContainsPoint(Point2F(X, Y), &id, 2.0f, &in))) return false;
  return in != 0;
}

bool THtCanvasDX::PointOnPath(Single X, Single Y, THtPath* Path, Single w) {
  if (!Path) return false;
  std::unique_ptr<THtPathDX> tmp;
  BOOL in = 0;
  const D2D1_MATRIX_3X2_F id = IdentityMatrix3x2();
  // Tests a plain solid stroke of width w, in path units, because no stroke style is passed.
  // Dashes and caps of a pen do not affect the answer.
  if (FAILED(PathDX(Path, tmp)->Geometry()->StrokeContainsPoint(Point2F(X, Y), w, nullptr, &id, 2.0f, &in)))
    return false;
  return in != 0;
}

// ---- Form-control glyphs ------------------------------------------------------------------

IPtr<ID2D1Bitmap> THtCanvasDX::BitmapToD2D(TBitmap* Bitmap) const {
  // The bitmap must hold 32-bit pixels with premultiplied alpha, since rows are uploaded unchanged
  // at four bytes a pixel. The pixels are copied, so the caller may free the bitmap afterwards.
  if (!FContext || !Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return nullptr;
  D2D1_BITMAP_PROPERTIES p;
  p.pixelFormat = PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED);
  IPtr<ID2D1Bitmap> b;
  if (FAILED(FContext->CreateBitmap(SizeU(UINT32(Bitmap->Width()), UINT32(Bitmap->Height())), nullptr, 0, p, b)))
    return nullptr;
  // Going row by row through ScanLine keeps the picture upright however the rows are ordered in
  // memory.
  for (Integer y = 0; y < Bitmap->Height(); ++y) {
    const TRect row{0, y, Bitmap->Width(), y + 1};
    b->CopyFromMemory(&row, Bitmap->ScanLine(y), UINT32(Bitmap->Width()) * 4);
  }
  return b;
}

void THtCanvasDX::DrawControl(const TRectF& R, Integer DPI, bool Radio, bool Checked, bool Active, bool HOver,
                              bool Disabled) {
  if (!FContext) return;
  // A glyph is a small picture: no size of one is larger than a screen.
  constexpr Single kMax = 4096;
  // Written as a negated conjunction so that NaN fails it as well. It must precede the conversions
  // below, because casting an out-of-range float to an integer is undefined.
  if (!(std::fabs(R.Left) < 1e6f && std::fabs(R.Top) < 1e6f && R.Right - R.Left >= 0 && R.Right - R.Left < kMax &&
        R.Bottom - R.Top >= 0 && R.Bottom - R.Top < kMax))
    return;
  TRect ir{Integer(std::nearbyint(R.Left)), Integer(std::nearbyint(R.Top)), Integer(std::nearbyint(R.Right)),
           Integer(std::nearbyint(R.Bottom))};
  if (!Radio) {
    // A check box gets two extra pixels each way, leaving a margin around the glyph. A 13 by 13
    // box uses a 15 by 15 bitmap, and the unthemed frame drawn from 1 to 14 keeps its 13 pixels.
    ir.Right += 2;
    ir.Bottom += 2;
  }
  const Integer w = ir.Width(), h = ir.Height();
  if (w <= 0 || h <= 0) return;
  std::unique_ptr<TBitmap> bmp(CreateBitmap32(w, h, 0));
  const HDC dc = bmp->Canvas().Handle();
  if (StyleServices()->Enabled()) {
    const TThemedButton e = ThemedButtonFor(Radio, Checked, Active, HOver, Disabled);
    StyleServices()->DrawElement(dc, e, Radio ? TRect{0, 0, w, h} : TRect{1, 1, w - 2, h - 2}, DPI);
  } else {
    UINT state = Radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (Checked) state |= DFCS_CHECKED | DFCS_HOT;
    if (Active) state |= DFCS_PUSHED;
    if (HOver) state |= DFCS_HOT;
    if (Disabled) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, Radio ? TRect{0, 0, w, h} : TRect{1, 1, w - 1, h - 1}, DFC_BUTTON, state);
    // DrawFrameControl is plain GDI and supplies no usable alpha. It is set here, before the
    // upload, because the target blends by alpha.
    SetBitmapAlphaExceptColor(bmp.get(), 255, 0);
  }
  const IPtr<ID2D1Bitmap> b = BitmapToD2D(bmp.get());
  if (!b) return;
  D2D1_RECT_F dst = RectF(ir);
  if (!Radio) {
    // Moves the picture up by its one-pixel top margin, so the top row of the check box lands on
    // the rounded top of R.
    dst.top -= 1;
    dst.bottom -= 1;
  }
  FContext->DrawBitmap(b.get(), &dst, 1, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
}

void THtCanvasDX::DrawCheck(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  DrawControl(R, DPI, false, Checked, Active, HOver, Disabled);
}

void THtCanvasDX::DrawRadio(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  DrawControl(R, DPI, true, Checked, Active, HOver, Disabled);
}
