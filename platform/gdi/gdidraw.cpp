/*
 * Creates pens and brushes and draws with them: rectangles, gradients and recorded paths. The
 * selected pen, brush and brush origin are kept in a TDrawTools attached to the Cairo context,
 * made on first use and freed with it. FillPath and StrokePath turn the recorded device points
 * into a raster path, use up the recording, and draw without the world transform; FillRect and
 * GradientFill draw through the context's current matrix. Selecting does not pass ownership, so a
 * pen or brush must outlive its selection.
 */
#include "gdi/gdidraw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "gdi/gdistate.h"

struct HPEN__ : TGdiObject {
  Cardinal Style = PS_SOLID;
  Cardinal Width = 1;
  COLORREF Color = 0;
  std::vector<Cardinal> UserStyle;  // PS_USERSTYLE's lengths, logical units
};

struct HBRUSH__ : TGdiObject {
  COLORREF Color = 0;
  bool Null = false;
  IPtr<TRasterSurface> Pattern;
};

namespace {

TRasterColor ColorOfRef(COLORREF C) {
  // Red sits in the lowest byte: 0x000000FF is pure red. The top byte is ignored and the colour is
  // always opaque.
  return {(C & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, ((C >> 16) & 0xFF) / 255.0, 1};
}

struct TDrawTools {
  HPEN Pen = nullptr;
  HBRUSH Brush = nullptr;
  TPoint BrushOrg;  // device pixels
};

// The pen and brush picked into a context live beside its GDI state.
const cairo_user_data_key_t* DrawToolsKey() {
  static const cairo_user_data_key_t key{};
  // Cairo tells user data apart by the key's address, so the key must be one static object.
  return &key;
}

TDrawTools* ToolsOf(HDC DC) {
  if (!DC) return nullptr;
  auto* cr = static_cast<cairo_t*>(CairoFromDC(DC));
  auto* t = static_cast<TDrawTools*>(cairo_get_user_data(cr, DrawToolsKey()));
  if (!t) {
    t = new TDrawTools;
    // If Cairo cannot attach the tools, it will not free them either, so they are deleted here.
    if (cairo_set_user_data(cr, DrawToolsKey(), t, [](void* p) { delete static_cast<TDrawTools*>(p); }) !=
        CAIRO_STATUS_SUCCESS) {
      delete t;
      return nullptr;
    }
  }
  return t;
}

// The recorded path (device points) as a raster path, curves kept.
TRasterPath RasterOfRecorded(const TDCPathState& S, double Offset) {
  TRasterPath p;
  const auto& pts = S.Points;
  const auto& types = S.Types;
  for (size_t i = 0; i < pts.size(); ++i) {
    // The close flag is combined with the point type and has to be masked off before comparing.
    const Byte t = types[i] & ~PT_CLOSEFIGURE;
    const double x = pts[i].X + Offset, y = pts[i].Y + Offset;
    if (t == PT_MOVETO) {
      // A curve takes this point and the next two. The index then rests on its last point, whose
      // close flag is the one tested below. With fewer than three points left, the point is drawn
      // as a line.
      p.MoveTo(x, y);
    } else if (t == PT_BEZIERTO && i + 2 < pts.size()) {
      p.CurveTo(x, y, pts[i + 1].X + Offset, pts[i + 1].Y + Offset, pts[i + 2].X + Offset, pts[i + 2].Y + Offset);
      i += 2;
    } else {
      p.LineTo(x, y);
    }
    if (types[i] & PT_CLOSEFIGURE) p.Close();
  }
  return p;
}

// A context drawing in device pixels of DC (its own matrix, no world transform).
std::unique_ptr<TRasterContext> DeviceContextOf(HDC DC, const TDCPathState& S) {
  std::unique_ptr<TRasterContext> c(TRasterContext::OnCairo(CairoFromDC(DC)));
  c->SetBase(S.Base);
  // Without antialiasing a pixel is either painted or not.
  c->SetAntialias(false);
  return c;
}

bool StrokeDevicePath(HDC DC, const TDCPathState& S, const TRasterPath& P) {
  TDrawTools* t = ToolsOf(DC);
  if (!t || !t->Pen) return false;
  const HPEN pen = t->Pen;
  // A null pen or an empty path succeeds without drawing; only a missing pen is a failure.
  if ((pen->Style & 0xF) == PS_NULL || P.Empty()) return true;
  TRasterStroke st;
  // The path is already in device pixels, but the pen width is logical. The root of the
  // determinant is the mean scale: a world transform of 2 by 8 has determinant 16, so a pen of
  // width 3 becomes 12 pixels wide. The width never drops below one pixel.
  const double scale = std::sqrt(std::abs(S.World.Determinant()));
  st.Width = std::max(1.0, pen->Width * (std::isfinite(scale) ? scale : 1));
  const Cardinal cap = pen->Style & 0xF00, join = pen->Style & 0xF000;
  st.StartCap = st.EndCap = cap == PS_ENDCAP_FLAT ? rcFlat : cap == PS_ENDCAP_SQUARE ? rcSquare : rcRound;
  // Dashes keep flat ends: a square or round cap on each would close the gaps.
  st.DashCap = rcFlat;
  st.Join = join == PS_JOIN_MITER ? rjMiter : join == PS_JOIN_BEVEL ? rjBevel : rjRound;
  // Dash lengths are multiples of the stroke width, so a PS_DASH pen 2 pixels wide draws 6 and
  // skips 2.
  switch (pen->Style & 0xF) {
    case PS_DASH: st.Dashes = {3, 1}; break;
    case PS_DOT: st.Dashes = {1, 1}; break;
    case PS_DASHDOT: st.Dashes = {3, 1, 1, 1}; break;
    case PS_DASHDOTDOT: st.Dashes = {3, 1, 1, 1, 1, 1}; break;
    case PS_USERSTYLE:
      // Logical lengths in widths of the (logical) pen.
      for (Cardinal d : pen->UserStyle) st.Dashes.push_back(double(d) / std::max<Cardinal>(1, pen->Width));
      break;
    default: break;
  }
  DeviceContextOf(DC, S)->Stroke(P, st, TRasterPaint::Solid(ColorOfRef(pen->Color)));
  return true;
}

}  // namespace

void StrokeDeviceFigure(HDC DC, const TDCPathState& S, const TRasterPath& P) { StrokeDevicePath(DC, S, P); }

HPEN ExtCreatePen(Cardinal Style, Cardinal Width, const LOGBRUSH& Brush, Cardinal StyleCount,
                  const Cardinal* StyleEntries) {
  auto* p = new HPEN__;
  p->Style = Style;
  p->Width = Width;
  p->Color = Brush.lbColor;
  if ((Style & 0xF) == PS_USERSTYLE) {
    // A pattern of no length would never advance: drawn solid.
    if (StyleEntries && StyleCount > 0 && StyleCount <= 16) p->UserStyle.assign(StyleEntries, StyleEntries + StyleCount);
    Cardinal sum = 0;
    // Each length is capped for the sum only, so that 16 large entries cannot wrap it round to 0.
    for (Cardinal d : p->UserStyle) sum += std::min<Cardinal>(d, 1u << 24);
    if (sum == 0) {
      p->UserStyle.clear();
      // Clearing the type bits leaves a solid pen that keeps its cap and join.
      p->Style &= ~0xFu;
    }
  }
  // This comes last, so a null brush makes the pen invisible whatever its type was.
  if (Brush.lbStyle == BS_NULL) p->Style = (p->Style & ~0xFu) | PS_NULL;
  return p;
}

HBRUSH CreateSolidBrush(COLORREF Color) {
  auto* b = new HBRUSH__;
  b->Color = Color;
  // CLR_NONE gives a brush that paints nothing, though unlike NullBrush it is a separate object to
  // be deleted.
  b->Null = Color == CLR_NONE;
  return b;
}

HBRUSH NullBrush() {
  // One shared brush in static storage, set up on the first call and not allocated with new.
  static HBRUSH__ null = [] {
    HBRUSH__ b;
    b.Null = true;
    return b;
  }();
  return &null;
}

HPEN SelectPen(HDC DC, HPEN Pen) {
  TDrawTools* t = ToolsOf(DC);
  if (!t) return nullptr;
  // The previous pen is returned so the caller can put it back; it is nil if none was selected
  // before.
  HPEN old = t->Pen;
  t->Pen = Pen;
  return old;
}

HBRUSH SelectBrush(HDC DC, HBRUSH Brush) {
  TDrawTools* t = ToolsOf(DC);
  if (!t) return nullptr;
  HBRUSH old = t->Brush;
  t->Brush = Brush;
  return old;
}

// The cast picks the overload for the common base; without it the function would call itself.
bool DeleteObject(HPEN Pen) { return DeleteObject(static_cast<HGDIOBJ>(Pen)); }
// The shared null brush is static and must not be freed, so deleting it is refused with false.
bool DeleteObject(HBRUSH Brush) { return Brush != NullBrush() && DeleteObject(static_cast<HGDIOBJ>(Brush)); }

HBRUSH CreatePatternBrush(TRasterSurface* Picture) {
  // A picture without any area cannot be tiled.
  if (!Picture || Picture->Width() <= 0 || Picture->Height() <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* b = new HBRUSH__;
  b->Pattern = Picture;
  return b;
}

bool SetBrushOrgEx(HDC DC, Integer X, Integer Y, TPoint* Old) {
  TDrawTools* t = ToolsOf(DC);
  if (!t) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (Old) *Old = t->BrushOrg;
  // The origin stays with the context and shifts the tiles of later pattern fills, not the brush
  // itself.
  t->BrushOrg = {X, Y};
  return true;
}

bool FillRect(HDC DC, const RECT& R, HBRUSH Brush) {
  if (!DC || !Brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Right and bottom are exclusive, and an empty or reversed rectangle is a success without
  // drawing.
  if (Brush->Null || R.Right <= R.Left || R.Bottom <= R.Top) return true;
  std::unique_ptr<TRasterContext> c(TRasterContext::OnCairo(CairoFromDC(DC)));
  c->SetAntialias(false);
  TRasterPaint paint = TRasterPaint::Solid(ColorOfRef(Brush->Color));
  if (Brush->Pattern) {
    // Tiles of device pixels from the brush origin, whatever the world transform.
    TRasterMatrix inv;
    // A matrix that cannot be inverted has squeezed the plane flat, so there is nothing to show.
    if (!c->DeviceMatrix().Invert(inv)) return true;
    const TDrawTools* t = ToolsOf(DC);
    const TPoint org = t ? t->BrushOrg : TPoint{};
    paint.Kind = rpPattern;
    paint.Pattern = Brush->Pattern;
    paint.Extend = reRepeat;
    paint.Smooth = false;
    // The pattern matrix leads from tile pixels to device pixels and back into user space,
    // cancelling the context's own scaling. With origin (3, 0) and a scale of 2, tile pixel (1, 0)
    // goes to device (4, 0) and user (2, 0), which is drawn at device 4 again.
    paint.Matrix = TRasterMatrix::Multiply(TRasterMatrix::Translation(org.X, org.Y), inv);
  }
  c->FillRect({double(R.Left), double(R.Top), double(R.Right), double(R.Bottom)}, paint);
  return true;
}

bool FillPath(HDC DC) {
  TDCPathState* s = DCStateOf(DC);
  TDrawTools* t = ToolsOf(DC);
  if (!s || !t || !s->HasPath) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return false;
  }
  // The path is copied before the recording is cleared. It is used up even when no brush, or a
  // null one, is selected. Fills take the points unshifted, as pixel corners.
  const TRasterPath p = RasterOfRecorded(*s, 0);
  const bool winding = s->FillMode == WINDING;
  s->HasPath = false;
  s->Points.clear();
  s->Types.clear();
  if (t->Brush && !t->Brush->Null)
    DeviceContextOf(DC, *s)->Fill(p, winding ? rfWinding : rfEvenOdd, TRasterPaint::Solid(ColorOfRef(t->Brush->Color)));
  return true;
}

bool StrokePath(HDC DC) {
  TDCPathState* s = DCStateOf(DC);
  if (!s || !s->HasPath) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return false;
  }
  // Integer points name pixel centres.
  const TRasterPath p = RasterOfRecorded(*s, 0.5);
  s->HasPath = false;
  s->Points.clear();
  s->Types.clear();
  if (!StrokeDevicePath(DC, *s, p)) SetLastError(ERROR_CAN_NOT_COMPLETE);
  return true;
}

bool GradientFill(HDC DC, const TRIVERTEX* V, Cardinal VertexCount, const GRADIENT_RECT* Rects, Cardinal RectCount,
                  Cardinal Mode) {
  if (!DC || (Mode != GRADIENT_FILL_RECT_H && Mode != GRADIENT_FILL_RECT_V) || (RectCount && (!V || !Rects))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::unique_ptr<TRasterContext> c(TRasterContext::OnCairo(CairoFromDC(DC)));
  c->SetAntialias(false);
  for (Cardinal i = 0; i < RectCount; ++i) {
    // Indices are checked as each rectangle is reached, so those before a bad one are already
    // painted when the call fails.
    if (Rects[i].UpperLeft >= VertexCount || Rects[i].LowerRight >= VertexCount) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    const TRIVERTEX& a = V[Rects[i].UpperLeft];
    const TRIVERTEX& b = V[Rects[i].LowerRight];
    const double l = std::min(a.x, b.x), r = std::max(a.x, b.x), t = std::min(a.y, b.y), bt = std::max(a.y, b.y);
    if (r <= l || bt <= t) continue;
    TRasterPaint p;
    p.Kind = rpLinear;
    // Channels are 16 bits wide with 0xFF00 as full intensity: 0x8000 gives about 0.502.
    auto col = [](const TRIVERTEX& v) { return TRasterColor{v.Red / 65280.0, v.Green / 65280.0, v.Blue / 65280.0, 1}; };
    p.Stops = {{0, col(a)}, {1, col(b)}};
    // Pixel centres of the first and last column (or row) take the end colours.
    if (Mode == GRADIENT_FILL_RECT_H) {
      // From 0 to 10 the gradient runs from 0.5 to 9.5. The max keeps the end from falling before
      // the start when the rectangle is narrow; at one pixel both meet at its centre.
      p.Start = {l + 0.5, t};
      p.End = {std::max(l + 0.5, r - 0.5), t};
    } else {
      p.Start = {l, t + 0.5};
      p.End = {l, std::max(t + 0.5, bt - 0.5)};
    }
    c->FillRect({l, t, r, bt}, p);
  }
  return true;
}
