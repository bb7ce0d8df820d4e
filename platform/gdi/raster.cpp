// Surfaces, contexts, paint and strokes of the raster core.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/raster.h"
#include "gdi/rastercairo.h"
#include "gdi/rastertext.h"
#include "rtl/floattext.h"

VM_IMPLEMENT_CLASS(ERasterError)
VM_IMPLEMENT_CLASS(TRasterSurface)
VM_IMPLEMENT_CLASS(TRasterWindow)

namespace {

constexpr double kPi = 3.14159265358979323846;
// Device coordinates stay well inside the rasteriser's 24.8 fixed-point range.
constexpr double kMaxCoord = 4194304;
constexpr Integer kMaxSide = 32767;
constexpr Int64 kMaxPixels = Int64(1) << 28;
// Dashes finer than this (device pixels per period) or more than this many per
// stroke cannot be seen apart: the stroke is drawn solid.
constexpr double kMinDashPeriod = 0.1;
constexpr double kMaxDashes = 1 << 20;
// The pixel library keeps pattern matrices in 16.16 fixed point.
constexpr double kMaxPatternMatrix = 30000;
constexpr double kMaxPatternOffset = 1e9;
// Pattern space per device pixel: 10^-18 is a pattern unit of 10^9 pixels a side.
constexpr double kMinPatternDeterminant = 1e-18;
// A pen wider than this many device pixels covers any surface: wider ones are
// narrowed to it, since the rasteriser's work grows with the pen's size.
constexpr double kMaxPen = 65536;

double Clamp(double v) { return std::isfinite(v) ? std::clamp(v, -kMaxCoord, kMaxCoord) : 0; }

cairo_t* Cr(Pointer p) { return static_cast<cairo_t*>(p); }
cairo_surface_t* Surf(Pointer p) { return static_cast<cairo_surface_t*>(p); }

cairo_line_cap_t CapOf(TRasterCap C) {
  return C == rcRound ? CAIRO_LINE_CAP_ROUND : C == rcSquare ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
}

cairo_extend_t ExtendOf(TRasterExtend E) {
  switch (E) {
    case reNone: return CAIRO_EXTEND_NONE;
    case rePad: return CAIRO_EXTEND_PAD;
    case reRepeat: return CAIRO_EXTEND_REPEAT;
    default: return CAIRO_EXTEND_REFLECT;
  }
}

void CheckSize(Integer Width, Integer Height) {
  if (Width < 0 || Height < 0 || Width > kMaxSide || Height > kMaxSide || Int64(Width) * Height > kMaxPixels)
    throw ERasterError(u"Surface of %d x %d pixels is not supported", {Width, Height});
}

cairo_status_t WriteChunk(void* Closure, const unsigned char* Data, unsigned int Length) {
  auto* w = static_cast<std::function<void(const Byte*, size_t)>*>(Closure);
  try {
    (*w)(Data, Length);
  } catch (...) {
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// ---- Matrices and colours ---------------------------------------------------------

TRasterMatrix TRasterMatrix::Rotation(double Angle, double CX, double CY) {
  const double a = Angle * kPi / 180, c = std::cos(a), s = std::sin(a);
  return {c, s, -s, c, CX - CX * c + CY * s, CY - CX * s - CY * c};
}

TRasterMatrix TRasterMatrix::Multiply(const TRasterMatrix& A, const TRasterMatrix& B) {
  return {A.m11 * B.m11 + A.m12 * B.m21,        A.m11 * B.m12 + A.m12 * B.m22,
          A.m21 * B.m11 + A.m22 * B.m21,        A.m21 * B.m12 + A.m22 * B.m22,
          A.dx * B.m11 + A.dy * B.m21 + B.dx, A.dx * B.m12 + A.dy * B.m22 + B.dy};
}

bool TRasterMatrix::Finite() const {
  return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) &&
         std::isfinite(dx) && std::isfinite(dy);
}

bool TRasterMatrix::Invert(TRasterMatrix& Result) const {
  const double d = Determinant();
  if (!Finite() || !std::isfinite(d) || std::fabs(d) < 1e-12) return false;
  Result = {m22 / d, -m12 / d, -m21 / d, m11 / d, (m21 * dy - m22 * dx) / d, (m12 * dx - m11 * dy) / d};
  return Result.Finite();
}

TRasterColor TRasterColor::FromARGB(Cardinal C) {
  return {((C >> 16) & 255) / 255.0, ((C >> 8) & 255) / 255.0, (C & 255) / 255.0, (C >> 24) / 255.0};
}

cairo_matrix_t ToCairo(const TRasterMatrix& M) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, M.m11, M.m12, M.m21, M.m22, M.dx, M.dy);
  return m;
}

TRasterMatrix FromCairo(const cairo_matrix_t& M) { return {M.xx, M.yx, M.xy, M.yy, M.x0, M.y0}; }

void ApplyStrokeShape(cairo_t* Cr, const TRasterStroke& S, double Width, TRasterCap Cap) {
  cairo_set_line_width(Cr, std::min(Width, kMaxPen));
  cairo_set_line_cap(Cr, CapOf(Cap));
  cairo_set_line_join(Cr, S.Join == rjRound   ? CAIRO_LINE_JOIN_ROUND
                          : S.Join == rjBevel ? CAIRO_LINE_JOIN_BEVEL
                                              : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(Cr, std::isfinite(S.MiterLimit) ? std::clamp(S.MiterLimit, 1.0, 1e4) : 1.0);
}

// ---- Surfaces ---------------------------------------------------------------------

TRasterSurface::~TRasterSurface() {
  if (FSurface) {
    // A PDF is written out at the end; a borrowed surface is only let go.
    if (FKind == rsPdf) cairo_surface_finish(Surf(FSurface));
    cairo_surface_destroy(Surf(FSurface));
  }
}

void TRasterSurface::Adopt(Pointer Surface, TRasterSurfaceKind Kind, Integer Width, Integer Height) {
  if (cairo_surface_status(Surf(Surface)) != CAIRO_STATUS_SUCCESS) {
    const String msg = UTF8ToString(cairo_status_to_string(cairo_surface_status(Surf(Surface))));
    cairo_surface_destroy(Surf(Surface));
    throw ERasterError(u"Cannot create the drawing surface: %s", {msg});
  }
  FSurface = Surface;
  FKind = Kind;
  FWidth = Width;
  FHeight = Height;
}

IPtr<TRasterSurface> TRasterSurface::CreateImage(Integer Width, Integer Height) {
  CheckSize(Width, Height);
  IPtr<TRasterSurface> s(new TRasterSurface);
  s->Adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height), rsImage, Width, Height);
  return s;
}

IPtr<TRasterSurface> TRasterSurface::FromStraightRows(const Byte* Rows, size_t Stride, Integer W, Integer H) {
  IPtr<TRasterSurface> s = CreateImage(W, H);
  s->Flush();
  for (Integer y = 0; y < H; ++y) {
    const Byte* p = Rows + size_t(y) * Stride;
    Byte* d = s->ScanLine(y);
    for (Integer x = 0; x < W; ++x, p += 4, d += 4) {
      const Byte a = p[3];
      d[0] = RasterPremultiply(p[0], a), d[1] = RasterPremultiply(p[1], a), d[2] = RasterPremultiply(p[2], a);
      d[3] = a;
    }
  }
  s->MarkDirty();
  return s;
}

IPtr<TRasterSurface> TRasterSurface::CreatePdf(const String& FileName, double WidthPt, double HeightPt) {
  if (!(WidthPt > 0 && HeightPt > 0 && WidthPt <= 14400 && HeightPt <= 14400))
    throw ERasterError(u"PDF page of %s x %s points is not supported", {FloatToStr(WidthPt), FloatToStr(HeightPt)});
  IPtr<TRasterSurface> s(new TRasterSurface);
  s->Adopt(cairo_pdf_surface_create(ToUTF8(FileName).c_str(), WidthPt, HeightPt), rsPdf, Integer(std::ceil(WidthPt)),
           Integer(std::ceil(HeightPt)));
  return s;
}

IPtr<TRasterSurface> TRasterSurface::CreatePdf(std::function<void(const Byte*, size_t)> Write, double WidthPt,
                                               double HeightPt) {
  if (!(WidthPt > 0 && HeightPt > 0 && WidthPt <= 14400 && HeightPt <= 14400))
    throw ERasterError(u"PDF page of %s x %s points is not supported", {FloatToStr(WidthPt), FloatToStr(HeightPt)});
  IPtr<TRasterSurface> s(new TRasterSurface);
  s->FWrite = std::move(Write);
  s->Adopt(cairo_pdf_surface_create_for_stream(WriteChunk, &s->FWrite, WidthPt, HeightPt), rsPdf,
           Integer(std::ceil(WidthPt)), Integer(std::ceil(HeightPt)));
  return s;
}

IPtr<TRasterSurface> TRasterSurface::CreateRecording(Integer Width, Integer Height) {
  const cairo_rectangle_t extents{0, 0, double(std::max(1, Width)), double(std::max(1, Height))};
  IPtr<TRasterSurface> s(new TRasterSurface);
  s->Adopt(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents), rsRecording,
           Integer(extents.width), Integer(extents.height));
  return s;
}

IPtr<TRasterSurface> TRasterSurface::Wrap(Pointer CairoSurface) {
  IPtr<TRasterSurface> s(new TRasterSurface);
  cairo_surface_t* c = Surf(CairoSurface);
  const bool image = cairo_surface_get_type(c) == CAIRO_SURFACE_TYPE_IMAGE;
  s->Adopt(c, image ? rsImage : rsWindow, image ? cairo_image_surface_get_width(c) : 0,
           image ? cairo_image_surface_get_height(c) : 0);
  return s;
}

// Only image surfaces have rows to hand out (a window's own surface may not).
Byte* TRasterSurface::Data() const {
  if (cairo_surface_get_type(Surf(FSurface)) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  return cairo_image_surface_get_data(Surf(FSurface));
}

Integer TRasterSurface::Stride() const {
  if (cairo_surface_get_type(Surf(FSurface)) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
  return cairo_image_surface_get_stride(Surf(FSurface));
}

Byte* TRasterSurface::ScanLine(Integer Y) const {
  Byte* d = Data();
  if (!d || Y < 0 || Y >= FHeight) return nullptr;
  return d + size_t(Y) * Stride();
}

void TRasterSurface::Flush() const { cairo_surface_flush(Surf(FSurface)); }
void TRasterSurface::MarkDirty() const { cairo_surface_mark_dirty(Surf(FSurface)); }

Cardinal TRasterSurface::Pixel(Integer X, Integer Y) const {
  if (!Data() || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  Flush();
  Cardinal v;
  std::memcpy(&v, ScanLine(Y) + size_t(X) * 4, 4);
  return v;
}

void TRasterSurface::NextPage() {
  if (FKind == rsPdf) cairo_surface_show_page(Surf(FSurface));
}

void TRasterSurface::SetPageSize(double WidthPt, double HeightPt) {
  if (FKind != rsPdf) return;
  const auto side = [](double V) { return std::isfinite(V) ? std::clamp(V, 1.0, 14400.0) : 1.0; };
  cairo_pdf_surface_set_size(Surf(FSurface), side(WidthPt), side(HeightPt));
  FWidth = Integer(std::ceil(side(WidthPt)));
  FHeight = Integer(std::ceil(side(HeightPt)));
}

void TRasterSurface::Finish() {
  cairo_surface_finish(Surf(FSurface));
  if (FKind == rsPdf && cairo_surface_status(Surf(FSurface)) != CAIRO_STATUS_SUCCESS)
    throw ERasterError(u"Cannot write the PDF: %s",
                       {UTF8ToString(cairo_status_to_string(cairo_surface_status(Surf(FSurface))))});
}

void TRasterSurface::SaveToPNG(const String& FileName) const {
  if (!Data() || cairo_surface_write_to_png(Surf(FSurface), ToUTF8(FileName).c_str()) != CAIRO_STATUS_SUCCESS)
    throw ERasterError(u"Cannot write %s", {FileName});
}

// ---- Window surfaces ------------------------------------------------------------------

TRasterWindow::TRasterWindow(Pointer Widget, NativeUInt Tag, Integer Width, Integer Height)
    : FWidget(Widget), FTag(Tag) {
  CheckSize(Width, Height);
  Adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height), rsWindow, Width, Height);
  if (FWidget) {
    // Connected after the widget's own handlers: the image goes over what they drew.
    FHandler = g_signal_connect(G_OBJECT(FWidget), "draw", G_CALLBACK(+[](GtkWidget* W, cairo_t* C, gpointer S) {
                                  return gboolean(OnDraw(W, C, S));
                                }),
                                this);
    FDestroyHandler = g_signal_connect(G_OBJECT(FWidget), "destroy",
                                       G_CALLBACK(+[](GtkWidget* W, gpointer S) { OnDestroy(W, S); }), this);
  }
}

TRasterWindow::~TRasterWindow() {
  if (FWidget) {
    g_signal_handler_disconnect(G_OBJECT(FWidget), FHandler);
    g_signal_handler_disconnect(G_OBJECT(FWidget), FDestroyHandler);
  }
}

int TRasterWindow::OnDraw(Pointer Widget, Pointer Cairo, Pointer Self) {
  auto* w = static_cast<TRasterWindow*>(Self);
  if (GTK_IS_LAYOUT(Widget) && !gtk_cairo_should_draw_window(Cr(Cairo), gtk_layout_get_bin_window(GTK_LAYOUT(Widget))))
    return FALSE;
  w->FCopied = true;
  cairo_save(Cr(Cairo));
  cairo_set_source_surface(Cr(Cairo), Surf(w->FSurface), 0, 0);
  cairo_paint(Cr(Cairo));
  cairo_restore(Cr(Cairo));
  return FALSE;
}

void TRasterWindow::OnDestroy(Pointer, Pointer Self) {
  auto* w = static_cast<TRasterWindow*>(Self);
  w->FWidget = nullptr;
}

void TRasterWindow::Resize(Integer Width, Integer Height) {
  if (Width == FWidth && Height == FHeight) return;
  CheckSize(Width, Height);
  cairo_surface_t* n = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
  if (cairo_surface_status(n) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(n);
    throw ERasterError(u"Surface of %d x %d pixels is not supported", {Width, Height});
  }
  cairo_t* c = cairo_create(n);
  cairo_set_source_surface(c, Surf(FSurface), 0, 0);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c);
  cairo_destroy(c);
  cairo_surface_destroy(Surf(FSurface));
  FSurface = n;
  FWidth = Width;
  FHeight = Height;
}

namespace {
Pointer GWidgetInDraw = nullptr;
}  // namespace

void SetWidgetInDraw(Pointer Widget) { GWidgetInDraw = Widget; }
Pointer WidgetInDraw() { return GWidgetInDraw; }

void TRasterWindow::Present() {
  // Asking for a draw from inside the widget's draw would paint it again and
  // again, each paint presenting anew; the copy handler runs later in this draw
  // once it has run before (one connected during the draw waits for the next).
  if (FWidget && (FWidget != GWidgetInDraw || !FCopied)) gtk_widget_queue_draw(GTK_WIDGET(FWidget));
}

// ---- Contexts -----------------------------------------------------------------------

TRasterContext::TRasterContext(TRasterSurface* Surface, TRasterPoint Origin) : FSurfaceRef(Surface) {
  FCr = cairo_create(Surf(Surface->CairoSurface()));
  FBase = TRasterMatrix::Translation(Clamp(Origin.X), Clamp(Origin.Y));
}

TRasterContext* TRasterContext::OnCairo(Pointer Cairo) {
  auto* c = new TRasterContext;
  c->FCr = cairo_reference(Cr(Cairo));
  c->FOwnsCr = false;
  cairo_matrix_t m;
  cairo_get_matrix(Cr(Cairo), &m);
  c->FBase = FromCairo(m);
  cairo_save(Cr(Cairo));
  return c;
}

TRasterContext::~TRasterContext() {
  while (!FStack.empty()) Restore();
  if (!FOwnsCr) cairo_restore(Cr(FCr));
  cairo_destroy(Cr(FCr));
}

bool TRasterContext::Broken() const {
  return cairo_status(Cr(FCr)) != CAIRO_STATUS_SUCCESS ||
         cairo_surface_status(cairo_get_target(Cr(FCr))) != CAIRO_STATUS_SUCCESS;
}

void TRasterContext::Save() {
  FStack.push_back({seSave, FMatrix, FAntialias, FOperator, 1});
  cairo_save(Cr(FCr));
}

void TRasterContext::Restore() {
  if (FStack.empty()) return;
  const TSaved s = FStack.back();
  FStack.pop_back();
  if (s.Kind == seLayer) {
    cairo_t* c = Cr(FCr);
    if (s.OpacityMask) {
      // Opacity and mask together: the masked layer is faded as a whole.
      if (s.Opacity < 1) {
        cairo_pattern_t* layer = cairo_pop_group(c);
        cairo_push_group(c);
        cairo_set_source(c, layer);
        cairo_pattern_destroy(layer);
      } else {
        cairo_pop_group_to_source(c);
      }
      cairo_identity_matrix(c);
      cairo_set_operator(c, CAIRO_OPERATOR_OVER);
      cairo_mask(c, static_cast<cairo_pattern_t*>(s.OpacityMask));
      cairo_pattern_destroy(static_cast<cairo_pattern_t*>(s.OpacityMask));
      if (s.Opacity < 1) {
        cairo_pop_group_to_source(c);
        cairo_paint_with_alpha(c, s.Opacity);
      }
    } else {
      cairo_pop_group_to_source(c);
      cairo_identity_matrix(c);
      cairo_set_operator(c, CAIRO_OPERATOR_OVER);
      cairo_paint_with_alpha(c, s.Opacity);
    }
  }
  cairo_restore(Cr(FCr));
  FMatrix = s.Matrix;
  FAntialias = s.Antialias;
  FOperator = s.Operator;
}

void TRasterContext::BuildPath(const TRasterPath& P, const TRasterMatrix& M) const {
  cairo_t* c = Cr(FCr);
  cairo_identity_matrix(c);
  cairo_new_path(c);
  const auto& pts = P.FPts;
  size_t i = 0;
  auto pt = [&](size_t k) {
    const TRasterPoint q = M.Apply(pts[k].X, pts[k].Y);
    return TRasterPoint{Clamp(q.X), Clamp(q.Y)};
  };
  for (TRasterPath::TOp op : P.FOps) {
    switch (op) {
      case TRasterPath::opMove: {
        const TRasterPoint a = pt(i++);
        cairo_move_to(c, a.X, a.Y);
        break;
      }
      case TRasterPath::opLine: {
        const TRasterPoint a = pt(i++);
        cairo_line_to(c, a.X, a.Y);
        break;
      }
      case TRasterPath::opCurve: {
        const TRasterPoint a = pt(i), b = pt(i + 1), e = pt(i + 2);
        i += 3;
        cairo_curve_to(c, a.X, a.Y, b.X, b.Y, e.X, e.Y);
        break;
      }
      case TRasterPath::opClose:
        cairo_close_path(c);
        break;
    }
  }
}

void TRasterContext::ClipDeviceRect(const TRasterRect& R) {
  TRasterPath p;
  p.AddRect(R);
  BuildPath(p, FBase);
  cairo_set_fill_rule(Cr(FCr), CAIRO_FILL_RULE_WINDING);
  cairo_clip(Cr(FCr));
}

void TRasterContext::ClipRect(const TRasterRect& R) {
  TRasterPath p;
  p.AddRect(R);
  ClipPath(p, rfWinding);
}

void TRasterContext::ClipPath(const TRasterPath& P, TRasterFillRule Rule) {
  BuildPath(P, DeviceMatrix());
  cairo_set_fill_rule(Cr(FCr), Rule == rfWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(Cr(FCr));
}

void TRasterContext::PushLayer(const TRasterPath* Mask, TRasterFillRule Rule, double Opacity,
                               const TRasterPaint* OpacityMask) {
  Pointer maskPattern = nullptr;
  // A paint that paints nothing lets nothing through: a clear mask.
  if (OpacityMask) {
    cairo_save(Cr(FCr));
    maskPattern = SetSource(*OpacityMask) ? cairo_pattern_reference(cairo_get_source(Cr(FCr)))
                                          : cairo_pattern_create_rgba(0, 0, 0, 0);
    cairo_restore(Cr(FCr));
  }
  FStack.push_back({seLayer, FMatrix, FAntialias, FOperator, std::isfinite(Opacity) ? std::clamp(Opacity, 0.0, 1.0) : 1,
                    maskPattern});
  cairo_save(Cr(FCr));
  // The mask clips inside the group only: applied when drawing into it and again
  // when the group is painted back, its edge coverage would count twice.
  cairo_push_group(Cr(FCr));
  if (Mask) ClipPath(*Mask, Rule);
}

void TRasterContext::SetAntialias(bool Value) {
  FAntialias = Value;
  cairo_set_antialias(Cr(FCr), Value ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void TRasterContext::SetOperator(TRasterOperator Op) {
  FOperator = Op;
  cairo_set_operator(Cr(FCr), Op == roSource ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

void TRasterContext::Clear(const TRasterColor& C) {
  cairo_t* c = Cr(FCr);
  cairo_save(c);
  // A lent context keeps its owner's clip: beyond it lies somebody else's drawing.
  if (FOwnsCr) cairo_reset_clip(c);
  cairo_identity_matrix(c);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(c, C.R, C.G, C.B, C.A);
  cairo_paint(c);
  cairo_restore(c);
}

// Sets the paint as the source in device space; false when it paints nothing.
namespace {

// A pattern in error, or one whose matrix the pixel library cannot hold in its
// fixed-point numbers (whole-pixel offsets are taken apart), would put the
// context itself in error for good (and a device context's is shared by every
// later drawing on it).
bool PatternFits(cairo_pattern_t* Pattern, const TRasterMatrix& Inverse) {
  const auto fits = [](double V) { return std::fabs(V) < kMaxPatternMatrix; };
  // A pattern stretched past any size (a radial gradient of 10^11 pixels) runs
  // the pixel library out of memory, which breaks the context as well.
  const double det = Inverse.m11 * Inverse.m22 - Inverse.m12 * Inverse.m21;
  return cairo_pattern_status(Pattern) == CAIRO_STATUS_SUCCESS && std::fabs(det) > kMinPatternDeterminant &&
         fits(Inverse.m11) && fits(Inverse.m12) &&
         fits(Inverse.m21) && fits(Inverse.m22) && std::fabs(Inverse.dx) < kMaxPatternOffset &&
         std::fabs(Inverse.dy) < kMaxPatternOffset;
}

}  // namespace

bool TRasterContext::SetSource(const TRasterPaint& Paint) const {
  cairo_t* c = Cr(FCr);
  const double op = std::isfinite(Paint.Opacity) ? std::clamp(Paint.Opacity, 0.0, 1.0) : 1;
  if (Paint.Kind == rpSolid) {
    const TRasterColor& k = Paint.Color;
    cairo_set_source_rgba(c, k.R, k.G, k.B, k.A * op);
    return true;
  }
  const TRasterMatrix toDevice = TRasterMatrix::Multiply(Paint.Matrix, DeviceMatrix());
  cairo_pattern_t* pat = nullptr;
  TRasterMatrix inv;
  if (Paint.Kind == rpLinear) {
    if (!toDevice.Invert(inv)) return false;
    pat = cairo_pattern_create_linear(Paint.Start.X, Paint.Start.Y, Paint.End.X, Paint.End.Y);
  } else if (Paint.Kind == rpRadial) {
    // A unit circle mapped onto the ellipse; the focus in the same unit space.
    const TRasterMatrix unit = TRasterMatrix::Multiply(
        TRasterMatrix::Scaling(Paint.RadiusX, Paint.RadiusY, Paint.Center.X, Paint.Center.Y), toDevice);
    if (!unit.Invert(inv)) return false;
    const double fx = (Paint.Origin.X - Paint.Center.X) / Paint.RadiusX;
    const double fy = (Paint.Origin.Y - Paint.Center.Y) / Paint.RadiusY;
    if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
    pat = cairo_pattern_create_radial(fx, fy, 0, 0, 0, 1);
  } else {
    if (!Paint.Pattern || Paint.Pattern->Kind() == rsPdf || !toDevice.Invert(inv)) return false;
    pat = cairo_pattern_create_for_surface(Surf(Paint.Pattern->CairoSurface()));
    cairo_pattern_set_filter(pat, Paint.Smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  }
  if (Paint.Kind != rpPattern) {
    Integer n = 0;
    for (const TRasterStop& s : Paint.Stops) {
      if (!std::isfinite(s.Position)) continue;
      const TRasterColor& k = s.Color;
      cairo_pattern_add_color_stop_rgba(pat, std::clamp(s.Position, 0.0, 1.0), k.R, k.G, k.B, k.A * op);
      ++n;
    }
    if (n == 0) {
      cairo_pattern_destroy(pat);
      return false;
    }
  }
  cairo_pattern_set_extend(pat, ExtendOf(Paint.Extend));
  const cairo_matrix_t m = ToCairo(inv);
  cairo_pattern_set_matrix(pat, &m);
  if (!PatternFits(pat, inv)) {
    cairo_pattern_destroy(pat);
    return false;
  }
  // The pattern's matrix starts from device space; a source takes the user space
  // in effect when it is set, which on a context lent with a transform (a device
  // context's world transform) would apply that transform twice.
  cairo_identity_matrix(c);
  cairo_set_source(c, pat);
  cairo_pattern_destroy(pat);
  return true;
}

// Whether every segment of the path, under M, runs along an axis.
bool Rectilinear(const std::vector<TRasterPath::TOp>& Ops, const std::vector<TRasterPoint>& Pts,
                 const TRasterMatrix& M) {
  size_t i = 0;
  TRasterPoint last{}, start{};
  for (TRasterPath::TOp op : Ops) {
    if (op == TRasterPath::opCurve) return false;
    if (op == TRasterPath::opClose) {
      if (last.X != start.X && last.Y != start.Y) return false;
      last = start;
      continue;
    }
    const TRasterPoint q = M.Apply(Pts[i].X, Pts[i].Y);
    ++i;
    if (op == TRasterPath::opMove)
      start = q;
    else if (q.X != last.X && q.Y != last.Y)
      return false;
    last = q;
  }
  return true;
}

// The dashes of a path of axis-parallel lines, as boxes in the path's space: a
// dash is a box 2 HW thick along each piece of line it covers, its ends squared
// off by HW with square caps and its inner corners squared. The pattern starts
// again at every figure; in a closed figure a dash running over the start joins
// the last one.
void DashBoxes(const TRasterPath& P, const std::vector<double>& Dashes, double Offset, double HW, bool Square,
               std::vector<TRasterRect>& Out) {
  struct TPiece {
    TRasterPoint A, B, Dir;
  };
  using TDash = std::vector<TPiece>;
  double period = 0;
  for (double v : Dashes) period += v;
  if (!(period > 0)) return;
  auto emit = [&](const TDash& D) {
    for (size_t k = 0; k < D.size(); ++k) {
      const TPiece& p = D[k];
      double x0 = std::min(p.A.X, p.B.X), x1 = std::max(p.A.X, p.B.X);
      double y0 = std::min(p.A.Y, p.B.Y), y1 = std::max(p.A.Y, p.B.Y);
      // How far each end reaches past its point: a cap, a corner, or nothing.
      const bool turnsIn = k > 0 && (D[k - 1].Dir.X != p.Dir.X || D[k - 1].Dir.Y != p.Dir.Y);
      const bool turnsOut = k + 1 < D.size() && (D[k + 1].Dir.X != p.Dir.X || D[k + 1].Dir.Y != p.Dir.Y);
      const double back = k == 0 ? (Square ? HW : 0) : turnsIn ? HW : 0;
      const double ahead = k + 1 == D.size() ? (Square ? HW : 0) : turnsOut ? HW : 0;
      if (p.Dir.X != 0) {
        (p.Dir.X > 0 ? x0 : x1) -= p.Dir.X * back;
        (p.Dir.X > 0 ? x1 : x0) += p.Dir.X * ahead;
        y0 -= HW, y1 += HW;
      } else {
        (p.Dir.Y > 0 ? y0 : y1) -= p.Dir.Y * back;
        (p.Dir.Y > 0 ? y1 : y0) += p.Dir.Y * ahead;
        x0 -= HW, x1 += HW;
      }
      if (x1 > x0 && y1 > y0) Out.push_back({x0, y0, x1, y1});
    }
  };
  auto figure = [&](const std::vector<TRasterPoint>& Pts, bool Closed) {
    size_t i = 0;
    double left = std::fmod(std::isfinite(Offset) ? Offset : 0, period);
    if (left < 0) left += period;
    while (left >= Dashes[i]) left -= Dashes[i], i = (i + 1) % Dashes.size();
    double remain = Dashes[i] - left;
    bool on = i % 2 == 0, onAtStart = on;
    std::vector<TDash> dashes;
    TDash cur;
    for (size_t k = 0; k + 1 < Pts.size(); ++k) {
      const TRasterPoint a = Pts[k], b = Pts[k + 1];
      const double len = std::fabs(b.X - a.X) + std::fabs(b.Y - a.Y);
      if (!(len > 0) || !std::isfinite(len)) continue;
      const TRasterPoint dir{(b.X - a.X) / len, (b.Y - a.Y) / len};
      double t = 0;
      while (true) {
        const double step = std::min(remain, len - t);
        if (on) {
          const TRasterPoint s{a.X + dir.X * t, a.Y + dir.Y * t}, e{a.X + dir.X * (t + step), a.Y + dir.Y * (t + step)};
          cur.push_back({s, e, dir});
        }
        t += step;
        remain -= step;
        if (remain > 0) break;
        if (on) dashes.push_back(std::move(cur)), cur.clear();
        on = !on;
        i = (i + 1) % Dashes.size();
        remain = Dashes[i];
        if (t >= len && !(remain == 0 && on)) break;
      }
    }
    if (on && !cur.empty()) {
      if (Closed && onAtStart && !dashes.empty()) {
        cur.insert(cur.end(), dashes.front().begin(), dashes.front().end());
        dashes.front() = std::move(cur);
      } else {
        dashes.push_back(std::move(cur));
      }
    }
    for (const TDash& dsh : dashes) emit(dsh);
  };
  std::vector<TRasterPoint> pts;
  size_t j = 0;
  for (TRasterPath::TOp op : P.Ops()) {
    if (op == TRasterPath::opMove) {
      if (pts.size() > 1) figure(pts, false);
      pts.assign(1, P.Points()[j++]);
    } else if (op == TRasterPath::opLine) {
      pts.push_back(P.Points()[j++]);
    } else if (op == TRasterPath::opClose) {
      if (!pts.empty()) {
        const TRasterPoint start = pts.front();
        pts.push_back(start);
        figure(pts, true);
        pts.assign(1, start);
      }
    } else {
      j += 3;
    }
  }
  if (pts.size() > 1) figure(pts, false);
}

void TRasterContext::Fill(const TRasterPath& P, TRasterFillRule Rule, const TRasterPaint& Paint) {
  if (P.Empty() || !SetSource(Paint)) return;
  cairo_t* c = Cr(FCr);
  BuildPath(P, DeviceMatrix());
  cairo_set_fill_rule(c, Rule == rfWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  if (!FAntialias && !Rectilinear(P.FOps, P.FPts, DeviceMatrix()) && PaintAliased(false, Paint.Opacity, Paint.Kind))
    return;
  if (Paint.Kind == rpPattern && Paint.Opacity < 1) {
    cairo_save(c);
    cairo_clip(c);
    cairo_paint_with_alpha(c, std::max(0.0, Paint.Opacity));
    cairo_restore(c);
  } else {
    cairo_fill(c);
  }
}

void TRasterContext::Stroke(const TRasterPath& P, const TRasterStroke& S, const TRasterPaint& Paint) {
  if (P.Empty() || !(S.Width > 0) || !std::isfinite(S.Width)) return;
  const TRasterMatrix dev = DeviceMatrix();
  TRasterMatrix inv;
  // The pen is shaped by the matrix: a singular one leaves no stroke to draw.
  if (!dev.Invert(inv)) return;
  if (!SetSource(Paint)) return;
  cairo_t* c = Cr(FCr);
  BuildPath(P, dev);
  // The path is in device space already; the matrix now only shapes the pen.
  const cairo_matrix_t cm = ToCairo(dev);
  cairo_set_matrix(c, &cm);
  // Dashes in user units, scaled by the width; see the header for when they drop.
  bool dashed = !S.Dashes.empty();
  std::vector<double> d;
  if (dashed) {
    double period = 0;
    for (double v : S.Dashes) {
      if (!std::isfinite(v)) dashed = false;
      d.push_back(std::isfinite(v) ? std::max(0.0, v) * S.Width : 0);
      period += d.back();
    }
    if (d.size() % 2) {
      // An odd list repeats to make dash-gap pairs.
      const size_t n = d.size();
      for (size_t i = 0; i < n; ++i) d.push_back(d[i]), period += d[i];
    }
    // The least stretch of the matrix: dashes run along every direction of the path.
    const double grow = std::max(std::hypot(dev.m11, dev.m12), std::hypot(dev.m21, dev.m22));
    const double devPeriod = period * std::fabs(dev.Determinant()) / grow;
    // Counted in device space and in the path's own: a huge translation can round
    // a long line's device length down to nothing while its dashes, laid out
    // along the path, still number in the quadrillions.
    if (!(devPeriod >= kMinDashPeriod) || !(P.Length(&dev) / devPeriod <= kMaxDashes) ||
        !(P.Length() / period <= kMaxDashes))
      dashed = false;
  }
  const double stretch = std::max(std::hypot(dev.m11, dev.m12), std::hypot(dev.m21, dev.m22));
  ApplyStrokeShape(c, S, std::min(S.Width, kMaxPen / stretch), dashed ? S.DashCap : S.StartCap);
  if (dashed) {
    const double off = std::isfinite(S.DashOffset) ? S.DashOffset * S.Width : 0;
    cairo_set_dash(c, d.data(), Integer(d.size()), off);
  } else {
    cairo_set_dash(c, nullptr, 0, 0);
  }
  // Aliased dashes along the axes: each dash a box, which Cairo fills pixel by
  // pixel centre (its aliased stroking fills the gaps between close dashes).
  const bool axes = (dev.m12 == 0 && dev.m21 == 0) || (dev.m11 == 0 && dev.m22 == 0);
  if (!FAntialias && dashed && axes && S.Join != rjRound && S.DashCap != rcRound &&
      Rectilinear(P.FOps, P.FPts, dev)) {
    std::vector<TRasterRect> boxes;
    DashBoxes(P, d, std::isfinite(S.DashOffset) ? S.DashOffset * S.Width : 0,
              std::min(S.Width, kMaxPen / stretch) / 2, S.DashCap == rcSquare, boxes);
    TRasterPath box;
    for (const TRasterRect& r : boxes) box.AddRect(r);
    cairo_set_dash(c, nullptr, 0, 0);
    if (box.Empty()) {
      cairo_new_path(c);
      cairo_identity_matrix(c);
      return;
    }
    BuildPath(box, dev);
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
    if (Paint.Kind == rpPattern && Paint.Opacity < 1) {
      cairo_save(c);
      cairo_clip(c);
      cairo_paint_with_alpha(c, std::max(0.0, Paint.Opacity));
      cairo_restore(c);
    } else {
      cairo_fill(c);
    }
    return;
  }
  // Only square outlines of plain mitred strokes along the axes stay boxes.
  const bool boxes = !dashed && S.Join == rjMiter && cairo_get_miter_limit(c) >= M_SQRT2 && S.StartCap != rcRound &&
                     S.EndCap != rcRound && Rectilinear(P.FOps, P.FPts, dev);
  if (!FAntialias && !boxes && PaintAliased(true, Paint.Opacity, Paint.Kind)) {
    cairo_set_dash(c, nullptr, 0, 0);
    cairo_identity_matrix(c);
    return;
  }
  if (Paint.Kind == rpPattern && Paint.Opacity < 1) {
    cairo_push_group(c);
    cairo_stroke(c);
    cairo_pop_group_to_source(c);
    cairo_identity_matrix(c);
    cairo_paint_with_alpha(c, std::max(0.0, Paint.Opacity));
  } else {
    cairo_stroke(c);
  }
  cairo_set_dash(c, nullptr, 0, 0);
  cairo_identity_matrix(c);
}

// Cairo's aliased scan conversion fills the gaps between close edges of one
// polygon (the gap of a dash, the notch of a shape). So aliased shapes other than
// boxes are drawn anti-aliased into a mask of their device bounds, which is cut at
// half coverage (a pixel is in when its centre is) and painted through.
bool TRasterContext::PaintAliased(bool Stroke, double Opacity, TRasterPaintKind Kind) {
  cairo_t* c = Cr(FCr);
  double x0, y0, x1, y1;
  if (Stroke)
    cairo_stroke_extents(c, &x0, &y0, &x1, &y1);
  else
    cairo_fill_extents(c, &x0, &y0, &x1, &y1);
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(c, &cx0, &cy0, &cx1, &cy1);
  // Extents in user space: the corners to device pixels.
  double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
  double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, b = -HUGE_VAL;
  for (Integer k = 0; k < 4; ++k) {
    cairo_user_to_device(c, &xs[k], &ys[k]);
    l = std::min(l, xs[k]), t = std::min(t, ys[k]), r = std::max(r, xs[k]), b = std::max(b, ys[k]);
  }
  double xc[4] = {cx0, cx1, cx0, cx1}, yc[4] = {cy0, cy0, cy1, cy1};
  double cl = HUGE_VAL, ct = HUGE_VAL, cr = -HUGE_VAL, cb = -HUGE_VAL;
  for (Integer k = 0; k < 4; ++k) {
    cairo_user_to_device(c, &xc[k], &yc[k]);
    cl = std::min(cl, xc[k]), ct = std::min(ct, yc[k]), cr = std::max(cr, xc[k]), cb = std::max(cb, yc[k]);
  }
  if (!std::isfinite(l + t + r + b + cl + ct + cr + cb)) return false;
  const double dl = std::floor(std::max(l, cl)), dt = std::floor(std::max(t, ct));
  const double dr = std::ceil(std::min(r, cr)), db = std::ceil(std::min(b, cb));
  if (!(dr > dl && db > dt)) {
    cairo_new_path(c);
    return true;  // nothing of it shows
  }
  // A shape can lie far outside any surface, and Cairo makes no image wider or
  // taller than kMaxSide: such bounds are judged as doubles (an integer could
  // overflow) and a mask too large is left to Cairo's own painting.
  if (dr - dl > kMaxSide || db - dt > kMaxSide || (dr - dl) * (db - dt) > double(kMaxPixels / 16) ||
      std::fabs(dl) > kMaxPixels || std::fabs(dt) > kMaxPixels)
    return false;
  const Integer ix0 = Integer(dl), iy0 = Integer(dt), ix1 = Integer(dr), iy1 = Integer(db);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, ix1 - ix0, iy1 - iy0);
  cairo_t* m = cairo_create(mask);
  cairo_matrix_t user;
  cairo_get_matrix(c, &user);
  // The path is kept in device pixels; the pen keeps the context's matrix.
  cairo_translate(m, -ix0, -iy0);
  cairo_identity_matrix(c);
  cairo_path_t* device = cairo_copy_path(c);
  cairo_set_matrix(c, &user);
  cairo_append_path(m, device);
  cairo_path_destroy(device);
  cairo_matrix_t pen = user;
  cairo_matrix_t shift;
  cairo_matrix_init_translate(&shift, -ix0, -iy0);
  cairo_matrix_multiply(&pen, &user, &shift);
  cairo_set_matrix(m, &pen);
  cairo_set_fill_rule(m, cairo_get_fill_rule(c));
  cairo_set_line_width(m, cairo_get_line_width(c));
  cairo_set_line_cap(m, cairo_get_line_cap(c));
  cairo_set_line_join(m, cairo_get_line_join(c));
  cairo_set_miter_limit(m, cairo_get_miter_limit(c));
  const Integer nd = cairo_get_dash_count(c);
  if (nd > 0) {
    std::vector<double> dashes(size_t(nd), 0.0);
    double offset = 0;
    cairo_get_dash(c, dashes.data(), &offset);
    cairo_set_dash(m, dashes.data(), nd, offset);
  }
  cairo_set_source_rgba(m, 0, 0, 0, 1);
  Stroke ? cairo_stroke(m) : cairo_fill(m);
  cairo_destroy(m);
  cairo_surface_flush(mask);
  Byte* px = cairo_image_surface_get_data(mask);
  const Integer stride = cairo_image_surface_get_stride(mask);
  for (Integer y = 0; y < iy1 - iy0; ++y)
    for (Integer x = 0; x < ix1 - ix0; ++x) {
      Byte& v = px[size_t(y) * stride + x];
      v = v >= 128 ? 255 : 0;
    }
  cairo_surface_mark_dirty(mask);
  cairo_new_path(c);
  cairo_identity_matrix(c);
  if (Kind == rpPattern && Opacity < 1) {
    cairo_push_group(c);
    cairo_mask_surface(c, mask, ix0, iy0);
    cairo_pop_group_to_source(c);
    cairo_paint_with_alpha(c, std::max(0.0, Opacity));
  } else {
    cairo_mask_surface(c, mask, ix0, iy0);
  }
  cairo_surface_destroy(mask);
  return true;
}

void TRasterContext::FillRect(const TRasterRect& R, const TRasterPaint& Paint) {
  TRasterPath p;
  p.AddRect(R);
  Fill(p, rfWinding, Paint);
}

void TRasterContext::DrawSurface(TRasterSurface* Source, const TRasterRect& Src, const TRasterRect& Dst, double Opacity,
                                 bool UseAlpha, bool Smooth) {
  if (!Source || Source->Kind() == rsPdf) return;
  const double sw = Src.Right - Src.Left, sh = Src.Bottom - Src.Top;
  const double dw = Dst.Right - Dst.Left, dh = Dst.Bottom - Dst.Top;
  if (!(sw > 0 && sh > 0 && dw > 0 && dh > 0)) return;
  cairo_surface_t* s = Surf(Source->CairoSurface());
  cairo_surface_t* view = nullptr;
  if (!UseAlpha && Source->Data()) {
    // The same pixels read without their alpha byte.
    Source->Flush();
    view = cairo_image_surface_create_for_data(Source->Data(), CAIRO_FORMAT_RGB24, Source->Width(), Source->Height(),
                                               Source->Stride());
    s = view;
  }
  const TRasterMatrix toUser{dw / sw, 0, 0, dh / sh, Dst.Left - Src.Left * dw / sw, Dst.Top - Src.Top * dh / sh};
  TRasterMatrix inv;
  if (TRasterMatrix::Multiply(toUser, DeviceMatrix()).Invert(inv)) {
    TRasterPath p;
    p.AddRect(Dst);
    cairo_t* c = Cr(FCr);
    BuildPath(p, DeviceMatrix());
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_filter(pat, Smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    const cairo_matrix_t m = ToCairo(inv);
    cairo_pattern_set_matrix(pat, &m);
    if (!PatternFits(pat, inv)) {
      cairo_pattern_destroy(pat);
      cairo_new_path(c);
      if (view) cairo_surface_destroy(view);
      return;
    }
    cairo_set_source(c, pat);
    cairo_pattern_destroy(pat);
    const double a = std::isfinite(Opacity) ? std::clamp(Opacity, 0.0, 1.0) : 1;
    if (a < 1) {
      cairo_save(c);
      cairo_clip(c);
      cairo_paint_with_alpha(c, a);
      cairo_restore(c);
    } else {
      cairo_fill(c);
    }
  }
  if (view) cairo_surface_destroy(view);
}

// ---- Fonts ---------------------------------------------------------------------------

void ReleaseRasterCaches() {
  // Resetting the caches while a font map still lives (one that another
  // library holds, GTK's until ReleaseDisplayFonts) would free fonts under it:
  // they stay then.
  if (!ReleaseRasterText()) return;
  cairo_debug_reset_static_data();
  FcFini();
}
