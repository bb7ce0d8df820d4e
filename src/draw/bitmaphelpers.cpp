/*
 * Creates, fills, mirrors and blurs 32-bit bitmaps in place; fill colours come in with plain
 * components and are stored premultiplied by alpha. BlurBitmap ties the parts together: it blurs
 * corners from the bitmap's own pixels, then writes the four straight edges from one computed
 * cross-section. The helpers clip to the bitmap, but some take Right and Bottom as inclusive and
 * others as exclusive, so check this before passing a rectangle on.
 */
#include "draw/bitmaphelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/colormath.h"
#include "core/colors.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

namespace {

// MulDiv(v, a, 255): rounded, halves away from zero.
Cardinal Premultiply(Cardinal v, Cardinal a) { return (v * a * 2 + 255) / 510; }

// Scales each colour channel by alpha and keeps alpha itself: 0x80FF0000 becomes 0x80800000, as
// 255 * 128 / 255 is 128. Alpha 0 gives 0 whatever the colour.
Cardinal PremultipliedColor(Cardinal Color) {
  const Cardinal a = Color >> 24;
  return a << 24 | Premultiply((Color >> 16) & 255, a) << 16 | Premultiply((Color >> 8) & 255, a) << 8 |
         Premultiply(Color & 255, a);
}

// The cast assumes four bytes per pixel and nothing here checks it; of the helpers below, only
// BlurBitmap tests the format.
Cardinal* Row(TBitmap* B, Integer Y) { return reinterpret_cast<Cardinal*>(B->ScanLine(Y)); }

bool Is32Bit(const TBitmap* B) { return B->PixelFormat() == pf32bit || B->PixelFormat() == pfDevice; }

}  // namespace

// A negative Color has its top bit set and carries a theme colour index in its low byte:
// 0x80000005 looks up entry 5.
Cardinal StyledColorToARGB(TObject* /*Control*/, Integer Color) {
  // Visual-style services are never enabled: the base colour, opaque.
  if (Color < 0) return ThemeColorProc()(Color & 0xFF) | 0xFF000000u;
  return ColorRefToARGB(Cardinal(Color));
}

// The caller owns the result. Negative sizes become 0, and a Color of 0 skips the fill.
TBitmap* CreateBitmap32(Integer Width, Integer Height, Cardinal Color) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(Width > 0 ? Width : 0, Height > 0 ? Height : 0);
  if (Color != 0) FillBitmapRect(b.get(), {0, 0, b->Width(), b->Height()}, Color);
  return b.release();
}

// Right and Bottom are exclusive. An empty or inverted rectangle, or one outside the bitmap, draws
// nothing; existing pixels are overwritten, not blended.
void FillBitmapRect(TBitmap* Bitmap, const TRect& R, Cardinal Color) {
  if (!Bitmap) return;
  const Integer l = std::max(R.Left, 0), t = std::max(R.Top, 0);
  const Integer r = std::min(R.Right, Bitmap->Width()), b = std::min(R.Bottom, Bitmap->Height());
  if (l >= r || t >= b) return;
  const Cardinal v = PremultipliedColor(Color);
  for (Integer y = t; y < b; ++y) std::fill(Row(Bitmap, y) + l, Row(Bitmap, y) + r, v);
}

// Replaces the alpha byte only; the colour bytes are not rescaled to the new alpha.
void SetBitmapAlpha(TBitmap* Bitmap, Byte A) {
  if (!Bitmap) return;
  for (Integer y = 0; y < Bitmap->Height(); ++y) {
    Cardinal* p = Row(Bitmap, y);
    for (Integer x = 0; x < Bitmap->Width(); ++x) p[x] = (p[x] & 0x00FFFFFF) | Cardinal(A) << 24;
  }
}

// The comparison ignores alpha on both sides, so a matching pixel keeps whatever alpha it had.
void SetBitmapAlphaExceptColor(TBitmap* Bitmap, Byte A, Cardinal Key) {
  if (!Bitmap) return;
  Key &= 0x00FFFFFF;
  for (Integer y = 0; y < Bitmap->Height(); ++y) {
    Cardinal* p = Row(Bitmap, y);
    for (Integer x = 0; x < Bitmap->Width(); ++x)
      if ((p[x] & 0x00FFFFFF) != Key) p[x] = (p[x] & 0x00FFFFFF) | Cardinal(A) << 24;
  }
}

// Repeats one row of ready-made pixels over rows Top to Bottom, both inclusive, as are Left and
// Right. Column x takes Data[Offset + x - Left], and the values are stored as given, without
// premultiplying.
void FillBitmapRectFromRow(TBitmap* Bitmap, Integer Top, Integer Bottom, const Cardinal* Data, Integer DataCount,
                           Integer Left, Integer Right, Integer Offset) {
  if (!Bitmap || !Data) return;
  const Integer t = std::max(Top, 0), b = std::min(Bottom, Bitmap->Height() - 1);
  // Columns whose data index lies outside the data are not written.
  Integer l = std::max(Left, 0), r = std::min(Right, Bitmap->Width() - 1);
  // These two limits keep the index within 0 .. DataCount - 1. With Left 10, Offset -3 and
  // DataCount 5, only columns 13 to 17 are written.
  l = std::max(l, Left - Offset);
  r = std::min(r, Left - Offset + DataCount - 1);
  if (l > r) return;
  for (Integer y = t; y <= b; ++y) std::memcpy(Row(Bitmap, y) + l, Data + Offset + (l - Left), size_t(r - l + 1) * 4);
}

// The vertical counterpart of FillBitmapRectFromRow: row y is filled with the single value
// Data[Offset + y - Top], again with inclusive bounds.
void FillBitmapRectFromColumn(TBitmap* Bitmap, Integer Left, Integer Right, Integer Top, Integer Bottom,
                              Integer Offset, const Cardinal* Data, Integer DataCount) {
  if (!Bitmap || !Data) return;
  const Integer l = std::max(Left, 0), r = std::min(Right, Bitmap->Width() - 1);
  Integer t = std::max(Top, 0), b = std::min(Bottom, Bitmap->Height() - 1);
  t = std::max(t, Top - Offset);
  b = std::min(b, Top - Offset + DataCount - 1);
  if (l > r) return;
  for (Integer y = t; y <= b; ++y) std::fill(Row(Bitmap, y) + l, Row(Bitmap, y) + r + 1, Data[Offset + (y - Top)]);
}

// Copies the rows of R upside down, its last row landing on DestTop. Source and destination rows
// must not overlap, or rows already overwritten would be read back as source.
void MirrorBitmapRows(TBitmap* Bitmap, const TRect& R, Integer DestTop) {
  if (!Bitmap) return;
  const Integer l = std::max(R.Left, 0), r = std::min(R.Right, Bitmap->Width() - 1);
  if (r - l < 1) return;
  const Integer h = R.Bottom - R.Top;
  for (Integer k = 0; k < h; ++k) {
    const Integer d = DestTop + k, s = R.Bottom - 1 - k;
    // The destination row only grows, so nothing after this one can fit, whereas a row above the
    // bitmap may be followed by visible ones.
    if (d >= Bitmap->Height()) break;
    if (d < 0 || s < 0 || s >= Bitmap->Height()) continue;
    std::memmove(Row(Bitmap, d) + l, Row(Bitmap, s) + l, size_t(r - l) * 4);
  }
}

// Copies the columns of R in reverse order, the last one landing on DestLeft. Pixels move one by
// one within a row, so here too the two ranges must not overlap.
void MirrorBitmapColumns(TBitmap* Bitmap, const TRect& R, Integer DestLeft) {
  if (!Bitmap) return;
  const Integer last = std::min(DestLeft + (R.Right - R.Left) - 1, Bitmap->Width() - 1);
  const Integer t = std::max(R.Top, 0), b = std::min(R.Bottom, Bitmap->Height());
  for (Integer y = t; y < b; ++y) {
    Cardinal* p = Row(Bitmap, y);
    for (Integer d = std::max(DestLeft, 0); d <= last; ++d) {
      const Integer s = R.Right - 1 - (d - DestLeft);
      if (s >= 0 && s < Bitmap->Width()) p[d] = p[s];
    }
  }
}

// Blurs rows first, then columns over the result of the rows. R is inclusive on all sides, and a
// clipped area only one pixel wide or high is left alone.
void BlurBitmapRect(TBitmap* Bitmap, const TBlurKernel& Kernel, const TRect& R, const TRect& Inner) {
  if (!Bitmap) return;
  const Integer x0 = std::max(R.Left, 0), x1 = std::min(R.Right, Bitmap->Width() - 1);
  const Integer y0 = std::max(R.Top, 0), y1 = std::min(R.Bottom, Bitmap->Height() - 1);
  if (x1 - x0 < 1 || y1 - y0 < 1) return;
  const Integer w = Bitmap->Width(), h = Bitmap->Height();
  std::vector<Cardinal> scratch(size_t(std::max(w, h)));
  for (Integer y = y0; y <= y1; ++y) {
    Cardinal* p = Row(Bitmap, y);
    if (PixelsDiffer(p + x0, p[x0], x1 - x0 + 1)) BlurPixelRun(p, w - 1, Kernel, scratch.data(), x0, x1, Inner.Left, Inner.Right);
  }
  std::vector<Cardinal> column(static_cast<size_t>(h));
  for (Integer x = x0; x <= x1; ++x) {
    // Columns of Inner, both ends included, get no vertical pass. An Inner of all -1 excludes
    // nothing, as x is never negative.
    if (x >= Inner.Left && x <= Inner.Right) continue;
    for (Integer y = y0; y <= y1; ++y) column[size_t(y)] = Row(Bitmap, y)[x];
    if (!PixelsDiffer(column.data() + y0, column[size_t(y0)], y1 - y0 + 1)) continue;
    BlurPixelRun(column.data(), h - 1, Kernel, scratch.data(), y0, y1, Inner.Top, Inner.Bottom);
    for (Integer y = y0; y <= y1; ++y) Row(Bitmap, y)[x] = column[size_t(y)];
  }
}

// Radius is also an output: it is clamped to 0..100 even when the area turns out empty. Area is
// set only on success.
bool BackdropBlurArea(const TRectF& R, const TRect& Clip, Single& Radius, TRect& Area) {
  if (!std::isfinite(R.Left) || !std::isfinite(R.Top) || !std::isfinite(R.Right) || !std::isfinite(R.Bottom) ||
      !std::isfinite(Radius))
    return false;
  Radius = std::clamp(Radius, 0.f, 100.f);
  const double grow = std::round(2.0 * Radius);
  // Both rectangles grow by twice the radius before they are intersected. With Radius 5, R
  // spanning 10..50 and Clip 0..30 horizontally, the result is 0..40. Working in double lets huge
  // coordinates be clipped before the conversion to Integer.
  const double l = std::max(std::round(double(R.Left)) - grow, double(Clip.Left) - grow);
  const double t = std::max(std::round(double(R.Top)) - grow, double(Clip.Top) - grow);
  const double r = std::min(std::round(double(R.Right)) + grow, double(Clip.Right) + grow);
  const double b = std::min(std::round(double(R.Bottom)) + grow, double(Clip.Bottom) + grow);
  if (!(l < r) || !(t < b)) return false;
  Area = {Integer(l), Integer(t), Integer(r), Integer(b)};
  return true;
}

void BlurBitmap(TBitmap* Bitmap, const TRect& R, Single Radius, Cardinal Color, Integer CornerRadius,
                bool SameCorners) {
  // Written as a negated test so that a NaN radius also returns here.
  if (!Bitmap || !(Radius >= 0.1f)) return;
  if (!Is32Bit(Bitmap)) throw Exception(u"Blur only works for 32-bit bitmaps");
  // The kernel's own limit; larger radii blur no further.
  Radius = std::min(Radius, 999.0f);
  CornerRadius = std::clamp(CornerRadius, 0, 10000);
  const Cardinal color = PremultipliedColor(Color);
  TBlurKernel kernel;
  BuildGaussianKernel(kernel, Radius, 255, 1);
  // Half the size of a corner square. With Radius 5 and no corner radius m is 10, so a shape under
  // 22 pixels wide or high has no usable middle and is blurred as a whole.
  const Integer m = std::max(2 * CornerRadius, Integer(std::ceil(2 * Radius)));
  const TRect inner{R.Left + m, R.Top + m, R.Right - m, R.Bottom - m};
  if (inner.Right - inner.Left < 2 || inner.Bottom - inner.Top < 2) {
    BlurBitmapRect(Bitmap, kernel, {R.Left - m, R.Top - m, R.Right + m, R.Bottom + m}, {-1, -1, -1, -1});
    return;
  }
  const Integer e = std::max(Integer(std::ceil(Radius)), 2 * CornerRadius);
  // With Radius 5 and no corner radius, e is 5, w is 10 and L is 40: the step is empty at 0..9 and
  // coloured from 10 on.
  const Integer w = 2 * e, L = 8 * e;
  // The cross-section of a blurred edge: rising from outside to inside over
  // 0 .. 2w - 1 (the edge at w), falling again from L - 2w - 1 on (the edge at 3w).
  // Both halves come from one blurred step, so that a band of only 2w (twice the
  // radius) does not pull the inside below the colour.
  std::vector<Cardinal> step(size_t(L + 1), 0), scratch(size_t(L + 1)), profile(size_t(L + 1), 0);
  std::fill(step.begin() + w, step.end(), color);
  BlurPixelRun(step.data(), L, kernel, scratch.data(), 0, L, -1, -1);
  // With w = 10, entry 20 repeats step[19] and entry 39 repeats step[0]; the maximum keeps the
  // last entry, 40, from reading step[-1].
  for (Integer p = 0; p <= L; ++p) profile[size_t(p)] = p < 2 * w ? step[size_t(p)] : step[size_t(std::max(L - 1 - p, 0))];
  const TRect corner{R.Left - m, R.Top - m, R.Left + m, R.Top + m};
  BlurBitmapRect(Bitmap, kernel, corner, inner);
  // A corner cut off by the bitmap's border lacks pixels the other corners may need, so it cannot
  // serve as the pattern.
  const bool cornerInside =
      corner.Left >= 0 && corner.Top >= 0 && corner.Right <= Bitmap->Width() && corner.Bottom <= Bitmap->Height();
  const bool mirrored = SameCorners && cornerInside;
  if (mirrored) {
    // Mirrored about the shape's edges (between rows R.Bottom - 1 and R.Bottom,
    // columns R.Right - 1 and R.Right): row s lands on R.Top + R.Bottom - 1 - s.
    MirrorBitmapRows(Bitmap, corner, R.Bottom - m);
    MirrorBitmapColumns(Bitmap, corner, R.Right - m);
    // Has to come last: it reads the top right corner that the column mirroring has just written.
    MirrorBitmapRows(Bitmap, {R.Right - m, R.Top - m, R.Right + m, R.Top + m}, R.Bottom - m);
  } else {
    // The skipped columns and rows of BlurBitmapRect are inclusive: the corners'
    // first column and row (R.Right - m, R.Bottom - m) are theirs, not the edges'.
    const TRect skip{inner.Left, inner.Top, inner.Right - 1, inner.Bottom - 1};
    for (const TPoint c : {TPoint{R.Left, R.Bottom}, TPoint{R.Right, R.Top}, TPoint{R.Right, R.Bottom}})
      BlurBitmapRect(Bitmap, kernel, {c.X - m, c.Y - m, c.X + m, c.Y + m}, skip);
  }
  // Every edge takes the same cross-section (the right and bottom ones mirrored),
  // so that the four come out alike.
  const Integer n = L + 1;
  // The edges are written after the corners and cover only the span between them. Column R.Left
  // receives profile[w], the first entry inside the shape.
  FillBitmapRectFromRow(Bitmap, R.Top + m + 1, R.Bottom - m - 1, profile.data(), n, R.Left - w, R.Left + w - 1, 0);
  // The offset puts the falling edge on R.Right: with w = 10 and L = 40 it is 19, so column
  // R.Right - 1 takes entry 29, the last inside, and R.Right takes entry 30.
  FillBitmapRectFromRow(Bitmap, R.Top + m, R.Bottom - m - 1, profile.data(), n, R.Right - w - 1, R.Right + w - 1,
                        L - 2 * w - 1);
  FillBitmapRectFromColumn(Bitmap, R.Left + m, R.Right - m - 1, R.Top - w, R.Top + w, 0, profile.data(), n);
  FillBitmapRectFromColumn(Bitmap, R.Left + m, R.Right - m - 1, R.Bottom - w - 1, R.Bottom + w - 1, L - 2 * w - 1,
                           profile.data(), n);
}
