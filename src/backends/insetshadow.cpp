/*
 * Builds an inset shadow by drawing a shape's coverage twice, once moved by the shadow's offset
 * and once in place. The moved coverage is inverted and blurred, then masked by the unmoved one
 * and coloured. The blur works on a plane of floats, first along rows and then along columns, and
 * can be called by itself.
 */
#include "backends/insetshadow.h"

#include <algorithm>
#include <cmath>

#include "draw/bitmaphelpers.h"
#include "draw/pen.h"
#include "vcl/graphics.h"

namespace {

// Sides and areas beyond which an inset shadow is left out: its planes would
// cost more memory than any screen shows.
constexpr Integer kMaxInsetSide = 16384;
// 2^24 pixels, so 4096 x 4096 is just allowed; the float plane alone then takes 64 MB.
constexpr Int64 kMaxInsetPixels = Int64(1) << 24;

void GaussPass(std::vector<float>& A, Integer W, Integer H, double Sigma, bool Rows) {
  // Box widths whose three passes have the Gaussian's variance.
  const double ideal = std::sqrt(12 * Sigma * Sigma / 3 + 1);
  Integer lo = Integer(std::floor(ideal));
  // An odd width has a middle pixel, so the blur does not shift the picture. The root is at least
  // 1, so lo is too.
  if (lo % 2 == 0) --lo;
  const Integer hi = lo + 2;
  // The first m passes use lo and the others hi. For Sigma 2 the ideal width is 4.12, lo 3 and hi
  // 5; m is 1.5, rounded to 2, so the widths are 3, 3 and 5.
  const Integer m = Integer(std::lround((12 * Sigma * Sigma - 3.0 * lo * lo - 12.0 * lo - 9) / (-4.0 * lo - 4)));
  const Integer n = Rows ? W : H, lines = Rows ? H : W;
  const size_t step = Rows ? 1 : size_t(W);
  std::vector<float> line(static_cast<size_t>(n));
  for (Integer pass = 0; pass < 3; ++pass) {
    const Integer r = ((pass < m ? lo : hi) - 1) / 2;
    if (r < 1) continue;
    const float scale = 1.0f / float(2 * r + 1);
    for (Integer l = 0; l < lines; ++l) {
      float* p = A.data() + (Rows ? size_t(l) * size_t(W) : size_t(l));
      // The results overwrite the plane, so the sums read from a copy of the line.
      for (Integer i = 0; i < n; ++i) line[size_t(i)] = p[size_t(i) * step];
      const auto at = [&](Integer i) { return line[size_t(std::clamp(i, 0, n - 1))]; };
      double sum = 0;
      for (Integer j = -r; j <= r; ++j) sum += at(j);
      for (Integer i = 0; i < n; ++i) {
        p[size_t(i) * step] = float(sum) * scale;
        // The window slides by one: the pixel entering on the right is added and the one leaving
        // on the left is taken off. With r = 1, the sum of -1, 0, 1 becomes that of 0, 1, 2.
        sum += at(i + r + 1) - at(i - r);
      }
    }
  }
}

}  // namespace

void GaussianBlurPlane(std::vector<float>& A, Integer W, Integer H, double Sigma) {
  // Written as a negation so that a NaN Sigma also leaves the plane as it is.
  if (!(Sigma > 0.05) || W <= 0 || H <= 0) return;
  GaussPass(A, W, H, Sigma, true);
  GaussPass(A, W, H, Sigma, false);
}

std::unique_ptr<TBitmap> InsetShadowBitmap(THtCanvasClass Class, THtPath* Path, const THtShadowProps& Props,
                                           const TRectF& Visible, TPoint& Origin) {
  const TRectF& R = Props.R;
  // The blur length is twice the Gaussian's sigma, as the browsers take it.
  const double sigma = std::clamp(double(Props.Blur), 0.0, 999.0) / 2;
  // Three sigmas hold nearly the whole Gaussian. A blur of 8 gives sigma 4 and a margin of 13.
  const Integer pad = Integer(std::ceil(sigma * 3)) + 1;
  const double l = std::max(R.Left, Visible.Left), t = std::max(R.Top, Visible.Top);
  const double r = std::min(R.Right, Visible.Right), b = std::min(R.Bottom, Visible.Bottom);
  if (!(l < r) || !(t < b) || !std::isfinite(Props.HOffset) || !std::isfinite(Props.VOffset)) return nullptr;
  // With a margin of 13, a left edge of 10.5 and a right edge of 110.2 give x0 = -3 and w = 127.
  const double x0 = std::floor(l) - pad, y0 = std::floor(t) - pad;
  const double w = std::ceil(r) + pad - x0, h = std::ceil(b) + pad - y0;
  // The sides are compared as doubles, before the casts, so a huge box cannot overflow Integer.
  if (!(w <= kMaxInsetSide) || !(h <= kMaxInsetSide) || Int64(w) * Int64(h) > kMaxInsetPixels) return nullptr;
  const Integer W = Integer(w), H = Integer(h);
  Origin = {Integer(x0), Integer(y0)};
  // The shape's coverage (alpha 0 to 255) moved by (DX, DY), on the plane.
  const auto cover = [&](double DX, double DY) {
    std::unique_ptr<TBitmap> bmp(CreateBitmap32(W, H, 0));
    std::unique_ptr<THtCanvas> c(Class->Create());
    THtCanvasScene scene;
    scene.Init(&bmp->Canvas(), {0, 0, W, H});
    c->BeginScene(scene);
    std::unique_ptr<THtBrush> brush(Class->BrushClass()->Create(0xFFFFFFFF));
    c->SetSmoothingMode(true);
    // User position x lands on plane column x + DX - x0.
    c->TranslateTransform(Single(DX - x0), Single(DY - y0));
    if (Path)
      c->FillPath(brush.get(), Path);
    else if (Props.MaxBorderRadius >= 1)
      c->FillRoundRect(brush.get(), R, Props.MaxBorderRadius, Props.MaxBorderRadius);
    else
      c->FillRectangle(brush.get(), R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    c->EndScene();
    return bmp;
  };
  std::unique_ptr<TBitmap> moved = cover(Props.HOffset, Props.VOffset), own = cover(0, 0);
  // The shadow falls from everything outside the moved shape, blurred, and shows
  // inside the shape only.
  std::vector<float> plane(size_t(W) * size_t(H));
  for (Integer y = 0; y < H; ++y) {
    const Byte* row = moved->ScanLine(y);
    // Coverage is inverted: 1 outside the moved shape, 0 inside, fractions on its smooth edge.
    for (Integer x = 0; x < W; ++x) plane[size_t(y) * size_t(W) + size_t(x)] = 1 - row[4 * x + 3] / 255.0f;
  }
  GaussianBlurPlane(plane, W, H, sigma);
  const Cardinal c = Props.Color;
  const double ca = (c >> 24) / 255.0;
  for (Integer y = 0; y < H; ++y) {
    const Byte* in = own->ScanLine(y);
    // The moved bitmap's alpha already lives in the plane, so its rows can take the result.
    Byte* out = moved->ScanLine(y);
    for (Integer x = 0; x < W; ++x) {
      // With plane 0.5, full coverage and colour 0x80FF0000, a is about 0.251, which stores red 64
      // and alpha 64. Masking after the blur keeps the shape's own edge sharp.
      const double a = std::clamp(double(plane[size_t(y) * size_t(W) + size_t(x)]) * in[4 * x + 3] / 255.0, 0.0, 1.0) * ca;
      out[4 * x] = Byte(std::lround((c & 255) * a));
      out[4 * x + 1] = Byte(std::lround(((c >> 8) & 255) * a));
      out[4 * x + 2] = Byte(std::lround(((c >> 16) & 255) * a));
      out[4 * x + 3] = Byte(std::lround(255 * a));
    }
  }
  return moved;
}
