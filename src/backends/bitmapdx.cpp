/*
 * Keeps an off-screen picture in a VCL bitmap and moves pixels between it and other VCL canvases
 * through GDI. Size and canvas are read straight from that bitmap, so SetSize changes what filling
 * and drawing work on. DrawOnCanvas uses a plain copy where it can and the blending transfer
 * otherwise. A canvas of another class is ignored.
 */
#include "backends/bitmapdx.h"

#include <cmath>

#include "draw/bitmaphelpers.h"
#include "vcl/graphics.h"

VM_IMPLEMENT_CLASS(THtBitmapDX)

namespace {
// The run time's rounding: halves to even.
Integer RoundEven(Single V) { return Integer(std::nearbyint(V)); }
}  // namespace

THtBitmapDX::THtBitmapDX(Integer AWidth, Integer AHeight, bool DIB)
    : THtBitmap(AWidth, AHeight, DIB), Bitmap(std::make_unique<TBitmap>()) {
  Bitmap->SetPixelFormat(DIB ? pf32bit : pfDevice);
  SetSize(AWidth, AHeight);
}

THtBitmapDX::~THtBitmapDX() = default;

Integer THtBitmapDX::Height() const { return Bitmap->Height(); }
Integer THtBitmapDX::Width() const { return Bitmap->Width(); }
TObject* THtBitmapDX::Canvas() const { return &Bitmap->Canvas(); }

void THtBitmapDX::SetSize(Integer NewWidth, Integer NewHeight) {
  // Negative sizes become 0, so a caller may pass a difference that went below zero.
  Bitmap->SetSize(std::max(NewWidth, 0), std::max(NewHeight, 0));
}

void THtBitmapDX::FillRect(const TRect& R, Cardinal Color) {
  // The top byte is the alpha: 0x80FF0000 lies below the limit and goes to FillBitmapRect, while
  // alpha 255 takes the solid brush.
  if (Color < 0xFF000000u) {
    FillBitmapRect(Bitmap.get(), R, Color);
  } else {
    TCanvas& c = Bitmap->Canvas();
    c.SetBrushStyle(bsSolid);
    c.SetBrushColor(RGB((Color >> 16) & 255, (Color >> 8) & 255, Color & 255));
    c.FillRect({0, 0, Bitmap->Width(), Bitmap->Height()});
  }
  BGColor = Color;
}

void THtBitmapDX::CopyFromCanvas(TObject* Canvas, const TRect& R) {
  auto* c = dynamic_cast<TCanvas*>(Canvas);
  if (!c) return;
  BitBlt(Bitmap->Canvas().Handle(), 0, 0, R.Width(), R.Height(), c->Handle(), R.Left, R.Top, SRCCOPY);
}

void THtBitmapDX::DrawOnCanvas(TObject* Canvas, const TRectF& R, Byte Alpha, bool AlphaBlend) {
  auto* c = dynamic_cast<TCanvas*>(Canvas);
  // A canvas that cannot draw now (not bound to a surface): nothing is drawn.
  if (!c || !c->Handle()) return;
  // Each edge is rounded by itself, so the size can change: 1.5 to 10.5 becomes 2 to 10, 8 pixels
  // instead of 9, and the picture is then stretched.
  const TRect r{RoundEven(R.Left), RoundEven(R.Top), RoundEven(R.Right), RoundEven(R.Bottom)};
  try {
    if (Alpha == 255 && !AlphaBlend && r.Width() == Width() && r.Height() == Height()) {
      BitBlt(c->Handle(), r.Left, r.Top, Width(), Height(), Bitmap->Canvas().Handle(), 0, 0, SRCCOPY);
      return;
    }
    BLENDFUNCTION b;
    b.SourceConstantAlpha = Alpha;
    b.AlphaFormat = AlphaBlend ? AC_SRC_ALPHA : 0;
    if (!::AlphaBlend(c->Handle(), r.Left, r.Top, r.Width(), r.Height(), Bitmap->Canvas().Handle(), 0, 0, Width(),
                      Height(), b))
      RaiseLastOSError(EINVAL);
  } catch (const EInvalidOperation&) {
    // A canvas that cannot draw now: nothing is drawn.
  }
}
