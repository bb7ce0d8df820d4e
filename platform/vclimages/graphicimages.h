// The VCL picture classes of the GDI role: encoded pictures (BMP, JPEG, PNG, GIF
// and icons) decoded into pixels that draw stretched onto a canvas. A GIF plays
// its frames on a main-loop timer; the clock the timer reads can be replaced.
#pragma once

#include <memory>
#include <vector>

#include "rtl/lists.h"
#include "vcl/extctrls.h"
#include "vcl/graphics.h"

class GpMetafileRecorder;
class TRasterContext;
class TRasterFontSet;
struct TRasterMatrix;

class GpImage;
class TRasterSurface;
class TStream;

class TGraphic : public TObject {
  VM_CLASS(TGraphic, TObject)
 public:
  TGraphic();
  ~TGraphic() override;
  virtual Integer Width() const;
  virtual Integer Height() const;
  virtual bool Empty() const { return !FImage; }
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
  virtual TRasterSurface* Surface() const;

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

// An enhanced metafile: its file bytes, played as vectors onto a canvas; the
// pixels are drawn only when asked for (Surface), at the metafile's own size.
class TMetafile : public TGraphic {
  VM_CLASS(TMetafile, TGraphic)
 public:
  TMetafile();
  ~TMetafile() override;
  // Raises EInvalidGraphic for bytes without a metafile header; the records
  // themselves are read when played (what cannot be read is left out).
  void LoadFromBytes(const Byte* P, size_t N) override;
  void SaveToStream(TStream& S) const;
  Integer Width() const override { return FWidth; }
  Integer Height() const override { return FHeight; }
  bool Empty() const override { return FBytes.empty(); }
  void Draw(TCanvas& C, const TRect& R) const override;
  TRasterSurface* Surface() const override;
  // The size a recording gets (logical pixels at DPI); no effect on loaded bytes.
  void SetSize(Integer AWidth, Integer AHeight, Integer ADPI = 96);
  Integer DPI() const { return FDPI; }
  const TBytes& Bytes() const { return FBytes; }
  // New file bytes (a finished recording or patched records); the size is read
  // from their header.
  void SetBytes(TBytes ABytes);
  // The bytes handed out (the metafile is empty until SetBytes).
  TBytes TakeBytes();
  // A document's own fonts its text was recorded in (kept with new bytes): played
  // in this process, such text keeps its face.
  void SetFontSets(std::vector<IPtr<TRasterFontSet>> Sets);
  // Plays the records onto C, M mapping the metafile's pixels to C's user space.
  void Play(TRasterContext& C, const TRasterMatrix& M) const;

 private:
  TBytes FBytes;
  Integer FWidth = 0, FHeight = 0, FDPI = 96;
  mutable std::unique_ptr<GpImage> FPixels;
  std::vector<IPtr<TRasterFontSet>> FFontSets;
};

// Records what is drawn through its device context into a metafile, which gets
// the finished bytes when the canvas is freed.
class TMetafileCanvas : public TCanvas {
  VM_CLASS(TMetafileCanvas, TCanvas)
 public:
  explicit TMetafileCanvas(TMetafile& AMetafile);
  ~TMetafileCanvas() override;

 private:
  TMetafile& FMetafile;
  std::unique_ptr<GpMetafileRecorder> FRecorder;
};
