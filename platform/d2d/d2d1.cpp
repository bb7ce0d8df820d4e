/*
 * Implements Direct2D style resources and render targets on top of a raster core. Geometries
 * become raster paths, brushes build a paint when something is drawn, and stroke styles are turned
 * into the core's stroke. A render target opens a raster context in BeginDraw, sends the drawing
 * calls to it and releases it in EndDraw. Transform, antialiasing and blend mode are kept in the
 * target as well, so they can be set between runs. Drawing and sink calls return nothing: their
 * errors are stored in FError and come out of EndDraw or the sink's Close.
 */
#include "d2d/d2d1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

VM_IMPLEMENT_CLASS(ID2D1Resource)
VM_IMPLEMENT_CLASS(ID2D1StrokeStyle)
VM_IMPLEMENT_CLASS(ID2D1Geometry)
VM_IMPLEMENT_CLASS(ID2D1RoundedRectangleGeometry)
VM_IMPLEMENT_CLASS(ID2D1GeometrySink)
VM_IMPLEMENT_CLASS(ID2D1PathGeometry)
VM_IMPLEMENT_CLASS(ID2D1Brush)
VM_IMPLEMENT_CLASS(ID2D1SolidColorBrush)
VM_IMPLEMENT_CLASS(ID2D1GradientStopCollection)
VM_IMPLEMENT_CLASS(ID2D1LinearGradientBrush)
VM_IMPLEMENT_CLASS(ID2D1RadialGradientBrush)
VM_IMPLEMENT_CLASS(ID2D1Bitmap)
VM_IMPLEMENT_CLASS(ID2D1BitmapBrush)
VM_IMPLEMENT_CLASS(ID2D1Layer)
VM_IMPLEMENT_CLASS(ID2D1RenderTarget)
VM_IMPLEMENT_CLASS(ID2D1DCRenderTarget)
VM_IMPLEMENT_CLASS(ID2D1HwndRenderTarget)
VM_IMPLEMENT_CLASS(ID2D1Factory)
VM_IMPLEMENT_CLASS(ID2D1Factory1)

namespace {

TRasterColor ColorOf(const D2D1_COLOR_F& C) { return {C.r, C.g, C.b, C.a}; }

TRasterRect RectOf(const D2D1_RECT_F& R) { return {R.left, R.top, R.right, R.bottom}; }

TRasterCap CapOf(D2D1_CAP_STYLE C) {
  // No triangle in the core: the square reaches as far.
  return C == D2D1_CAP_STYLE_ROUND ? rcRound : C == D2D1_CAP_STYLE_FLAT ? rcFlat : rcSquare;
}

// The rounded rectangle as one closed figure of its exact box.
void AddRoundedRect(TRasterPath& P, const D2D1_ROUNDED_RECT& R) {
  const double l = R.rect.left, t = R.rect.top, r = R.rect.right, b = R.rect.bottom;
  // Radii are made positive and cut to half of each side, so opposite corners cannot overlap. A
  // box 100 wide and 20 high with radii of 30 gets rx 30 and ry 10.
  const double rx = std::min(std::fabs(double(R.radiusX)), std::fabs(r - l) / 2);
  const double ry = std::min(std::fabs(double(R.radiusY)), std::fabs(b - t) / 2);
  // Written as a negation so that a NaN radius also ends up here, as a plain rectangle, like a
  // zero radius or an empty side.
  if (!(rx > 0 && ry > 0)) {
    P.AddRect({l, t, r, b});
    return;
  }
  constexpr double kHalf = 1.5707963267948966;
  P.MoveTo(l + rx, t);
  P.LineTo(r - rx, t);
  // The last two arguments are the start angle and the sweep. With y pointing down, this corner
  // starts at the top (-90 degrees) and turns 90 degrees to the right side. The next corners start
  // at 0, 90 and 180 degrees, where the preceding line ends.
  P.Arc(r - rx, t + ry, rx, ry, -kHalf, kHalf);
  P.LineTo(r, b - ry);
  P.Arc(r - rx, b - ry, rx, ry, 0, kHalf);
  P.LineTo(l + rx, b);
  P.Arc(l + rx, b - ry, rx, ry, kHalf, kHalf);
  P.LineTo(l, t + ry);
  P.Arc(l + rx, t + ry, rx, ry, 2 * kHalf, kHalf);
  P.Close();
}

void AddEllipse(TRasterPath& P, const D2D1_ELLIPSE& E) {
  // The figure starts at angle 0, the rightmost point, which is where the full turn of the arc
  // begins and ends, so no extra line is added.
  P.MoveTo(E.point.x + E.radiusX, E.point.y);
  P.Arc(E.point.x, E.point.y, E.radiusX, E.radiusY, 0, 2 * 3.14159265358979323846);
  P.Close();
}

}  // namespace

// ---- Records ----------------------------------------------------------------------------

D2D1_MATRIX_3X2_F IdentityMatrix3x2() { return {}; }

void D2D1MakeRotateMatrix(FLOAT Angle, D2D1_POINT_2F Center, D2D1_MATRIX_3X2_F* Matrix) {
  *Matrix = FromRaster(TRasterMatrix::Rotation(Angle, Center.x, Center.y));
}

TRasterMatrix ToRaster(const D2D1_MATRIX_3X2_F& M) { return {M._11, M._12, M._21, M._22, M._31, M._32}; }

// Narrows the core's doubles to FLOAT, so a matrix that goes through ToRaster and back keeps only
// single precision. The third row, _31 and _32, is the translation.
D2D1_MATRIX_3X2_F FromRaster(const TRasterMatrix& M) {
  return {FLOAT(M.m11), FLOAT(M.m12), FLOAT(M.m21), FLOAT(M.m22), FLOAT(M.dx), FLOAT(M.dy)};
}

// ---- Stroke styles -----------------------------------------------------------------------

ID2D1StrokeStyle::ID2D1StrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& P, const FLOAT* Dashes, UINT32 Count)
    : FProps(P) {
  // The dashes are copied, so the caller's array is not needed afterwards. For the other dash
  // styles FDashes stays empty and Stroke supplies the pattern.
  if (P.dashStyle == D2D1_DASH_STYLE_CUSTOM && Dashes) FDashes.assign(Dashes, Dashes + Count);
}

// Static and taking the style as a pointer, so that drawing and hit testing can both pass a null
// style and get a plain stroke of the given width.
TRasterStroke ID2D1StrokeStyle::Stroke(const ID2D1StrokeStyle* Style, FLOAT Width) {
  TRasterStroke s;
  s.Width = Width;
  // The limit counts in half widths here and in whole widths in the core.
  s.MiterLimit = 2;
  if (!Style) return s;
  const D2D1_STROKE_STYLE_PROPERTIES& p = Style->FProps;
  s.StartCap = CapOf(p.startCap);
  s.EndCap = CapOf(p.endCap);
  s.DashCap = CapOf(p.dashCap);
  s.Join = p.lineJoin == D2D1_LINE_JOIN_ROUND ? rjRound : p.lineJoin == D2D1_LINE_JOIN_BEVEL ? rjBevel : rjMiter;
  // A limit of 10 half widths becomes 5 whole widths. A limit of 1 would become 0.5 and is raised
  // to 1, since a miter is never shorter than the stroke width.
  s.MiterLimit = std::max(1.0, p.miterLimit / 2.0);
  // The numbers are on and off lengths in turn. A dot is an on length of 0, whose visible extent
  // comes from the dash cap: dash-dot reads as 2 on, 2 off, a dot, 2 off. A solid line takes the
  // default branch and gets no dashes.
  switch (p.dashStyle) {
    case D2D1_DASH_STYLE_DASH: s.Dashes = {2, 2}; break;
    case D2D1_DASH_STYLE_DOT: s.Dashes = {0, 2}; break;
    case D2D1_DASH_STYLE_DASH_DOT: s.Dashes = {2, 2, 0, 2}; break;
    case D2D1_DASH_STYLE_DASH_DOT_DOT: s.Dashes = {2, 2, 0, 2, 0, 2}; break;
    case D2D1_DASH_STYLE_CUSTOM: s.Dashes.assign(Style->FDashes.begin(), Style->FDashes.end()); break;
    default: break;
  }
  s.DashOffset = p.dashOffset;
  return s;
}

// ---- Geometries ---------------------------------------------------------------------------

HRESULT ID2D1Geometry::GetBounds(const D2D1_MATRIX_3X2_F* WorldTransform, D2D1_RECT_F* Bounds) const {
  if (!Bounds) return E_INVALIDARG;
  const TRasterMatrix m = WorldTransform ? ToRaster(*WorldTransform) : TRasterMatrix{};
  TRasterRect r;
  // A path without bounds still succeeds, but gives an inverted rectangle with left above right.
  // Joining it to another box by minimum and maximum leaves that box unchanged, while its width
  // must not be used as a size.
  if (!Path().Bounds(r, &m)) {
    *Bounds = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    return S_OK;
  }
  *Bounds = {FLOAT(r.Left), FLOAT(r.Top), FLOAT(r.Right), FLOAT(r.Bottom)};
  return S_OK;
}

// The test uses the geometry's own FRule, the same rule that FillGeometry passes on, so a hit
// agrees with the filled area. A null transform is replaced by a default matrix.
HRESULT ID2D1Geometry::FillContainsPoint(D2D1_POINT_2F Point, const D2D1_MATRIX_3X2_F* WorldTransform,
                                         FLOAT FlatteningTolerance, BOOL* Contains) const {
  if (!Contains) return E_INVALIDARG;
  const TRasterMatrix m = WorldTransform ? ToRaster(*WorldTransform) : TRasterMatrix{};
  *Contains = Path().FillContains(Point.x, Point.y, FRule, &m, FlatteningTolerance);
  return S_OK;
}

// Builds the stroke with the same conversion that Draw uses, so width, caps, joins and dashes in
// the hit test match the drawn outline.
HRESULT ID2D1Geometry::StrokeContainsPoint(D2D1_POINT_2F Point, FLOAT StrokeWidth, const ID2D1StrokeStyle* StrokeStyle,
                                           const D2D1_MATRIX_3X2_F* WorldTransform, FLOAT FlatteningTolerance,
                                           BOOL* Contains) const {
  if (!Contains) return E_INVALIDARG;
  const TRasterMatrix m = WorldTransform ? ToRaster(*WorldTransform) : TRasterMatrix{};
  *Contains = Path().StrokeContains(Point.x, Point.y, ID2D1StrokeStyle::Stroke(StrokeStyle, StrokeWidth), &m,
                                    FlatteningTolerance);
  return S_OK;
}

ID2D1RoundedRectangleGeometry::ID2D1RoundedRectangleGeometry(const D2D1_ROUNDED_RECT& R) : FRect(R) {
  AddRoundedRect(FPath, R);
  FRule = rfWinding;
}

HRESULT ID2D1PathGeometry::Open(IPtr<ID2D1GeometrySink>& Sink) {
  // A geometry can be filled through one sink only: nothing here resets FOpened, so a second Open
  // fails even after the first sink was closed.
  if (FOpened) return D2DERR_WRONG_STATE;
  FOpened = true;
  Sink = IPtr<ID2D1GeometrySink>(new ID2D1GeometrySink(this));
  return S_OK;
}

HRESULT ID2D1PathGeometry::GetFigureCount(UINT32* Count) const {
  if (!Count) return E_INVALIDARG;
  *Count = UINT32(FFigures);
  return S_OK;
}

HRESULT ID2D1PathGeometry::GetSegmentCount(UINT32* Count) const {
  if (!Count) return E_INVALIDARG;
  *Count = UINT32(FPath.SegmentCount());
  return S_OK;
}

// Gate for the calls that need an open figure. It is more than a query: a call outside a figure
// records the error that Close returns later. After Close it only refuses, so late calls change
// neither the path nor the stored error.
bool ID2D1GeometrySink::Drawing() {
  if (FClosed) return false;
  if (!FInFigure) {
    FError = D2DERR_WRONG_STATE;
    return false;
  }
  return true;
}

void ID2D1GeometrySink::SetFillMode(D2D1_FILL_MODE Mode) {
  // The rule is stored on the owning geometry and covers all its figures. It may be set at any
  // point before Close, and the last value wins.
  if (!FClosed) FOwner->FRule = Mode == D2D1_FILL_MODE_WINDING ? rfWinding : rfEvenOdd;
}

void ID2D1GeometrySink::BeginFigure(D2D1_POINT_2F StartPoint, D2D1_FIGURE_BEGIN) {
  if (FClosed) return;
  // Starting a figure inside an open one is recorded as an error, yet the new figure is still
  // begun and counted. The geometry therefore holds data even when Close reports failure.
  if (FInFigure) FError = D2DERR_WRONG_STATE;
  FOwner->FPath.MoveTo(StartPoint.x, StartPoint.y);
  ++FOwner->FFigures;
  FInFigure = true;
}

void ID2D1GeometrySink::AddLine(D2D1_POINT_2F Point) {
  if (Drawing()) FOwner->FPath.LineTo(Point.x, Point.y);
}

void ID2D1GeometrySink::AddLines(const D2D1_POINT_2F* Points, UINT32 Count) {
  // A null array adds nothing and raises no error. Each point passes through AddLine, so the
  // figure check applies to it as well.
  for (UINT32 i = 0; Points && i < Count; ++i) AddLine(Points[i]);
}

void ID2D1GeometrySink::AddBezier(const D2D1_BEZIER_SEGMENT& B) {
  if (Drawing())
    FOwner->FPath.CurveTo(B.point1.x, B.point1.y, B.point2.x, B.point2.y, B.point3.x, B.point3.y);
}

void ID2D1GeometrySink::AddBeziers(const D2D1_BEZIER_SEGMENT* Beziers, UINT32 Count) {
  for (UINT32 i = 0; Beziers && i < Count; ++i) AddBezier(Beziers[i]);
}

void ID2D1GeometrySink::AddArc(const D2D1_ARC_SEGMENT& A) {
  if (Drawing())
    FOwner->FPath.ArcTo(A.size.width, A.size.height, A.rotationAngle, A.arcSize == D2D1_ARC_SIZE_LARGE,
                        A.sweepDirection == D2D1_SWEEP_DIRECTION_CLOCKWISE, A.point.x, A.point.y);
}

void ID2D1GeometrySink::EndFigure(D2D1_FIGURE_END End) {
  if (!Drawing()) return;
  // Closing adds the edge back to the figure's start. An open end leaves that edge out of the
  // stroke, with the style's caps at both ends.
  if (End == D2D1_FIGURE_END_CLOSED) FOwner->FPath.Close();
  FInFigure = false;
}

HRESULT ID2D1GeometrySink::Close() {
  // The first Close returns the error gathered so far, including a figure left open. The sink is
  // finished even if that is a failure, and a further Close returns the wrong-state error instead
  // of the stored one.
  if (FClosed) return D2DERR_WRONG_STATE;
  FClosed = true;
  if (FInFigure) FError = D2DERR_WRONG_STATE;
  return FError;
}

// ---- Brushes --------------------------------------------------------------------------------

void ID2D1Brush::Apply(const D2D1_BRUSH_PROPERTIES* P) {
  // Null properties leave the opacity and transform that the members already have.
  if (!P) return;
  FOpacity = P->opacity;
  FTransform = P->transform;
}

ID2D1SolidColorBrush::ID2D1SolidColorBrush(const D2D1_COLOR_F& C, const D2D1_BRUSH_PROPERTIES* P) : FColor(C) {
  Apply(P);
}

// FTransform is left out because a single colour looks the same under any transform.
TRasterPaint ID2D1SolidColorBrush::Paint() const {
  TRasterPaint p = TRasterPaint::Solid(ColorOf(FColor));
  p.Opacity = FOpacity;
  return p;
}

ID2D1GradientStopCollection::ID2D1GradientStopCollection(const D2D1_GRADIENT_STOP* Stops, UINT32 Count,
                                                         D2D1_GAMMA Gamma, D2D1_EXTEND_MODE Extend)
    : FGamma(Gamma), FExtend(Extend) {
  if (Stops) FStops.assign(Stops, Stops + Count);
  // The sort is stable so that stops at the same position keep the caller's order. Red then blue,
  // both at 0.5, gives a hard edge from red to blue; swapping them would reverse the colours at
  // that edge.
  std::stable_sort(FStops.begin(), FStops.end(),
                   [](const D2D1_GRADIENT_STOP& a, const D2D1_GRADIENT_STOP& b) { return a.position < b.position; });
}

// The stored sRGB values are interpolated as they are, which is the 2.2 gamma;
// linear-light interpolation is not offered by the core.
void ID2D1GradientStopCollection::Fill(TRasterPaint& P) const {
  // Stops are appended, not replaced, so the paint passed in must not hold any yet. Both gradient
  // brushes pass a new one.
  for (const D2D1_GRADIENT_STOP& s : FStops) P.Stops.push_back({s.position, ColorOf(s.color)});
  P.Extend = FExtend == D2D1_EXTEND_MODE_WRAP ? reRepeat : FExtend == D2D1_EXTEND_MODE_MIRROR ? reReflect : rePad;
}

ID2D1LinearGradientBrush::ID2D1LinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& L,
                                                   const D2D1_BRUSH_PROPERTIES* P, ID2D1GradientStopCollection* Stops)
    : FProps(L), FStops(Stops) {
  Apply(P);
}

// The paint is built anew for each drawing call from the current fields, so nothing has to be
// invalidated when opacity or transform changes.
TRasterPaint ID2D1LinearGradientBrush::Paint() const {
  TRasterPaint p;
  p.Kind = rpLinear;
  p.Start = {FProps.startPoint.x, FProps.startPoint.y};
  p.End = {FProps.endPoint.x, FProps.endPoint.y};
  if (FStops) FStops->Fill(p);
  p.Matrix = ToRaster(FTransform);
  p.Opacity = FOpacity;
  return p;
}

ID2D1RadialGradientBrush::ID2D1RadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& R,
                                                   const D2D1_BRUSH_PROPERTIES* P, ID2D1GradientStopCollection* Stops)
    : FProps(R), FStops(Stops) {
  Apply(P);
}

TRasterPaint ID2D1RadialGradientBrush::Paint() const {
  TRasterPaint p;
  p.Kind = rpRadial;
  p.Center = {FProps.center.x, FProps.center.y};
  // The origin is stored as an offset from the centre and the core wants a point. Centre (50, 50)
  // with offset (10, 0) gives origin (60, 50); a zero offset puts both at the same place.
  p.Origin = {double(FProps.center.x) + FProps.gradientOriginOffset.x,
              double(FProps.center.y) + FProps.gradientOriginOffset.y};
  p.RadiusX = FProps.radiusX;
  p.RadiusY = FProps.radiusY;
  if (FStops) FStops->Fill(p);
  p.Matrix = ToRaster(FTransform);
  p.Opacity = FOpacity;
  return p;
}

// Sizes arrive unsigned and are capped at 2^20 per side before the cast, so a huge value cannot
// turn into a negative Integer. The surface and FOpaque are set before the body runs, because
// CopyFromMemory reads both.
ID2D1Bitmap::ID2D1Bitmap(D2D1_SIZE_U Size, const void* Data, UINT32 Pitch, const D2D1_BITMAP_PROPERTIES& P)
    : FSurface(TRasterSurface::CreateImage(Integer(std::min<UINT32>(Size.width, 1u << 20)),
                                           Integer(std::min<UINT32>(Size.height, 1u << 20)))),
      FOpaque(P.pixelFormat.alphaMode == D2D1_ALPHA_MODE_IGNORE) {
  if (Data) CopyFromMemory(nullptr, Data, Pitch);
}

IPtr<TRasterSurface> CopyOfImage(TRasterSurface* S) {
  IPtr<TRasterSurface> own = TRasterSurface::CreateImage(S->Width(), S->Height());
  // Pending drawing must reach the pixels before they are read or written directly, and MarkDirty
  // afterwards tells the surface that its memory changed. Rows are copied one at a time, so the
  // two images need not have the same distance between rows.
  S->Flush();
  own->Flush();
  for (Integer y = 0; y < S->Height(); ++y) std::memcpy(own->ScanLine(y), S->ScanLine(y), size_t(S->Width()) * 4);
  own->MarkDirty();
  return own;
}

// Takes over an existing surface without copying pixels. FShared defers the copy until the first
// write.
ID2D1Bitmap::ID2D1Bitmap(IPtr<TRasterSurface> Shared) : FSurface(std::move(Shared)), FOpaque(false), FShared(true) {}

HRESULT ID2D1Bitmap::CopyFromMemory(const TRect* DstRect, const void* Data, UINT32 Pitch) {
  if (!Data) return E_INVALIDARG;
  // Copy on write: the surface is replaced by a private copy before any pixel changes, so other
  // users of the shared one do not see the new content. Clearing FShared makes this happen only
  // once.
  if (FShared) {
    FSurface = CopyOfImage(FSurface.get());
    FShared = false;
  }
  TRect r = DstRect ? *DstRect : TRect{0, 0, FSurface->Width(), FSurface->Height()};
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, FSurface->Width());
  r.Bottom = std::min(r.Bottom, FSurface->Height());
  // This test comes before the pitch check because the width must be positive there: a negative
  // one would wrap when cast to UINT32. A rectangle wholly outside the bitmap is a success that
  // copies nothing.
  if (r.IsEmpty()) return S_OK;
  // A pixel takes 4 bytes, so a row of 10 pixels needs a pitch of at least 40. A larger pitch is
  // fine, as the extra bytes are skipped.
  if (Pitch < UINT32(r.Width()) * 4) return E_INVALIDARG;
  FSurface->Flush();
  const auto* src = static_cast<const Byte*>(Data);
  for (Integer y = r.Top; y < r.Bottom; ++y) {
    Byte* d = FSurface->ScanLine(y) + size_t(r.Left) * 4;
    std::memcpy(d, src + size_t(y - r.Top) * Pitch, size_t(r.Width()) * 4);
    // When alpha is to be ignored, the fourth byte of the source may hold anything. Setting it to
    // 255 keeps it from making pixels transparent when the core blends.
    if (FOpaque)
      for (Integer x = 0; x < r.Width(); ++x) d[x * 4 + 3] = 255;
  }
  FSurface->MarkDirty();
  return S_OK;
}

ID2D1BitmapBrush::ID2D1BitmapBrush(ID2D1Bitmap* Bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* B,
                                   const D2D1_BRUSH_PROPERTIES* P)
    : FBitmap(Bitmap) {
  if (B) FProps = *B;
  Apply(P);
}

TRasterPaint ID2D1BitmapBrush::Paint() const {
  TRasterPaint p;
  p.Kind = rpPattern;
  if (FBitmap) p.Pattern = IPtr<TRasterSurface>(FBitmap->Surface());
  // One extend mode for both axes in the core: wrap wins when either asks for it.
  const bool wrap = FProps.extendModeX == D2D1_EXTEND_MODE_WRAP || FProps.extendModeY == D2D1_EXTEND_MODE_WRAP;
  // Mirror counts only when neither axis asks for wrap. Clamp on X with mirror on Y therefore
  // mirrors on both axes, and clamping needs both axes to be free of wrap and mirror.
  const bool mirror = FProps.extendModeX == D2D1_EXTEND_MODE_MIRROR || FProps.extendModeY == D2D1_EXTEND_MODE_MIRROR;
  p.Extend = wrap ? reRepeat : mirror ? reReflect : rePad;
  p.Smooth = FProps.interpolationMode == D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
  p.Matrix = ToRaster(FTransform);
  p.Opacity = FOpacity;
  return p;
}

// ---- Render targets -----------------------------------------------------------------------

ID2D1RenderTarget::~ID2D1RenderTarget() = default;

void ID2D1RenderTarget::BeginDraw() {
  // A nested call leaves the open context and its clips alone and only records the error, which
  // the matching EndDraw returns.
  if (FDrawing) {
    FError = D2DERR_WRONG_STATE;
    return;
  }
  FDrawing = true;
  // Errors and the push count belong to one run, so both start afresh here.
  FError = S_OK;
  FPushed = 0;
  FContext.reset(OpenContext());
  // The target counts as drawing even without a context, as with a DC target that was not bound,
  // so EndDraw must still be called.
  if (!FContext) return;
  // A new context knows nothing of the settings made earlier, so the stored ones are applied
  // before the first drawing call.
  FContext->SetMatrix(ToRaster(FTransform));
  FContext->SetAntialias(FAntialias == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  FContext->SetOperator(FBlend == D2D1_PRIMITIVE_BLEND_COPY ? roSource : roOver);
}

HRESULT ID2D1RenderTarget::EndDraw(D2D1_TAG* Tag1, D2D1_TAG* Tag2) {
  if (Tag1) *Tag1 = 0;
  if (Tag2) *Tag2 = 0;
  if (!FDrawing) return D2DERR_WRONG_STATE;
  FDrawing = false;
  // The push count and the context's state are read before the context goes away. It is released
  // before Present, so that drawing has ended by the time the surface is shown.
  const bool unbalanced = FPushed != 0;
  const bool broken = FContext && FContext->Broken();
  FContext.reset();
  // A lost target outranks all other errors and nothing is presented. An unbalanced push or a
  // stored error is reported only after the picture has been presented.
  if (broken || Lost()) return D2DERR_RECREATE_TARGET;
  Present();
  if (unbalanced) return D2DERR_WRONG_STATE;
  return FError;
}

// Both sizes come from the same fields: one drawing unit is one pixel and no DPI scale is applied.
D2D1_SIZE_F ID2D1RenderTarget::GetSize() const { return {FLOAT(FWidth), FLOAT(FHeight)}; }
D2D1_SIZE_U ID2D1RenderTarget::GetPixelSize() const { return {UINT32(FWidth), UINT32(FHeight)}; }

void ID2D1RenderTarget::SetTransform(const D2D1_MATRIX_3X2_F& M) {
  // Stored even when no context is open, so that the next BeginDraw can apply it. The antialias
  // and blend setters work the same way.
  FTransform = M;
  if (Ready()) FContext->SetMatrix(ToRaster(M));
}

void ID2D1RenderTarget::SetAntialiasMode(D2D1_ANTIALIAS_MODE Mode) {
  FAntialias = Mode;
  if (Ready()) FContext->SetAntialias(Mode == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
}

void ID2D1RenderTarget::SetPrimitiveBlend(D2D1_PRIMITIVE_BLEND Blend) {
  FBlend = Blend;
  if (Ready()) FContext->SetOperator(Blend == D2D1_PRIMITIVE_BLEND_COPY ? roSource : roOver);
}

void ID2D1RenderTarget::Clear(const D2D1_COLOR_F* C) {
  if (!Ready()) return;
  const TRasterColor k = C ? ColorOf(*C) : TRasterColor{};
  if (FPushed == 0) {
    FContext->Clear(k);
    return;
  }
  // Inside pushed clips only those pixels are replaced.
  FContext->Save();
  // The rectangle is given in target pixels, so the caller's transform must not move it. The
  // source operator replaces pixels instead of blending, so a transparent colour really clears.
  // Restore brings back both settings.
  FContext->SetMatrix({});
  FContext->SetOperator(roSource);
  FContext->FillRect({0, 0, double(FWidth), double(FHeight)}, TRasterPaint::Solid(k));
  FContext->Restore();
}

void ID2D1RenderTarget::PushAxisAlignedClip(const D2D1_RECT_F& R, D2D1_ANTIALIAS_MODE Mode) {
  // Counted before the readiness check, so that push and pop stay balanced even when there is
  // nothing to draw on.
  ++FPushed;
  if (!Ready()) return;
  FContext->Save();
  TRasterPath p;
  p.AddRect(RectOf(R));
  TRasterRect b;
  const TRasterMatrix m = FContext->Matrix();
  // The clip is the upright box around the transformed rectangle. A 10 by 10 square turned by 45
  // degrees clips to a box of about 14.1 by 14.1, not to the diamond.
  p.Bounds(b, &m);
  // The given mode is meant for the clip's edge only, so the context's own antialias setting is
  // put back for the drawing that follows.
  const bool aa = FContext->Antialias();
  FContext->SetAntialias(Mode == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  FContext->ClipDeviceRect(b);
  FContext->SetAntialias(aa);
}

// Clips and layers share one count but are undone differently, one Restore for a clip and two for
// a layer. Pops must therefore match the pushes in kind and come in reverse order.
void ID2D1RenderTarget::PopAxisAlignedClip() {
  if (FPushed == 0) {
    FError = D2DERR_WRONG_STATE;
    return;
  }
  --FPushed;
  if (Ready()) FContext->Restore();
}

void ID2D1RenderTarget::PushLayer(const D2D1_LAYER_PARAMETERS& P, ID2D1Layer*) {
  ++FPushed;
  if (!Ready()) return;
  // Kept so that the layer's content can be drawn under the caller's transform, which is set again
  // once the layer is open.
  const TRasterMatrix user = FContext->Matrix();
  // Content bounds clip under the current transform; the mask has its own one first.
  FContext->Save();
  // This clip belongs to the outer of two saved states; the layer pushed below is the inner one.
  // PopLayer undoes both.
  FContext->ClipRect(RectOf(P.contentBounds));
  // An opacity brush lets the layer through by its alpha.
  TRasterPaint opacityPaint;
  if (P.opacityBrush) opacityPaint = P.opacityBrush->Paint();
  const TRasterPaint* opacityMask = P.opacityBrush ? &opacityPaint : nullptr;
  if (P.geometricMask) {
    // A copy, because the mask transform is applied to the points themselves and the geometry must
    // stay reusable.
    TRasterPath mask = P.geometricMask->Path();
    mask.Transform(ToRaster(P.maskTransform));
    const bool aa = FContext->Antialias();
    FContext->SetAntialias(P.maskAntialiasMode == D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    FContext->PushLayer(&mask, P.geometricMask->FillRule(), P.opacity, opacityMask);
    FContext->SetAntialias(aa);
  } else {
    // Without a mask path the fill rule has nothing to act on; opacity and the opacity brush still
    // apply.
    FContext->PushLayer(nullptr, rfWinding, P.opacity, opacityMask);
  }
  FContext->SetMatrix(user);
}

void ID2D1RenderTarget::PopLayer() {
  if (FPushed == 0) {
    FError = D2DERR_WRONG_STATE;
    return;
  }
  --FPushed;
  if (!Ready()) return;
  FContext->Restore();  // the layer
  FContext->Restore();  // its content bounds
}

void ID2D1RenderTarget::FillPath(const TRasterPath& P, TRasterFillRule Rule, ID2D1Brush* B) {
  // A null brush draws nothing and records no error. The check also protects the call to Paint.
  if (!Ready() || !B) return;
  FContext->Fill(P, Rule, B->Paint());
}

void ID2D1RenderTarget::Draw(const TRasterPath& P, ID2D1Brush* B, FLOAT Width, ID2D1StrokeStyle* Style) {
  if (!Ready() || !B) return;
  FContext->Stroke(P, ID2D1StrokeStyle::Stroke(Style, Width), B->Paint());
}

void ID2D1RenderTarget::FillGeometry(ID2D1Geometry* G, ID2D1Brush* B, ID2D1Brush*) {
  if (G) FillPath(G->Path(), G->FillRule(), B);
}

void ID2D1RenderTarget::DrawGeometry(ID2D1Geometry* G, ID2D1Brush* B, FLOAT StrokeWidth, ID2D1StrokeStyle* Style) {
  if (G) Draw(G->Path(), B, StrokeWidth, Style);
}

// A rectangle, rounded rectangle or ellipse is a single figure that does not cross itself, so
// either fill rule would cover the same area.
void ID2D1RenderTarget::FillRectangle(const D2D1_RECT_F& R, ID2D1Brush* B) {
  TRasterPath& p = Shape();
  p.AddRect(RectOf(R));
  FillPath(p, rfWinding, B);
}

void ID2D1RenderTarget::DrawRectangle(const D2D1_RECT_F& R, ID2D1Brush* B, FLOAT StrokeWidth,
                                      ID2D1StrokeStyle* Style) {
  TRasterPath& p = Shape();
  p.AddRect(RectOf(R));
  Draw(p, B, StrokeWidth, Style);
}

void ID2D1RenderTarget::FillRoundedRectangle(const D2D1_ROUNDED_RECT& R, ID2D1Brush* B) {
  TRasterPath& p = Shape();
  AddRoundedRect(p, R);
  FillPath(p, rfWinding, B);
}

void ID2D1RenderTarget::DrawRoundedRectangle(const D2D1_ROUNDED_RECT& R, ID2D1Brush* B, FLOAT StrokeWidth,
                                             ID2D1StrokeStyle* Style) {
  TRasterPath& p = Shape();
  AddRoundedRect(p, R);
  Draw(p, B, StrokeWidth, Style);
}

void ID2D1RenderTarget::FillEllipse(const D2D1_ELLIPSE& E, ID2D1Brush* B) {
  TRasterPath& p = Shape();
  AddEllipse(p, E);
  FillPath(p, rfWinding, B);
}

void ID2D1RenderTarget::DrawEllipse(const D2D1_ELLIPSE& E, ID2D1Brush* B, FLOAT StrokeWidth, ID2D1StrokeStyle* Style) {
  TRasterPath& p = Shape();
  AddEllipse(p, E);
  Draw(p, B, StrokeWidth, Style);
}

void ID2D1RenderTarget::DrawLine(D2D1_POINT_2F P0, D2D1_POINT_2F P1, ID2D1Brush* B, FLOAT StrokeWidth,
                                 ID2D1StrokeStyle* Style) {
  // The segment is left open, so the style's start and end caps show at its two ends, unlike the
  // closed outlines above.
  TRasterPath& p = Shape();
  p.MoveTo(P0.x, P0.y);
  p.LineTo(P1.x, P1.y);
  Draw(p, B, StrokeWidth, Style);
}

void ID2D1RenderTarget::DrawBitmap(ID2D1Bitmap* Bitmap, const D2D1_RECT_F* Dst, FLOAT Opacity,
                                   D2D1_BITMAP_INTERPOLATION_MODE Mode, const D2D1_RECT_F* Src) {
  if (!Ready() || !Bitmap) return;
  const D2D1_SIZE_F s = Bitmap->GetSize();
  // A missing source means the whole bitmap, and a missing destination means its natural size at
  // the origin. A 100 by 50 bitmap with a 200 by 100 destination is drawn at twice its size.
  const TRasterRect src = Src ? RectOf(*Src) : TRasterRect{0, 0, s.width, s.height};
  const TRasterRect dst = Dst ? RectOf(*Dst) : TRasterRect{0, 0, s.width, s.height};
  FContext->DrawSurface(Bitmap->Surface(), src, dst, Opacity, true, Mode == D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
}

HRESULT ID2D1RenderTarget::CreateSolidColorBrush(const D2D1_COLOR_F& C, const D2D1_BRUSH_PROPERTIES* P,
                                                 IPtr<ID2D1SolidColorBrush>& Brush) {
  Brush = IPtr<ID2D1SolidColorBrush>(new ID2D1SolidColorBrush(C, P));
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateGradientStopCollection(const D2D1_GRADIENT_STOP* Stops, UINT32 Count,
                                                        D2D1_GAMMA Gamma, D2D1_EXTEND_MODE Extend,
                                                        IPtr<ID2D1GradientStopCollection>& Collection) {
  // At least one stop is required, so a collection made here is not empty when a gradient brush
  // fills its paint from it.
  if (!Stops || Count == 0) return E_INVALIDARG;
  Collection = IPtr<ID2D1GradientStopCollection>(new ID2D1GradientStopCollection(Stops, Count, Gamma, Extend));
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& L,
                                                     const D2D1_BRUSH_PROPERTIES* P,
                                                     ID2D1GradientStopCollection* Stops,
                                                     IPtr<ID2D1LinearGradientBrush>& Brush) {
  if (!Stops) return E_INVALIDARG;
  Brush = IPtr<ID2D1LinearGradientBrush>(new ID2D1LinearGradientBrush(L, P, Stops));
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& R,
                                                     const D2D1_BRUSH_PROPERTIES* P,
                                                     ID2D1GradientStopCollection* Stops,
                                                     IPtr<ID2D1RadialGradientBrush>& Brush) {
  if (!Stops) return E_INVALIDARG;
  Brush = IPtr<ID2D1RadialGradientBrush>(new ID2D1RadialGradientBrush(R, P, Stops));
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateBitmap(D2D1_SIZE_U Size, const void* Data, UINT32 Pitch,
                                        const D2D1_BITMAP_PROPERTIES& P, IPtr<ID2D1Bitmap>& Bitmap) {
  // Creating the surface can throw, and callers expect a result code. On failure the assignment is
  // not reached, so Bitmap keeps its former value.
  try {
    Bitmap = IPtr<ID2D1Bitmap>(new ID2D1Bitmap(Size, Data, Pitch, P));
  } catch (const ERasterError&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateBitmapBrush(ID2D1Bitmap* Bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* B,
                                             const D2D1_BRUSH_PROPERTIES* P, IPtr<ID2D1BitmapBrush>& Brush) {
  Brush = IPtr<ID2D1BitmapBrush>(new ID2D1BitmapBrush(Bitmap, B, P));
  return S_OK;
}

HRESULT ID2D1RenderTarget::CreateLayer(const D2D1_SIZE_F*, IPtr<ID2D1Layer>& Layer) {
  // PushLayer takes nothing from the layer object, so the requested size is not needed.
  Layer = IPtr<ID2D1Layer>(new ID2D1Layer);
  return S_OK;
}

HRESULT ID2D1DCRenderTarget::BindDC(HDC DC, const RECT* SubRect) {
  if (!DC || !SubRect) return E_INVALIDARG;
  FDC = DC;
  FRect = *SubRect;
  // The rectangle (10, 20, 110, 70) gives a target of 100 by 50. A reversed one gives size 0
  // instead of a negative size. The binding is used when BeginDraw next opens a context.
  FWidth = std::max(0, SubRect->Width());
  FHeight = std::max(0, SubRect->Height());
  return S_OK;
}

TRasterContext* ID2D1DCRenderTarget::OpenContext() {
  if (!FDC || Lost()) return nullptr;
  TRasterContext* c = TRasterContext::OnCairo(CairoFromDC(FDC));
  // Moves the origin to the corner of the bound rectangle while keeping the DC's own matrix. The
  // clip that follows counts from (0, 0), so it must come after this step; it keeps drawing inside
  // the rectangle.
  c->SetBase(TRasterMatrix::Multiply(TRasterMatrix::Translation(FRect.Left, FRect.Top), c->DeviceMatrix()));
  c->ClipDeviceRect({0, 0, double(FWidth), double(FHeight)});
  return c;
}

bool ID2D1DCRenderTarget::Lost() const {
  // A target that was never bound is not lost. Otherwise a temporary context on the DC shows
  // whether it can still be drawn on.
  if (!FDC) return false;
  std::unique_ptr<TRasterContext> probe(TRasterContext::OnCairo(CairoFromDC(FDC)));
  return probe->Broken();
}

ID2D1HwndRenderTarget::ID2D1HwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& P,
                                             const D2D1_HWND_RENDER_TARGET_PROPERTIES& H)
    : FProps(P), FWindowProps(H) {
  Pointer widget = WindowWidget(H.hwnd);
  // Remembers whether there was a widget at the start. Lost reports true only when one existed and
  // is now gone, so a target made without a widget is not taken for a lost one.
  FHadWidget = widget != nullptr;
  FWidth = Integer(std::min<UINT32>(H.pixelSize.width, 1u << 20));
  FHeight = Integer(std::min<UINT32>(H.pixelSize.height, 1u << 20));
  FSurface = IPtr<TRasterWindow>(new TRasterWindow(widget, H.hwnd, FWidth, FHeight));
}

HRESULT ID2D1HwndRenderTarget::Resize(const D2D1_SIZE_U* Size) {
  if (!Size) return E_INVALIDARG;
  // The open context draws on this surface, so its size must not change before EndDraw.
  if (FDrawing) return D2DERR_WRONG_STATE;
  try {
    FSurface->Resize(Integer(std::min<UINT32>(Size->width, 1u << 20)), Integer(std::min<UINT32>(Size->height, 1u << 20)));
  } catch (const ERasterError&) {
    return E_OUTOFMEMORY;
  }
  // Read back from the surface after it has been resized. If Resize throws, the old width and
  // height stay in place.
  FWidth = FSurface->Width();
  FHeight = FSurface->Height();
  return S_OK;
}

// The caller owns the returned context: BeginDraw puts it into FContext, which deletes it in
// EndDraw.
TRasterContext* ID2D1HwndRenderTarget::OpenContext() { return new TRasterContext(FSurface.get()); }

bool ID2D1HwndRenderTarget::Lost() const { return FHadWidget && !FSurface->Widget(); }

void ID2D1HwndRenderTarget::Present() { FSurface->Present(); }

// ---- Factories -----------------------------------------------------------------------------

HRESULT ID2D1Factory::CreatePathGeometry(IPtr<ID2D1PathGeometry>& Geometry) {
  Geometry = IPtr<ID2D1PathGeometry>(new ID2D1PathGeometry);
  return S_OK;
}

HRESULT ID2D1Factory::CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT& R,
                                                     IPtr<ID2D1RoundedRectangleGeometry>& Geometry) {
  Geometry = IPtr<ID2D1RoundedRectangleGeometry>(new ID2D1RoundedRectangleGeometry(R));
  return S_OK;
}

HRESULT ID2D1Factory::CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& P, const FLOAT* Dashes, UINT32 Count,
                                        IPtr<ID2D1StrokeStyle>& Style) {
  // A dash array and the custom style must come together. Custom without dashes is refused, and so
  // is a built-in style with an array of 2 dashes; a built-in style with a null array passes.
  if (P.dashStyle == D2D1_DASH_STYLE_CUSTOM ? (!Dashes || Count == 0) : (Dashes != nullptr && Count != 0))
    return E_INVALIDARG;
  Style = IPtr<ID2D1StrokeStyle>(new ID2D1StrokeStyle(P, Dashes, Count));
  return S_OK;
}

HRESULT ID2D1Factory::CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& P,
                                           IPtr<ID2D1DCRenderTarget>& Target) {
  Target = IPtr<ID2D1DCRenderTarget>(new ID2D1DCRenderTarget(P));
  return S_OK;
}

HRESULT ID2D1Factory::CreateHwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& P,
                                             const D2D1_HWND_RENDER_TARGET_PROPERTIES& H,
                                             IPtr<ID2D1HwndRenderTarget>& Target) {
  // The target's constructor creates the window surface, whose failure arrives as an exception and
  // is turned into a result code here.
  try {
    Target = IPtr<ID2D1HwndRenderTarget>(new ID2D1HwndRenderTarget(P, H));
  } catch (const ERasterError&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The factory type has no effect, and each call gives a new factory.
HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE, IPtr<ID2D1Factory1>& Factory) {
  Factory = IPtr<ID2D1Factory1>(new ID2D1Factory1);
  return S_OK;
}
