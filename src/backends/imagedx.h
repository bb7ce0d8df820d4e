// The default canvas's pictures: encoded bytes decoded through the imaging role,
// the first frame kept as an imaging bitmap, and for animations every frame's
// rectangle, delay, disposal and transparency, composed onto a bitmap of their
// own and advanced by elapsed time.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "d2d/wincodec.h"
#include "draw/image.h"

class THtCanvasDX;
class TBytesStream;

struct TDXFrameProp {
  TRect R;               // on the logical screen
  Integer Delay = 0;     // milliseconds
  Integer Disposal = 0;  // the GIF disposal code, 0 when unknown
  bool Transparent = false;
};

class THtImageDX : public THtImage {
  VM_CLASS(THtImageDX, THtImage)
 public:
  THtImageDX();
  ~THtImageDX() override;

  TStream* GetStream() const override;
  // SVG bytes are kept undecoded; bytes no codec reads leave the picture unloaded
  // without an error.
  void LoadFromBytes(const TBytes& ABytes, bool AFlag = false) override;
  // True when the animation moved to another frame.
  bool AdvanceFrame(Integer Elapsed) override;
  // Not yet at the end of its last loop.
  bool Playing() const override { return Animated && FFrame.load(std::memory_order_relaxed) < Integer(FFrameCount); }

  Integer GetFrameDelay(Integer Index) const;
  // Composes the current frame over the frames before it and makes the bitmap
  // of Target from the composition.
  void ComposeFrame(ID2D1RenderTarget* Target);
  void ReadFrameProps();

  Integer FrameCount() const { return Integer(FFrameCount); }
  Integer CurrentFrame() const { return FFrame.load(std::memory_order_relaxed); }
  Integer LoopsLeft() const { return FLoopsLeft; }
  Integer Delay() const { return FDelay; }
  const std::vector<TDXFrameProp>& Frames() const { return FFrames; }
  // The composition of the frames so far (nil before the first ComposeFrame).
  IWICBitmap* CanvasBitmap() const { return FCanvasBitmap.get(); }

 private:
  friend class THtCanvasDX;

  IPtr<IWICBitmap> FWicBitmap;
  IPtr<ID2D1Bitmap> FBitmap;
  Integer FDelay = 10;
  Cardinal FFrameCount = 0;
  Integer FLoopsLeft = 0;
  Cardinal FRenderedFrame = Cardinal(-1);
  // Advanced on the animation thread while a paint composes it.
  std::atomic<Integer> FFrame{0};
  IPtr<IWICBitmapDecoder> FDecoder;
  Integer FElapsed = 0;
  std::unique_ptr<TBytesStream> FStream;
  std::vector<TDXFrameProp> FFrames;
  IPtr<ID2D1RenderTarget> FFrameTarget;
  Int64 FContextVersion = 0;
  IPtr<IWICBitmap> FCanvasBitmap;
};

// Raises EInvalidGraphic "Invalid image. Error <code>" for a failure code.
void CheckImageResult(HRESULT Code);
