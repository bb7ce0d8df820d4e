// THtCanvasGDI: form-control glyphs, box shadows and backdrop blur, each drawn
// through a small 32-bit bitmap of the affected area.
#include <algorithm>
#include <cmath>
#include <memory>

#include "backends/canvasgdi.h"
#include "backends/insetshadow.h"
#include "backends/imagegdi.h"
#include "backends/pathgdi.h"
#include "draw/bitmaphelpers.h"
#include "draw/matrix.h"
#include "gdi/devicecontext.h"
#include "gdi/gdiclip.h"
#include "gdi/raster.h"
#include "vcl/graphics.h"
#include "vcl/themes.h"

namespace {

// Blur beyond this adds nothing visible and only grows the bitmap.
constexpr Single kMaxShadowBlurGDI = 100;
// A glyph is a small picture: no side of one is larger than a screen.
constexpr Single kMaxGlyphSideGDI = 4096;

bool FiniteRectGDI(const TRectF& R) {
  return std::isfinite(R.Left) && std::isfinite(R.Top) && std::isfinite(R.Right) && std::isfinite(R.Bottom);
}

// Whether a W x H bitmap can be made.
bool BitmapFitsGDI(double W, double H) {
  return W >= 1 && H >= 1 && W * H < 4294967296.0 && TRasterSurface::SizeFits(Integer(W), Integer(H));
}

}  // namespace

// ---- Form-control glyphs -------------------------------------------------------------------

void THtCanvasGDI::DrawControlGlyph(TControlGlyphGDI Kind, const TRectF& R, Integer DPI, bool Checked, bool Active,
                                    bool HOver, bool Disabled) {
  HDC dc = DC();
  if (!dc || !FiniteRectGDI(R) || std::fabs(R.Left) > 1e6f || std::fabs(R.Top) > 1e6f ||
      !(R.Right - R.Left < kMaxGlyphSideGDI) || !(R.Bottom - R.Top < kMaxGlyphSideGDI))
    return;
  const Single g = Kind == cgdButton ? 0 : 1;
  const TRect b{GdiClampRound(R.Left - g), GdiClampRound(R.Top - g), GdiClampRound(R.Right + g),
                GdiClampRound(R.Bottom + g)};
  const Integer w = b.Width(), h = b.Height();
  if (w <= 0 || h <= 0) return;
  // The background comes along, so the glyph is drawn over what lies under it.
  std::unique_ptr<TBitmap> B(CreateBitmap32(w, h, 0));
  const HDC bdc = B->Canvas().Handle();
  BitBlt(bdc, 0, 0, w, h, dc, b.Left, b.Top, SRCCOPY);
  if (!StyleServices()->Enabled() || Paged()) {
    const UINT kind = Kind == cgdCheck ? DFCS_BUTTONCHECK : Kind == cgdRadio ? DFCS_BUTTONRADIO : DFCS_BUTTONPUSH;
    const TRect r = Kind == cgdRadio ? TRect{1, 1, w - 1, h - 1} : TRect{0, 0, w - 1, h - 1};
    const bool ok = DrawFrameControl(bdc, r, DFC_BUTTON, FrameControlButtonState(kind, Checked, Active, HOver, Disabled));
    if (!ok && Kind != cgdRadio) RaiseLastGdiError();
  } else {
    const TThemedButton e = Kind == cgdButton ? ThemedPushButtonFor(Active, HOver, Disabled)
                                              : ThemedButtonFor(Kind == cgdRadio, Checked, Active, HOver, Disabled);
    StyleServices()->DrawElement(bdc, e, Kind == cgdButton ? TRect{0, 0, w - 1, h - 1} : TRect{1, 1, w - 2, h - 2},
                                 DPI);
  }
  BitBlt(dc, b.Left, b.Top, w, h, bdc, 0, 0, SRCCOPY);
}

void THtCanvasGDI::DrawCheck(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  DrawControlGlyph(cgdCheck, R, DPI, Checked, Active, HOver, Disabled);
}

void THtCanvasGDI::DrawRadio(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  DrawControlGlyph(cgdRadio, R, DPI, Checked, Active, HOver, Disabled);
}

void THtCanvasGDI::DrawButton(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  DrawControlGlyph(cgdButton, R, DPI, Checked, Active, HOver, Disabled);
}

// ---- Box shadows ---------------------------------------------------------------------------

void THtCanvasGDI::InsetShadow(THtPath* Path, const THtShadowProps& Props) {
  THtMatrixData inv = FCurrentMatrix;
  if (!inv.Inverse()) return;
  const TRect& c = ClipRect();
  const TRectF vis = inv.TransformRect(TRectF{Single(c.Left), Single(c.Top), Single(c.Right), Single(c.Bottom)});
  if (!FiniteRectGDI(vis)) return;
  TPoint o;
  const std::unique_ptr<TBitmap> B = InsetShadowBitmap(&THtCanvasGDI::ClassInfo(), Path, Props, vis, o);
  if (!B) return;
  BLENDFUNCTION bf;
  bf.SourceConstantAlpha = Props.Opacity;
  bf.AlphaFormat = AC_SRC_ALPHA;
  const Integer w = B->Width(), h = B->Height();
  if (!AlphaBlend(DC(), o.X, o.Y, w, h, B->Canvas().Handle(), 0, 0, w, h, bf)) RaiseLastGdiError();
}

void THtCanvasGDI::DrawShadow(THtPath* Path, const THtShadowProps& Props) {
  HDC dc = DC();
  const TRectF& R = Props.R;
  if (!dc || !FiniteRectGDI(R) || !std::isfinite(Props.HOffset) || !std::isfinite(Props.VOffset) ||
      !std::isfinite(Props.Blur) || !std::isfinite(Props.MaxBorderRadius))
    return;
  try {
    if (Props.Inset) {
      InsetShadow(Path, Props);
      return;
    }
    const Single blur = std::clamp(Props.Blur, 0.f, kMaxShadowBlurGDI);
    const double b = std::round(double(blur) * 2);
    // The box moved by the offsets, in the context's logical units.
    double sl = std::round(double(R.Left) + Props.HOffset), st = std::round(double(R.Top) + Props.VOffset);
    double sr = std::round(double(R.Right) + Props.HOffset), sb = std::round(double(R.Bottom) + Props.VOffset);
    // Cut to what can be seen: the scene's clip brought back through the matrix.
    THtMatrixData inv = FCurrentMatrix;
    if (!inv.Inverse()) return;
    const TRect& c = ClipRect();
    const TRectF cf = inv.TransformRect(TRectF{Single(c.Left), Single(c.Top), Single(c.Right), Single(c.Bottom)});
    if (!FiniteRectGDI(cf)) return;
    const double cl = std::floor(cf.Left), ct = std::floor(cf.Top), cr = std::ceil(cf.Right), cb = std::ceil(cf.Bottom);
    double cutX = 0, cutY = 0;
    if (sl < cl) {
      cutX = cl - sl;
      sl = cl;
    }
    if (st < ct) {
      cutY = ct - st;
      st = ct;
    }
    sr = std::min(sr, cr) + b;
    sb = std::min(sb, cb) + b;
    sl -= b;
    st -= b;
    if (!(sl < sr) || !(st < sb) || !BitmapFitsGDI(sr - sl, sb - st)) return;
    const Integer w = Integer(sr - sl), h = Integer(sb - st);
    SaveState();
    struct TRestore {
      THtCanvasGDI* C;
      ~TRestore() {
        try {
          C->RestoreState();
        } catch (...) {
        }
      }
    } restore{this};
    std::unique_ptr<TBitmap> B(CreateBitmap32(w, h, 0));
    FillBitmapRect(B.get(), {0, 0, w, h}, 0);
    const double rw = double(R.Right) - R.Left, rh = double(R.Bottom) - R.Top;
    {
      THtCanvasGDI shape;
      THtCanvasScene scene;
      scene.Init(&B->Canvas(), {0, 0, w, h});
      shape.BeginScene(scene);
      shape.SaveState();
      std::unique_ptr<THtBrush> brush(CanvasClass()->BrushClass()->Create(Props.Color));
      shape.SetSmoothingMode(false);
      if (Path) {
        shape.TranslateTransform(Single(b - R.Left - cutX), Single(b - R.Top - cutY));
        // A copy without curves fills through GDI; the caller's path keeps its own
        // flag, or it would be stroked jagged from then on.
        std::unique_ptr<THtPathGDI> tmp;
        std::unique_ptr<THtPath> flat(PathGDI(Path, tmp)->Clone());
        shape.FillPath(brush.get(), flat.get());
      } else {
        // The box in the bitmap, its far sides kept near it: a box of thousands of
        // kilometres stays exact in single precision.
        const double margin = std::max(0.f, Props.MaxBorderRadius) + 2 * b + 2;
        const TRectF box{Single(std::max(b - cutX, -margin)), Single(std::max(b - cutY, -margin)),
                         Single(std::min(b - cutX + rw, w + margin)), Single(std::min(b - cutY + rh, h + margin))};
        // Corners rounder than half the box are the box's ellipse, as borders take them.
        const Single radius =
            Single(std::min<double>(std::max(0.f, Props.MaxBorderRadius), std::max(0.0, std::min(rw, rh) / 2)));
        if (radius > 0)
          shape.FillRoundRect(brush.get(), box, radius, radius);
        else
          shape.FillRectangle(brush.get(), box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
      }
      shape.RestoreState();
      shape.EndScene();
    }
    SetBitmapAlphaExceptColor(B.get(), Byte(Props.Color >> 24), 0);
    // The blur's box is the shape's, its right and bottom exclusive as the blur
    // helper takes them (one more would shift the mirrored far sides a pixel out).
    const auto clampInt = [](double V) { return Integer(std::clamp(V, -1e8, 1e8)); };
    BlurBitmap(B.get(),
               {clampInt(std::round(b - cutX)), clampInt(std::round(b - cutY)), clampInt(std::trunc(b + rw - cutX)),
                clampInt(std::trunc(b + rh - cutY))},
               blur, Props.Color, clampInt(std::ceil(std::clamp(Props.MaxBorderRadius, 0.f, 1e6f))),
               Props.OneBorderRadius);
    // A path's shadow is blended as the box's is: blurring it alone drew nothing,
    // and its path was left open in the target's bracket.
    BLENDFUNCTION bf;
    bf.SourceConstantAlpha = Props.Opacity;
    bf.AlphaFormat = AC_SRC_ALPHA;
    if (!AlphaBlend(dc, Integer(sl), Integer(st), w, h, B->Canvas().Handle(), 0, 0, w, h, bf)) RaiseLastGdiError();
  } catch (...) {
    // A shadow that cannot be drawn is left out; the element is drawn all the same.
  }
}

// ---- Backdrop blur -------------------------------------------------------------------------

void THtCanvasGDI::BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) {
  HDC dc = DC();
  if (!dc || !BorderPath) return;
  // Cut to the scene's clip and the blur's reach beyond it: there are no pixels
  // to read or write further out.
  Single radius = BlurRadius;
  TRect I;
  if (!BackdropBlurArea(R, ClipRect(), radius, I) || !BitmapFitsGDI(I.Width(), I.Height())) return;
  std::unique_ptr<THtBitmap> hb(CanvasClass()->BitmapClass()->Create(I.Width(), I.Height(), true));
  auto* bg = dynamic_cast<THtBitmapGDI*>(hb.get());
  if (!bg || !bg->Bitmap) return;
  bg->Bitmap->SetPixelFormat(pf32bit);
  if (!BitBlt(bg->Bitmap->Canvas().Handle(), 0, 0, I.Width(), I.Height(), dc, I.Left, I.Top, SRCCOPY))
    RaiseLastGdiError();
  BlurBitmap(bg->Bitmap.get(), {0, 0, I.Width(), I.Height()}, radius, 0, 10000, true);
  SaveState();
  try {
    IntersectClip(BorderPath);
    hb->DrawOnCanvas(Canvas, TRectF{Single(I.Left), Single(I.Top), Single(I.Right), Single(I.Bottom)}, 255, false);
  } catch (...) {
    RestoreState();
    throw;
  }
  RestoreState();
}
