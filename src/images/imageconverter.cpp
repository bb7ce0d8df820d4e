#include "images/imageconverter.h"

#include <cstring>
#include <memory>

#include "images/emfimage.h"
#include "imaging/bmpreader.h"
#include "imaging/htgif.h"
#include "imaging/imagelimits.h"
#include "imaging/jpegcodec.h"
#include "imaging/pngcodec.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtImageConverter)

namespace {

// Decoded rows as a buffer of their depth: the strides agree, so the array moves over.
std::unique_ptr<THtBitmapData> ToBitmap(TImagePixels&& P) {
  auto b = std::make_unique<THtBitmapData>();
  b->SetData(std::move(P.Data), P.Width, P.Height, P.Bits);
  return b;
}

TImageView View(const THtBitmapData& B) {
  return {B.Width(), B.Height(), B.PixelBits(), B.Stride(), B.Data().data(), B.Data().size()};
}

// A decoded JPEG as a buffer: colour as 24 bits; grey as 32 (an 8-bit indexed
// picture goes through its palette), or 24 with AGrey24; CMYK as 24 when
// AWithCMYK, else refused (32-bit CMYK has no depth in the table).
std::unique_ptr<THtBitmapData> JPEGtoBitmap(const THtJPEGPixels& J, bool AWithCMYK, bool AGrey24 = false) {
  if (J.BytesPerPixel == 4 && !AWithCMYK) return nullptr;
  TImagePixels px;
  if (!JPEGToPixels(J, J.BytesPerPixel == 1 && !AGrey24 ? 32 : 24, px)) return nullptr;
  return ToBitmap(std::move(px));
}

// The first frame that has pixels, on the logical screen as 32-bit rows; a file
// damaged after that frame still gives it.
bool DecodeGIFFrame(const Byte* P, size_t N, TImagePixels& Res) {
  THtGifImage gif;
  TGIFBytesStream s(P, N);
  try {
    gif.LoadFromStream(&s);
  } catch (const EHtGIFException&) {
  }
  for (Integer i = 0; i < gif.Frames()->Count(); ++i) {
    THtGIFFrame* f = gif.Frames()->Frames(i);
    if (f->Empty()) continue;
    if (!ImageSizeAllowed(gif.Width(), gif.Height()) || Int64(gif.Width()) * gif.Height() > gif.MaxPixels())
      return false;
    Res.Allocate(gif.Width(), gif.Height(), 32);
    try {
      DrawGifFrameBGRA(f, Res.Data.data(), Res.Width, Res.Height, size_t(Res.Stride), f->Left(), f->Top());
    } catch (const EHtGIFException&) {
      return false;  // no colour table at all
    }
    return true;
  }
  return false;
}

}  // namespace

String THtImageConverter::EMFtoSVG(TObject*, THtBytes& PictData, Integer Width, Integer Height, const String& AStyle,
                                   bool ATextOnly) {
  return THtEMFImage::EMFtoSVG(PictData, TRect{0, 0, Width, Height}, AStyle, ATextOnly);
}

void THtImageConverter::MakeTransparent(TObject*, THtBytes& Data, String& Ext, Cardinal TransparentColor) {
  if (TransparentColor == 0) return;
  const Cardinal color = TransparentColor & 0xFFFFFF;
  if (IsJPEGData(Data.data(), Data.size())) {
    THtJPEGPixels jpeg;
    if (!ReadJPEG(Data.data(), Data.size(), jpeg)) return;
    // Drawn into a 24-bit bitmap first, as a grey or CMYK picture is too.
    const std::unique_ptr<THtBitmapData> bmp = JPEGtoBitmap(jpeg, true, true);
    TBytes png;
    if (!bmp || !WritePNG(View(*bmp), png, color)) return;
    Data = std::move(png);
    Ext = u"PNG";
  } else if (IsPNGData(Data.data(), Data.size())) {
    SetPNGTransparentColor(Data, color);
  }
}

bool THtImageConverter::DecodeJPEG(THtBytes& Data, Integer& FormatBytes) {
  THtJPEGPixels jpeg;
  if (!ReadJPEG(Data.data(), Data.size(), jpeg)) return false;
  Data = std::move(jpeg.Data);
  FormatBytes = jpeg.BytesPerPixel;
  return true;
}

bool THtImageConverter::DecodePNG(const THtBytes& Data, THtBitmapData*& Res) {
  Res = nullptr;
  const Byte* p = Data.data();
  const size_t n = Data.size();
  std::unique_ptr<THtBitmapData> bmp;
  TImagePixels px;
  if (IsPNGData(p, n)) {
    if (ReadPNG(p, n, px)) bmp = ToBitmap(std::move(px));
  } else if (IsGIFData(p, n)) {
    if (DecodeGIFFrame(p, n, px)) bmp = ToBitmap(std::move(px));
  } else if (IsJPEGData(p, n)) {
    THtJPEGPixels jpeg;
    if (ReadJPEG(p, n, jpeg)) bmp = JPEGtoBitmap(jpeg, false);
  } else if (IsBMPData(p, n)) {
    if (ReadBMP(p, n, px)) bmp = ToBitmap(std::move(px));
  }
  Res = bmp.release();
  return Res != nullptr;
}

bool THtImageConverter::DecodePNG(const THtBytes& Data, THtBitmapData& Res) {
  THtBitmapData* got = nullptr;
  if (!DecodePNG(Data, got)) return false;
  const std::unique_ptr<THtBitmapData> bmp(got);
  Res.SetData(std::move(bmp->Data()), bmp->Width(), bmp->Height(), bmp->PixelBits());
  Res.IsClear = false;
  return true;
}

bool THtImageConverter::EncodePNG(const THtBitmapData* ABitmap, THtBytes& Res) {
  Res.clear();
  return ABitmap && WritePNG(View(*ABitmap), Res);
}

bool THtImageConverter::EncodeJPEG(const THtBitmapData* ABitmap, THtBytes& Res) {
  Res.clear();
  return ABitmap && WriteJPEG(View(*ABitmap), Res);
}

