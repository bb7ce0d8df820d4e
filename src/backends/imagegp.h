// The GDI+-role canvas's pictures and off-screen bitmaps. A picture keeps its
// encoded bytes, decodes them into a GDI+ image and steps the frames of an
// animation by elapsed time; SVG bytes are kept undecoded for the document
// engine to draw as a vector image.
#pragma once

#include <memory>
#include <vector>

#include "backends/bitmapdx.h"
#include "draw/image.h"
#include "gdiplus/gdiplus.h"

class TBytesStream;
class TMetafile;

class THtImageGP : public THtImage {
  VM_CLASS(THtImageGP, THtImage)
 public:
  THtImageGP();
  ~THtImageGP() override;
  TStream* GetStream() const override;
  // Empty bytes load with nothing to draw; bytes no codec reads leave an image
  // of 0 x 0 that counts as loaded. Raises Exception with the status number when
  // an animation's delays cannot be read.
  void LoadFromBytes(const TBytes& ABytes, bool AFlag = false) override;
  // True when the shown frame changed.
  bool AdvanceFrame(Integer ElapsedMS) override;
  void SelectFrame() override;
  // The metafile drawn at its own pixel size (an empty image when that is beyond
  // the raster's limits). Raises ERangeError for 2^32 pixels or more.
  void LoadFromMetafile(TMetafile* Meta);

  GpImage* GPImage() const { return FGPImage.get(); }
  Integer FrameCount() const { return FFrameCount; }
  Integer Frame() const { return FFrame; }
  Integer ActiveFrame() const { return Integer(FActiveFrame); }
  // Hundredths of a second per frame, zeros replaced.
  const std::vector<Cardinal>& Delays() const { return FDelays; }
  // The sum of the delays.
  Integer Duration = 0;

 private:
  // A Windows bitmap kept at 24 or 32 bits, others redrawn opaque at 32 bits;
  // false when the bytes are not read so.
  bool LoadBitmapBytes(const TBytes& ABytes);
  std::unique_ptr<GpImage> FGPImage;
  Integer FFrameCount = 1;
  Cardinal FActiveFrame = 0;
  Integer FFrame = 0;
  std::vector<Cardinal> FDelays;
  std::unique_ptr<TBytesStream> FStream;
  Integer FElapsed = 0;
};

// The off-screen bitmap: the default canvas's, with the fill of the GDI+ role (a
// 32-bit bitmap is filled premultiplied whatever the colour's alpha).
class THtBitmapGP : public THtBitmapDX {
  VM_CLASS(THtBitmapGP, THtBitmapDX)
 public:
  using THtBitmapDX::THtBitmapDX;
  void FillRect(const TRect& R, Cardinal Color) override;
};
