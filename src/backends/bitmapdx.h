// The Direct2D back end's off-screen bitmap: a VCL bitmap drawn onto a target
// device context with block transfers.
#pragma once

#include <memory>

#include "draw/page.h"

class TBitmap;

class THtBitmapDX : public THtBitmap {
  VM_CLASS(THtBitmapDX, THtBitmap)
 public:
  THtBitmapDX(Integer AWidth, Integer AHeight, bool DIB);
  ~THtBitmapDX() override;

  Integer Height() const override;
  Integer Width() const override;
  // The bitmap's VCL canvas.
  TObject* Canvas() const override;
  // A translucent colour fills R premultiplied; an opaque one fills the whole bitmap.
  void FillRect(const TRect& R, Cardinal Color) override;
  // Copies R of a VCL canvas to the bitmap's top left.
  void CopyFromCanvas(TObject* Canvas, const TRect& R) override;
  // Onto a VCL canvas at R (rounded): copied when opaque at its own size, else
  // stretched and blended with Alpha and, with AlphaBlend, the pixels' own alpha.
  void DrawOnCanvas(TObject* Canvas, const TRectF& R, Byte Alpha, bool AlphaBlend) override;
  void SetSize(Integer NewWidth, Integer NewHeight) override;

  Cardinal BGColor = 0;
  std::unique_ptr<TBitmap> Bitmap;
};
