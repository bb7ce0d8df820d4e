// THtCanvasGP: pictures and tiles.
#include <algorithm>
#include <cmath>

#include "backends/canvasgp.h"
#include "backends/imagegp.h"
#include "backends/pathgp.h"

// Vector images go to the base class. A raster image is drawn only if it is a THtImageGP that
// holds a surface; otherwise the call leaves the canvas untouched.
void THtCanvasGP::DrawImage(THtImage* Image, const TRectF& R, Single Opacity) {
  if (!Image) return;
  if (Image->Vector) return THtCanvas::DrawImage(Image, R, Opacity);
  auto* img = dynamic_cast<THtImageGP*>(Image);
  if (!G || !img || !img->GPImage() || !img->GPImage()->Surface()) return;
  GpRectF dst = GPRect(R);
  // The sum is 1 for the identity (1 + 0), and 1.5 for a scale of 1.5, which counts as scaled. A
  // quarter turn with m11 = 0 and m12 = 1 also sums to 1 and takes the unscaled way.
  const bool scaled = FCurrentMatrix.m11 + FCurrentMatrix.m12 != 1;
  if (scaled) {
    dst.Width += 1;
    dst.Height += 1;
    G->SetInterpolationMode(InterpolationModeHighQuality);
  }
  const GpImage& gi = *img->GPImage();
  if (Opacity == 1 && !HasImageColorMatrix()) {
    G->DrawImage(gi, dst.X, dst.Y, dst.Width, dst.Height);
  } else {
    GpColorMatrix m{};
    if (HasImageColorMatrix())
      m = FImageMatrix;
    else
      for (int i = 0; i < 5; ++i) m[size_t(i * 6)] = 1;
    // Entry 18 is row 3, column 3 of the 5 x 5 matrix (3 * 5 + 3), the factor on alpha. It is set
    // last, so it replaces the alpha factor of an image matrix too.
    m[18] = Opacity;
    GpImageAttributes a;
    a.SetColorMatrix(m);
    G->DrawImage(gi, dst, 0, 0, Single(gi.Width()), Single(gi.Height()), &a);
  }
  if (scaled) G->SetInterpolationMode(InterpolationModeDefault);
}

void THtCanvasGP::TileImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R,
                            const TPointF& Origin, bool RepeatX, bool RepeatY, Single Opacity, Single Radius) {
  if (!Image) return;
  if (Image->Vector)
    return THtCanvas::TileImage(Image, TileWidth, TileHeight, R, Origin, RepeatX, RepeatY, Opacity, Radius);
  auto* img = dynamic_cast<THtImageGP*>(Image);
  if (!G || !img || !img->GPImage() || !img->GPImage()->Surface()) return;
  const GpImage& gi = *img->GPImage();
  std::unique_ptr<GpTextureBrush> brush;
  if (Opacity == 1) {
    brush = std::make_unique<GpTextureBrush>(&gi, WrapModeTile);
  } else {
    GpColorMatrix m{};
    for (int i = 0; i < 5; ++i) m[size_t(i * 6)] = 1;
    m[18] = Opacity;
    GpImageAttributes a;
    a.SetColorMatrix(m);
    const GpRectF src{0, 0, Single(gi.Width()), Single(gi.Height())};
    brush = std::make_unique<GpTextureBrush>(&gi, WrapModeTile, &src, &a);
  }
  // Sets the phase of the tiles: with R.Left = 100 and Origin.X = 30 a tile starts at 70, so the
  // rectangle opens 30 pixels into it.
  brush->TranslateTransform(R.Left - Origin.X, R.Top - Origin.Y);
  GpRectF r = GPRect(R);
  // The brush wraps in both directions, so a direction without repeat is held to a single tile by
  // cutting the fill: an image 20 high fills at most 19.
  if (!RepeatY) r.Height = std::min(r.Height, Single(gi.Height() - 1));
  if (!RepeatX) r.Width = std::min(r.Width, Single(gi.Width() - 1));
  G->FillRectangle(*brush, r.X, r.Y, r.Width, r.Height);
}
