/*
 * Turns encoded bytes or a metafile into a GDI+ image and keeps the frame state of an animation.
 * Loading resets that state, tries the bitmap reader for bytes that begin with B, and hands the
 * rest to the general decoder. AdvanceFrame then moves FFrame by elapsed time, and SelectFrame
 * makes the image follow it. The off-screen bitmap's fill is chosen by pixel format.
 */
#include "backends/imagegp.h"

#include <algorithm>

#include "draw/bitmaphelpers.h"
#include "imaging/bmpreader.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"
#include "vclimages/graphicimages.h"

VM_IMPLEMENT_CLASS(THtImageGP)
VM_IMPLEMENT_CLASS(THtBitmapGP)

THtImageGP::THtImageGP() = default;
THtImageGP::~THtImageGP() = default;

TStream* THtImageGP::GetStream() const { return FStream.get(); }

bool THtImageGP::LoadBitmapBytes(const TBytes& ABytes) {
  TImagePixels px;
  if (!ReadBMP(ABytes.data(), ABytes.size(), px, false)) return false;
  // Other depths are read a second time with the last argument true and must then come out at 32
  // bits. Their alpha bytes are set to 255, because the image is declared premultiplied and a zero
  // there would make the pixel transparent.
  if (px.Bits != 24 && px.Bits != 32) {
    if (!ReadBMP(ABytes.data(), ABytes.size(), px, true) || px.Bits != 32) return false;
    for (Integer y = 0; y < px.Height; ++y) {
      Byte* p = px.ScanLine(y);
      for (Integer x = 0; x < px.Width; ++x) p[x * 4 + 3] = 255;
    }
  }
  // Our rows are top-down already: nothing to flip.
  auto img = GpImage::FromMemory(px.Width, px.Height, px.Stride,
                                 px.Bits == 24 ? PixelFormat24bppRGB : PixelFormat32bppPARGB, px.Data.data());
  if (img->Status() != GpOk) return false;
  // The members change after the status check, so on false the caller can go on to the general
  // decoder.
  FGPImage = std::move(img);
  Width = FGPImage->Width();
  Height = FGPImage->Height();
  return true;
}

void THtImageGP::LoadFromMetafile(TMetafile* Meta) {
  const Integer w = Meta ? Meta->Width() : 0, h = Meta ? Meta->Height() : 0;
  // The check comes before the resets, so a throw leaves the old picture in place. The product is
  // taken in 64 bits: 65536 x 65536 throws, 65536 x 65535 passes.
  if (Int64(w) * h >= (Int64(1) << 32)) throw ERangeError(u"Range check error");
  FGPImage.reset();
  FDelays.clear();
  FFrameCount = 1;
  FActiveFrame = 0;
  FFrame = 0;
  Animated = false;
  Width = Height = 0;
  if (Meta && !Meta->Empty()) {
    FStream = std::make_unique<TBytesStream>(Meta->Bytes());
    if (TRasterSurface::SizeFits(w, h)) {
      FGPImage = GpImage::Create(w, h);
      TRasterContext c(FGPImage->Surface());
      Meta->Play(c, {});
      Width = w;
      Height = h;
    }
  }
  FLoaded = true;
}

void THtImageGP::LoadFromBytes(const TBytes& ABytes, bool AFlag) {
  THtImage::LoadFromBytes(ABytes, AFlag);
  FGPImage.reset();
  FDelays.clear();
  FFrameCount = 1;
  FActiveFrame = 0;
  FFrame = 0;
  FElapsed = 0;
  Duration = 0;
  Animated = false;
  FStream = std::make_unique<TBytesStream>(ABytes);
  if (ImageFormat == ifSVG) return;
  if (ABytes.empty()) {
    FLoaded = true;
    return;
  }
  if (ABytes[0] == 'B' && LoadBitmapBytes(ABytes)) {
    FLoaded = true;
    return;
  }
  FGPImage = GpImage::FromBytes(ABytes.data(), ABytes.size());
  Width = FGPImage->Width();
  Height = FGPImage->Height();
  FFrameCount = FGPImage->FrameCount();
  if (FFrameCount > 1) {
    Animated = true;
    const GpStatus st = FGPImage->GetFrameDelays(FDelays);
    if (st != GpOk) throw Exception(IntToStr(Integer(st)));
    for (Cardinal& d : FDelays) {
      // Delays of 10, 0 and 20 become 10, 33 and 20, and Duration 63. The cap of 65535 applies to
      // the sum, not to the stored delay.
      if (d == 0) d = Cardinal(100 / FFrameCount);
      Duration += Integer(std::min<Cardinal>(d, 65535));
    }
  }
  FLoaded = true;
}

bool THtImageGP::AdvanceFrame(Integer ElapsedMS) {
  if (FFrameCount < 2 || FDelays.empty()) return false;
  FElapsed += std::max(0, ElapsedMS);
  // Hundredths become milliseconds: a delay of 12 is 120. Calls of 50 ms reach 150 on the third,
  // which steps one frame and drops the surplus 30.
  const Int64 delay = Int64(FDelays[size_t(FFrame) % FDelays.size()]) * 10;
  if (FElapsed < delay) return false;
  FElapsed = 0;
  FFrame = FFrame + 1 >= FFrameCount ? 0 : FFrame + 1;
  return true;
}

void THtImageGP::SelectFrame() {
  // FActiveFrame is the frame last selected in the image, so repeated draws of one frame do not
  // select it again.
  if (!FGPImage || Cardinal(FFrame) == FActiveFrame) return;
  FGPImage->SelectActiveFrame(FFrame);
  FActiveFrame = Cardinal(FFrame);
}

void THtBitmapGP::FillRect(const TRect& R, Cardinal Color) {
  if (Bitmap->PixelFormat() == pf32bit) {
    FillBitmapRect(Bitmap.get(), R, Color);
  } else {
    TCanvas& c = Bitmap->Canvas();
    c.SetBrushStyle(bsSolid);
    c.SetBrushColor(RGB((Color >> 16) & 255, (Color >> 8) & 255, Color & 255));
    c.FillRect(R);
  }
  BGColor = Color;
}
