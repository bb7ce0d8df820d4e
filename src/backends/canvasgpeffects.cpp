// THtCanvasGP: box shadows, backdrop blur and form-control glyphs, each drawn
// through a 32-bit bitmap of the affected area.
#include <algorithm>
#include <cmath>
#include <memory>

#include "backends/bitmapdx.h"
#include "backends/canvasgp.h"
#include "backends/insetshadow.h"
#include "backends/pathgp.h"
#include "draw/bitmaphelpers.h"
#include "draw/page.h"
#include "gdi/devicecontext.h"
#include "gdi/raster.h"
#include "gdiplus/gpmetafile.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"
#include "vcl/themes.h"

namespace {

// Blur beyond this adds nothing visible and only grows the bitmap.
constexpr Single kMaxShadowBlurGP = 100;
// Rounded corners larger than any bitmap make no difference.
constexpr Single kMaxShadowRadiusGP = 1e6f;
// A glyph is a small picture: no size of one is larger than a screen.
constexpr Single kMaxGlyphSideGP = 4096;

bool FiniteRectGP(const TRectF& R) {
  return std::isfinite(R.Left) && std::isfinite(R.Top) && std::isfinite(R.Right) && std::isfinite(R.Bottom);
}

// Half away from zero, as an integer only within the bitmap's reach: hostile
// values stay harmless.
Integer RoundClampGP(double V) {
  V = std::clamp(V, -1e7, 1e7);
  return Integer(V < 0 ? std::trunc(V - 0.5) : std::trunc(V + 0.5));
}

// Whether a W x H bitmap can be made; ERangeError for 2^32 pixels or more.
bool BitmapFitsGP(double W, double H) {
  if (!(W >= 1) || !(H >= 1)) return false;
  if (W * H >= 4294967296.0) throw ERangeError(u"Bitmap of %g x %g pixels is out of range", {W, H});
  return TRasterSurface::SizeFits(Integer(W), Integer(H));
}

}  // namespace

void THtCanvasGP::DrawBitmap32(TBitmap* B, Single X, Single Y, Single W, Single H, Single Alpha) {
  const Integer w = B->Width(), h = B->Height();
  const Integer stride = h > 1 ? Integer(B->ScanLine(1) - B->ScanLine(0)) : 4 * w;
  const std::unique_ptr<GpImage> img = GpImage::FromMemory(w, h, stride, PixelFormat32bppPARGB, B->ScanLine(0));
  if (!img || img->Status() != GpOk) return;
  if (Alpha >= 1) {
    G->DrawImage(*img, X, Y, W, H);
    return;
  }
  GpColorMatrix m{};
  for (int i = 0; i < 5; ++i) m[size_t(i * 6)] = 1;
  m[18] = std::max(0.f, Alpha);
  GpImageAttributes a;
  a.SetColorMatrix(m);
  G->DrawImage(*img, GpRectF{X, Y, W, H}, 0, 0, Single(w), Single(h), &a);
}

// ---- Box shadows ---------------------------------------------------------------------------

void THtCanvasGP::DrawShadow(THtPath* Path, const THtShadowProps& Props) {
  if (!G) return;
  const TRectF& R = Props.R;
  if (!FiniteRectGP(R) || !std::isfinite(Props.HOffset) || !std::isfinite(Props.VOffset) ||
      !std::isfinite(Props.Blur) || !std::isfinite(Props.MaxBorderRadius))
    return;
  const Single blur = std::clamp(Props.Blur, 0.f, kMaxShadowBlurGP);
  // Corners rounder than half the box are the box's ellipse, as borders take
  // them; larger radii would draw arcs far outside it.
  const double half = std::max(0.0, 0.5 * std::min(double(R.Right) - R.Left, double(R.Bottom) - R.Top));
  const Single radius = Single(std::min<double>(std::clamp(Props.MaxBorderRadius, 0.f, kMaxShadowRadiusGP), half));
  const double b2 = 2.0 * blur;
  double sl = double(R.Left) + Props.HOffset, st = double(R.Top) + Props.VOffset;
  double sr = double(R.Right) + Props.HOffset, sb = double(R.Bottom) + Props.VOffset;
  // What can be seen: the scene's clip and the graphics' clip, in world units.
  THtMatrixData inv = FCurrentMatrix;
  if (!inv.Inverse()) return;
  const TRect& c = ClipRect();
  const TRectF t = inv.TransformRect(TRectF{Single(c.Left), Single(c.Top), Single(c.Right), Single(c.Bottom)});
  if (!FiniteRectGP(t)) return;
  double vl = std::trunc(t.Left), vt = std::trunc(t.Top);
  double vr = vl + std::ceil(double(t.Right) - t.Left), vb = vt + std::ceil(double(t.Bottom) - t.Top);
  if (!G->Clip().IsInfinite()) {
    const GpRectF cb = G->Clip().GetBounds();
    const TRectF w = inv.TransformRect(TRectF{cb.X, cb.Y, cb.X + cb.Width, cb.Y + cb.Height});
    if (!FiniteRectGP(w)) return;
    vl = std::max(vl, std::floor(double(w.Left)));
    vt = std::max(vt, std::floor(double(w.Top)));
    vr = std::min(vr, std::ceil(double(w.Right)));
    vb = std::min(vb, std::ceil(double(w.Bottom)));
  }
  const TRasterMatrix& m = G->Transform().M;
  const bool identity = m.m11 == 1 && m.m12 == 0 && m.m21 == 0 && m.m22 == 1 && m.dx == 0 && m.dy == 0;
  if (Props.Inset) {
    TPoint o;
    const std::unique_ptr<TBitmap> B = InsetShadowBitmap(
        &THtCanvasGP::ClassInfo(), Path, Props, TRectF{Single(vl), Single(vt), Single(vr), Single(vb)}, o);
    if (B) CompositeShadow(B.get(), o.X, o.Y, identity, Props.Opacity);
    return;
  }
  if (vl > sl) sl = vl;
  if (vt > st) st = vt;
  sr = std::min(sr, vr) + b2;
  sb = std::min(sb, vb) + b2;
  sl -= b2;
  st -= b2;
  if (!(sl < sr) || !(st < sb)) return;
  const double bw = std::ceil(sr - sl), bh = std::ceil(sb - st);
  if (!BitmapFitsGP(bw, bh)) return;
  // Under the identity the bitmap is blended onto the device pixels, else drawn
  // through the world transform.
  // The bitmap's origin on the surface. The element's box moved by the offsets
  // lands at (R.Left + HOffset - ox, ...) in it: taken from the small visible
  // numbers, not from far coordinates whose difference is lost.
  const double ox = identity ? RoundClampGP(sl) : sl, oy = identity ? RoundClampGP(st) : st;
  const Integer w = Integer(bw), h = Integer(bh);
  std::unique_ptr<TBitmap> B(CreateBitmap32(w, h, 0));
  {
    THtCanvasGP C;
    THtCanvasScene scene;
    scene.Init(&B->Canvas(), {0, 0, w, h});
    C.BeginScene(scene);
    std::unique_ptr<THtBrush> brush(CanvasClass()->BrushClass()->Create(Props.Color));
    // The element's box in the bitmap (moved by Dx, Dy), its far sides cut to
    // the bitmap and a margin where no corner or blur can reach: a box of
    // thousands of kilometres stays exact in single precision.
    const double margin = double(radius) + 2 * b2 + 2;
    const auto boxAt = [&](double Dx, double Dy) {
      return TRectF{Single(std::max(R.Left + Dx - ox, -margin)), Single(std::max(R.Top + Dy - oy, -margin)),
                    Single(std::min(R.Right + Dx - ox, bw + margin)), Single(std::min(R.Bottom + Dy - oy, bh + margin))};
    };
    const TRectF shadowBox = boxAt(Props.HOffset, Props.VOffset), ownBox = boxAt(0, 0);
    // The shape moved by the offsets, aliased.
    C.SaveState();
    C.SetSmoothingMode(false);
    if (Path) {
      C.TranslateTransform(Single(Props.HOffset - ox), Single(Props.VOffset - oy));
      C.FillPath(brush.get(), Path);
    } else {
      C.FillRoundRect(brush.get(), shadowBox, radius, radius);
    }
    C.RestoreState();
    const TRect box{RoundClampGP(shadowBox.Left), RoundClampGP(shadowBox.Top), RoundClampGP(shadowBox.Right),
                    RoundClampGP(shadowBox.Bottom)};
    BlurBitmap(B.get(), box, blur, Props.Color, RoundClampGP(std::ceil(radius)), Props.OneBorderRadius);
    // The element itself is punched out: no shadow under it. A plain box is
    // punched whole (aliased fills cover pixel centres: the box less half a pixel
    // and one at the far sides would leave a row and a column of shadow); paths
    // fill half a pixel out, so the rounded box is inset by half a pixel.
    C.SetCompositingMode(false);
    brush->SetColor(0x00FFFFFF);
    C.SetSmoothingMode(radius > 0);
    if (Path) {
      C.TranslateTransform(Single(-ox), Single(-oy));
      C.FillPath(brush.get(), Path);
    } else if (radius == 0) {
      C.FillRectangle(brush.get(), ownBox.Left, ownBox.Top, ownBox.Right - ownBox.Left, ownBox.Bottom - ownBox.Top);
    } else {
      C.FillRoundRect(brush.get(), TRectF{ownBox.Left + 0.5f, ownBox.Top + 0.5f, ownBox.Right - 0.5f, ownBox.Bottom - 0.5f},
                      radius, radius);
    }
    C.EndScene();
  }
  CompositeShadow(B.get(), ox, oy, identity, Props.Opacity);
}

void THtCanvasGP::CompositeShadow(TBitmap* B, double X, double Y, bool Identity, Byte Opacity) {
  const Integer w = B->Width(), h = B->Height();
  // A recording takes the bitmap through the graphics object: a blend straight
  // onto its device context would not be recorded.
  if (Identity && Canvas && Canvas->Handle() && !(G && G->Recording())) {
    BLENDFUNCTION bf;
    bf.SourceConstantAlpha = Opacity;
    bf.AlphaFormat = AC_SRC_ALPHA;
    AlphaBlend(Canvas->Handle(), Integer(X), Integer(Y), w, h, B->Canvas().Handle(), 0, 0, w, h, bf);
  } else {
    DrawBitmap32(B, Single(X), Single(Y), Single(w), Single(h), Opacity / 255.f);
  }
}

// ---- Backdrop blur -------------------------------------------------------------------------

void THtCanvasGP::BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) {
  if (!G || !Canvas || !Canvas->Handle() || !BorderPath) return;
  GpMetafileRecorder* recorder = G->Recording() ? GpMetafileRecorder::OfDC(Canvas->Handle()) : nullptr;
  // Cut to the scene's clip and the blur's reach beyond it: there are no pixels
  // to read or write further out.
  Single radius = BlurRadius;
  TRect I;
  if (!BackdropBlurArea(R, ClipRect(), radius, I) || !BitmapFitsGP(I.Width(), I.Height())) return;
  std::unique_ptr<THtBitmap> hb(CanvasClass()->BitmapClass()->Create(I.Width(), I.Height(), true));
  auto* bdx = dynamic_cast<THtBitmapDX*>(hb.get());
  if (!bdx || !bdx->Bitmap) return;
  TBitmap* B = bdx->Bitmap.get();
  B->SetPixelFormat(pf32bit);
  if (recorder) {
    // A recorded page has no pixels: what is recorded so far is drawn into the
    // bitmap (a document's own fonts kept).
    const TBytes sofar = recorder->Snapshot();
    std::unique_ptr<TRasterContext> c(TRasterContext::OnCairo(CairoFromDC(B->Canvas().Handle())));
    GpPlayMetafile(sofar.data(), sofar.size(), *c, TRasterMatrix::Translation(-I.Left, -I.Top),
                   &recorder->FontSets());
  } else {
    hb->CopyFromCanvas(Canvas, I);
  }
  BlurBitmap(B, {0, 0, I.Width(), I.Height()}, radius, 0, 10000, true);
  BorderPath->SetFillModeWinding(false);
  BorderPath->AddRectangle(Single(I.Left), Single(I.Top), Single(I.Width()), Single(I.Height()));
  // A recording's unpainted paper stays transparent, not black.
  if (!recorder) SetBitmapAlpha(B, 255);
  {
    const std::unique_ptr<GpGraphics> g = GpGraphics::FromHDC(B->Canvas().Handle());
    g->TranslateTransform(Single(-I.Left), Single(-I.Top));
    g->SetCompositingMode(CompositingModeSourceCopy);
    std::unique_ptr<THtPathGP> tmp;
    g->FillPath(GpSolidBrush(0x00FFFFFF), PathGP(BorderPath, tmp)->Path);
  }
  if (recorder) {
    // Through the graphics object, so that the recording takes it, in page pixels.
    const GpMatrix world = G->Transform();
    G->ResetTransform();
    DrawBitmap32(B, Single(I.Left), Single(I.Top), Single(I.Width()), Single(I.Height()));
    G->SetTransform(world);
    return;
  }
  hb->DrawOnCanvas(Canvas, TRectF{Single(I.Left), Single(I.Top), Single(I.Right), Single(I.Bottom)}, 255, true);
}

// ---- Form-control glyphs -------------------------------------------------------------------

void THtCanvasGP::DrawControlGlyph(TControlGlyph Kind, const TRectF& R, Integer DPI, bool Checked, bool Active,
                                   bool HOver, bool Disabled) {
  if (!G || !FiniteRectGP(R) || std::fabs(R.Left) > 1e6f || std::fabs(R.Top) > 1e6f ||
      !(R.Right - R.Left < kMaxGlyphSideGP) || !(R.Bottom - R.Top < kMaxGlyphSideGP))
    return;
  const Single g = Kind == cgButton ? 0 : 1;
  const TRect br{RoundClampGP(R.Left - g), RoundClampGP(R.Top - g), RoundClampGP(R.Right + g),
                 RoundClampGP(R.Bottom + g)};
  const Integer w = br.Width(), h = br.Height();
  if (w <= 0 || h <= 0) return;
  std::unique_ptr<TBitmap> B(CreateBitmap32(w, h, 0));
  const HDC dc = B->Canvas().Handle();
  const TRect inner = Kind == cgButton ? TRect{0, 0, w - 1, h - 1} : TRect{1, 1, w - 2, h - 2};
  if (StyleServices()->Enabled() && (Kind == cgButton || !Paged())) {
    const TThemedButton e = Kind == cgButton ? ThemedPushButtonFor(Active, HOver, Disabled)
                                             : ThemedButtonFor(Kind == cgRadio, Checked, Active, HOver, Disabled);
    StyleServices()->DrawElement(dc, e, inner, DPI);
  } else {
    const UINT part = Kind == cgCheck ? DFCS_BUTTONCHECK : Kind == cgRadio ? DFCS_BUTTONRADIO : DFCS_BUTTONPUSH;
    DrawFrameControl(dc, inner, DFC_BUTTON, FrameControlButtonState(part, Checked, Active, HOver, Disabled));
    SetBitmapAlphaExceptColor(B.get(), 255, 0);
  }
  if (Kind == cgCheck) {
    G->SetInterpolationMode(InterpolationModeHighQuality);
    DrawBitmap32(B.get(), R.Left, R.Top - 1, Single(w), Single(h));
  } else {
    if (Kind == cgRadio) G->SetInterpolationMode(InterpolationModeBilinear);
    DrawBitmap32(B.get(), R.Left, R.Top, Single(w), Single(h));
  }
}

void THtCanvasGP::DrawCheck(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  DrawControlGlyph(cgCheck, R, DPI, Checked, Active, HOver, Disabled);
}

void THtCanvasGP::DrawRadio(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  DrawControlGlyph(cgRadio, R, DPI, Checked, Active, HOver, Disabled);
}

void THtCanvasGP::DrawButton(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) {
  DrawControlGlyph(cgButton, R, DPI, Checked, Active, HOver, Disabled);
}
