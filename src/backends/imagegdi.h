// The GDI-role canvas's pictures and off-screen bitmaps: encoded bytes decoded
// into a VCL graphic (a GIF animates on its own timer), and a VCL bitmap drawn
// with block transfers.
#pragma once

#include <memory>

#include "backends/bitmapdx.h"
#include "draw/image.h"
#include "vclimages/graphicimages.h"

class TBytesStream;

class THtImageGDI : public THtImage {
  VM_CLASS(THtImageGDI, THtImage)
 public:
  THtImageGDI();
  // An animation stops before the graphic goes.
  ~THtImageGDI() override;
  TStream* GetStream() const override;
  // Fewer than 10 bytes, SVG, TIFF, unknown kinds and bytes that do not decode
  // load nothing.
  void LoadFromBytes(const TBytes& ABytes, bool AFlag = false) override;
  // True when the GIF's timer has moved to another frame since the last call;
  // the elapsed time is not used.
  bool AdvanceFrame(Integer ElapsedMS) override;

  Integer FFrameCount = 0;
  Integer FFrame = 0;
  Integer FNextFrame = 0;
  std::unique_ptr<TBytesStream> FStream;
  std::unique_ptr<TGraphic> FGraphic;
};

// The default canvas's bitmap with the GDI role's fill and drawing: an opaque
// fill of the whole bitmap, and a plain copy or stretch without alpha.
class THtBitmapGDI : public THtBitmapDX {
  VM_CLASS(THtBitmapGDI, THtBitmapDX)
 public:
  using THtBitmapDX::THtBitmapDX;
  // The colour's alpha plays no part; R is not consulted.
  void FillRect(const TRect& R, Cardinal Color) override;
  // Alpha and AlphaBlend are not used.
  void DrawOnCanvas(TObject* Canvas, const TRectF& R, Byte Alpha, bool AlphaBlend) override;
};
