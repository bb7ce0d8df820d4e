#include "draw/bitmaphelpers.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "vcl/graphics.h"

namespace {
// MulDiv(v, a, 255): rounded, halves away from zero.
Cardinal Premultiply(Cardinal v, Cardinal a) { return (v * a * 2 + 255) / 510; }
}  // namespace

TBitmap* CreateBitmap32(Integer Width, Integer Height, Cardinal Color) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(Width > 0 ? Width : 0, Height > 0 ? Height : 0);
  if (Color != 0) FillBitmapRect(b.get(), {0, 0, b->Width(), b->Height()}, Color);
  return b.release();
}

void FillBitmapRect(TBitmap* Bitmap, const TRect& R, Cardinal Color) {
  if (!Bitmap) return;
  const Integer l = std::max(R.Left, 0), t = std::max(R.Top, 0);
  const Integer r = std::min(R.Right, Bitmap->Width()), b = std::min(R.Bottom, Bitmap->Height());
  if (l >= r || t >= b) return;
  const Cardinal a = Color >> 24;
  const Cardinal v = a << 24 | Premultiply((Color >> 16) & 255, a) << 16 | Premultiply((Color >> 8) & 255, a) << 8 |
                     Premultiply(Color & 255, a);
  for (Integer y = t; y < b; ++y) {
    Byte* row = Bitmap->ScanLine(y) + size_t(l) * 4;
    for (Integer x = l; x < r; ++x, row += 4) std::memcpy(row, &v, 4);
  }
}

void SetBitmapAlphaExceptColor(TBitmap* Bitmap, Byte Alpha, Cardinal KeyColor) {
  if (!Bitmap) return;
  const Cardinal key = KeyColor & 0xFFFFFF;
  for (Integer y = 0; y < Bitmap->Height(); ++y) {
    Byte* row = Bitmap->ScanLine(y);
    for (Integer x = 0; x < Bitmap->Width(); ++x, row += 4) {
      Cardinal v;
      std::memcpy(&v, row, 4);
      if ((v & 0xFFFFFF) != key) row[3] = Alpha;
    }
  }
}
