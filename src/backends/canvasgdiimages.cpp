// THtCanvasGDI: pictures and tiles through the VCL graphics of the GDI-role images.
#include <algorithm>
#include <cmath>
#include <memory>

#include "backends/canvasgdi.h"
#include "backends/imagegdi.h"
#include "draw/bitmaphelpers.h"
#include "gdi/devicecontext.h"
#include "gdi/gdidraw.h"
#include "gdi/raster.h"
#include "vcl/graphics.h"
#include "vclimages/graphicimages.h"

namespace {

// Checked before rounding, because an infinite or NaN edge has no integer position.
bool FiniteRectImg(const TRectF& R) {
  return std::isfinite(R.Left) && std::isfinite(R.Top) && std::isfinite(R.Right) && std::isfinite(R.Bottom);
}

// Whether a W x H bitmap can be made (a picture larger than that is not drawn).
bool PictureFits(double W, double H) {
  // The product is formed in double, so it cannot wrap as an integer product would; a NaN size
  // fails the first comparison and is refused.
  return W >= 1 && H >= 1 && W * H < 4294967296.0 && TRasterSurface::SizeFits(Integer(W), Integer(H));
}

// Pictures that may hold transparent pixels: what lies under them must show.
bool MayBeTransparent(const TGraphic* G) {
  // PNG and GIF pictures count by type, even when their Transparent flag is off; the cost of a
  // wrong yes is one extra background copy in DrawImage.
  return G->Transparent || dynamic_cast<const TPngImage*>(G) || dynamic_cast<const TGIFImage*>(G);
}

// A device context over a graphic's shown pixels, deleted with it.
struct TGraphicDC {
  HDC DC = nullptr;
  // DC stays null for a graphic without a surface or when creation fails; callers test it, and the
  // destructor then has nothing to delete.
  explicit TGraphicDC(const TGraphic* G) : DC(G->Surface() ? CreateSurfaceDC(G->Surface()) : nullptr) {}
  ~TGraphicDC() {
    if (DC) DeleteDC(DC);
  }
};

// Alpha scales the whole source. With PixelAlpha the alpha of each source pixel counts too, and
// GDI then expects colours already multiplied by it.
BLENDFUNCTION BlendOf(Byte Alpha, bool PixelAlpha) {
  BLENDFUNCTION b;
  b.SourceConstantAlpha = Alpha;
  b.AlphaFormat = PixelAlpha ? AC_SRC_ALPHA : 0;
  return b;
}

void CheckImageGdi(bool Ok) {
  if (!Ok) RaiseLastGdiError();
}

}  // namespace

// Picks one of several routes. Vector images go to the base class; metafiles and opaque pictures
// at their own width go straight to DrawGraphic; bitmaps are blended from their own surface; PNGs
// in print mode go to PrintTransparentPNG. What is left is composed in a temporary bitmap of the
// picture's own size and then stretched to the target.
void THtCanvasGDI::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  if (!Image) return;
  if (Image->Vector) return THtCanvas::DrawImage(Image, R, Opacity);
  auto* img = dynamic_cast<THtImageGDI*>(Image);
  HDC dc = DC();
  if (!img || !img->FGraphic || img->FGraphic->Empty() || !dc || !Canvas || !FiniteRectImg(R) ||
      !std::isfinite(Opacity))
    return;
  TGraphic* g = img->FGraphic.get();
  // The edges are rounded, not the width, so two pictures sharing an edge still meet: 10.4 to 20.6
  // becomes 10 to 21, a width of 11.
  const TRect D{GdiClampRound(R.Left), GdiClampRound(R.Top), GdiClampRound(R.Right), GdiClampRound(R.Bottom)};
  // Rounding can close a thin rectangle: 3.1 to 3.4 becomes 3 to 3 and nothing is drawn.
  if (D.Width() <= 0 || D.Height() <= 0) return;
  const bool metafile = dynamic_cast<TMetafile*>(g) != nullptr;
  // The width is compared unrounded and exactly, so a target of 100.4 for a picture of 100 takes
  // the scaling routes below.
  if (metafile || (Opacity == 1 && Single(img->Width) == R.Right - R.Left && !dynamic_cast<TIcon*>(g))) {
    DrawGraphic(Image, Canvas, D);
    return;
  }
  // Halves to even, as the blend's constant alpha is rounded.
  const Byte alpha = Byte(std::nearbyint(std::clamp(Opacity, 0.f, 1.f) * 255));
  const Integer gw = g->Width(), gh = g->Height();
  if (auto* bmp = dynamic_cast<TBitmapGraphic*>(g)) {
    TGraphicDC src(bmp);
    if (!src.DC) return;
    if (!PrintMode) {
      CheckImageGdi(AlphaBlend(dc, D.Left, D.Top, D.Width(), D.Height(), src.DC, 0, 0, gw, gh, BlendOf(alpha, true)));
      return;
    }
    // In print mode a bitmap wider than 200 pixels is copied as opaque pixels; one of 200 or less
    // falls through to the temporary bitmap.
    if (gw > 200) {
      CheckImageGdi(StretchBlt(dc, D.Left, D.Top, D.Width(), D.Height(), src.DC, 0, 0, gw, gh, SRCCOPY));
      return;
    }
  }
  if (PrintMode && dynamic_cast<TPngImage*>(g)) {
    PrintTransparentPNG(g, Canvas, D);
    return;
  }
  if (!PictureFits(gw, gh)) return;
  std::unique_ptr<TBitmap> tmp(CreateBitmap32(gw, gh, 0));
  SetBitmapAlpha(tmp.get(), 0);
  const HDC tdc = tmp->Canvas().Handle();
  // The picture over the real background, so its transparent pixels keep it.
  if (MayBeTransparent(g)) StretchBlt(tdc, 0, 0, gw, gh, dc, D.Left, D.Top, D.Width(), D.Height(), SRCCOPY);
  DrawGraphic(Image, &tmp->Canvas(), {0, 0, gw, gh});
  // The temporary bitmap already holds picture and background together, so only the constant alpha
  // is used, not the alpha of its pixels.
  if (Opacity != 1)
    CheckImageGdi(AlphaBlend(dc, D.Left, D.Top, D.Width(), D.Height(), tdc, 0, 0, gw, gh, BlendOf(alpha, false)));
  else
    CheckImageGdi(StretchBlt(dc, D.Left, D.Top, D.Width(), D.Height(), tdc, 0, 0, gw, gh, SRCCOPY));
}

// Draws the graphic into R by its kind. Errors from metafiles and icons reach the caller; those
// from other pictures are swallowed.
void THtCanvasGDI::DrawGraphic(THtImage* Image, TCanvas* Target, const TRect& R) {
  auto* img = dynamic_cast<THtImageGDI*>(Image);
  if (!img || !img->FGraphic || !Target) return;
  TGraphic* g = img->FGraphic.get();
  if (dynamic_cast<TMetafile*>(g)) {
    SaveState();
    try {
      // The clip keeps a metafile drawn at its own size from running out of R.
      IntersectClip(TRectF{Single(R.Left), Single(R.Top), Single(R.Right), Single(R.Bottom)});
      // Widths within 0.01 percent count as equal, and the metafile is then drawn unscaled from
      // the top left. At 300 the tolerance is 0.03, so 301 is stretched; at 20000 it is 2, so
      // 20001 is not.
      const double a = R.Width(), b = img->Width;
      if (std::fabs(a - b) <= std::max(std::min(std::fabs(a), std::fabs(b)) * 0.0001, 0.0001))
        g->Draw(*Target, {R.Left, R.Top, R.Left + g->Width(), R.Top + g->Height()});
      else
        g->Draw(*Target, R);
    } catch (...) {
      // The clip must be undone on the failing way out too, or it would stay in force for later
      // drawing.
      RestoreState();
      throw;
    }
    RestoreState();
    return;
  }
  if (dynamic_cast<TIcon*>(g)) {
    g->Draw(*Target, R);
    return;
  }
  try {
    if (PrintMode && dynamic_cast<TPngImage*>(g))
      PrintTransparentPNG(g, Target, R);
    else
      g->Draw(*Target, R);
  } catch (...) {
    // A picture that cannot be drawn is left out.
  }
}

// Draws the PNG into an empty 32-bit bitmap and blends that onto Target by its pixel alpha. Under
// rotation the bitmap has one pixel per world unit and the transform does the rest. Otherwise it
// is made at device resolution and the scale is cancelled while blending.
void THtCanvasGDI::PrintTransparentPNG(TGraphic* Graphic, TCanvas* Target, const TRect& R) {
  if (!Target || !Target->Handle()) return;
  const auto blend = [&](TBitmap* B, Integer X, Integer Y) {
    AlphaBlend(Target->Handle(), X, Y, B->Width(), B->Height(), B->Canvas().Handle(), 0, 0, B->Width(), B->Height(),
               BlendOf(255, true));
  };
  if (FCurrentMatrix.HasRotation()) {
    if (!PictureFits(R.Width(), R.Height())) return;
    std::unique_ptr<TBitmap> tmp(CreateBitmap32(R.Width(), R.Height(), 0));
    Graphic->Draw(tmp->Canvas(), {0, 0, R.Width(), R.Height()});
    blend(tmp.get(), R.Left, R.Top);
    return;
  }
  // One bitmap pixel to a device pixel.
  const double s = double(FCurrentMatrix.m11) + FCurrentMatrix.m12;
  // Written as a negation so that NaN is refused along with zero and negative scales; 1 / s below
  // relies on it.
  if (!(s > 0) || !std::isfinite(s)) return;
  const double w = std::round(R.Width() * s), h = std::round(R.Height() * s);
  if (!PictureFits(w, h)) return;
  std::unique_ptr<TBitmap> tmp(CreateBitmap32(Integer(w), Integer(h), 0));
  Graphic->Draw(tmp->Canvas(), {0, 0, Integer(w), Integer(h)});
  SaveState();
  try {
    THtCustomMatrix m;
    // Applied before the current transform, 1 / s cancels its scale but leaves its translation.
    // With s = 4 and R from 10 to 60, the bitmap is 200 pixels wide and is blended at 40, which
    // lands where 10 did before.
    m.Matrix.Init(Single(1 / s), 0, 0, Single(1 / s), 0, 0);
    m.Matrix.UpdateFlags();
    MatrixTransform(&m, true);
    blend(tmp.get(), GdiClampRound(R.Left * s), GdiClampRound(R.Top * s));
  } catch (...) {
    RestoreState();
    throw;
  }
  RestoreState();
}

// Fills R with a pattern brush made from the graphic's surface, so a graphic without a surface
// draws nothing here.
void THtCanvasGDI::TileImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R,
                             const TPointF& Origin, bool RepeatX, bool RepeatY, Single Opacity, Single Radius) {
  if (!Image) return;
  if (Image->Vector)
    return THtCanvas::TileImage(Image, TileWidth, TileHeight, R, Origin, RepeatX, RepeatY, Opacity, Radius);
  auto* img = dynamic_cast<THtImageGDI*>(Image);
  HDC dc = DC();
  if (!img || !img->FGraphic || !img->FGraphic->Surface() || !dc || !FiniteRectImg(R) || !std::isfinite(Origin.X) ||
      !std::isfinite(Origin.Y))
    return;
  TRectF T = R;
  // Without repetition the fill ends after one picture width: 300 units with a picture of 64 leave
  // 64. A narrower R stays as it is.
  if (!RepeatX) T.Right = std::min(T.Right, T.Left + Single(img->Width));
  if (!RepeatY) T.Bottom = std::min(T.Bottom, T.Top + Single(img->Height));
  // The tile: the graphic's pixels at their own size.
  HBRUSH brush = CreatePatternBrush(img->FGraphic->Surface());
  if (!brush) return;
  SaveState();
  try {
    // GDI takes the brush origin in device units, outside the world transform, so the tile start
    // is transformed by hand. With T.Left = 100, Origin.X = 10, a scale of 2 and no translation,
    // it is 180.
    const TPointF o = FCurrentMatrix.TransformPoint(TPointF{T.Left - Origin.X, T.Top - Origin.Y});
    SetBrushOrgEx(dc, GdiClampRound(o.X), GdiClampRound(o.Y), nullptr);
    FillRect(dc, RECT{GdiClampRound(T.Left), GdiClampRound(T.Top), GdiClampRound(T.Right), GdiClampRound(T.Bottom)},
             brush);
  } catch (...) {
    RestoreState();
    // The brush is a raw handle with no owner, so both ways out have to delete it.
    DeleteObject(brush);
    throw;
  }
  RestoreState();
  DeleteObject(brush);
}
