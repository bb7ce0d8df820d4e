// The VCL picture classes of the GDI role: encoded pictures (BMP, JPEG, PNG, GIF
// and icons) decoded into pixels that draw stretched onto a canvas. A GIF plays
// its frames on a main-loop timer; the clock the timer reads can be replaced.
#pragma once

#include <memory>
#include <vector>

#include "rtl/lists.h"
#include "vcl/extctrls.h"
#include "vcl/graphics.h"

class GpImage;
class TRasterSurface;
class TStream;

class TGraphic : public TObject {
  VM_CLASS(TGraphic, TObject)
 public:
  TGraphic();
  ~TGraphic() override;
  Integer Width() const;
  Integer Height() const;
  bool Empty() const { return !FImage; }
  // Pixels kept as they are when set; an icon sets it before loading to take
  // its mask.
  bool Transparent = false;
  // Reads the stream from its position to its end; raises EInvalidGraphic for
  // bytes that are not a picture of the class's kind (the graphic stays empty).
  void LoadFromStream(TStream& S);
  virtual void LoadFromBytes(const Byte* P, size_t N) = 0;
  // Stretched into R of the canvas, blended by the pixels' alpha.
  virtual void Draw(TCanvas& C, const TRect& R) const;
  // The pixels of the shown frame (nil when empty).
  TRasterSurface* Surface() const;

 protected:
  // Decodes with the shared codecs; the image must be of one of Kinds.
  void Decode(const Byte* P, size_t N, bool (*IsKind)(const Byte*, size_t));
  std::unique_ptr<GpImage> FImage;
};

class TBitmapGraphic : public TGraphic {
  VM_CLASS(TBitmapGraphic, TGraphic)
 public:
  void LoadFromBytes(const Byte* P, size_t N) override;
};

class TJPEGImage : public TGraphic {
  VM_CLASS(TJPEGImage, TGraphic)
 public:
  void LoadFromBytes(const Byte* P, size_t N) override;
};

class TPngImage : public TGraphic {
  VM_CLASS(TPngImage, TGraphic)
 public:
  void LoadFromBytes(const Byte* P, size_t N) override;
};

// An icon file: the largest entry (PNG or Windows bitmap with its mask).
// Entries lying outside the file are passed over.
class TIcon : public TGraphic {
  VM_CLASS(TIcon, TGraphic)
 public:
  void LoadFromBytes(const Byte* P, size_t N) override;
};

class TGIFImage : public TGraphic {
  VM_CLASS(TGIFImage, TGraphic)
 public:
  TGIFImage();
  ~TGIFImage() override;
  void LoadFromBytes(const Byte* P, size_t N) override;
  Integer FrameCount() const;
  Integer Frame() const { return FFrame; }
  // Milliseconds of each frame at normal speed.
  const std::vector<Cardinal>& Delays() const { return FDelays; }
  bool Animate() const { return FAnimate; }
  // Plays (or stops) the frames on the timer from the current clock time.
  void SetAnimate(bool Value);
  // Percent of the normal speed (at least 1).
  Integer AnimationSpeed = 100;
  // Raised once for every frame change.
  TNotifyEvent OnChange;
  // Steps to the frame the clock has reached (the timer calls it).
  void Tick();

  // Milliseconds of a monotonic clock; replaceable for tests (nil: the system's).
  static Int64 (*Clock)();

 private:
  Int64 Now() const;
  void Rearm(Int64 Now);
  std::vector<Cardinal> FDelays;
  Integer FFrame = 0;
  bool FAnimate = false;
  Int64 FFrameStart = 0;
  std::unique_ptr<TTimer> FTimer;
};
