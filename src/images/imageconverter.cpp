#include "images/imageconverter.h"

#include <cstring>
#include <memory>

#include "imaging/bmpreader.h"
#include "imaging/gifreader.h"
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

// CMYK rows as libjpeg gives them to 24-bit blue, green, red.
void CMYKtoBGR(const THtJPEGPixels& J, THtBitmapData& Out) {
  for (Integer y = 0; y < J.Height; ++y) {
    const Byte* s = J.Data.data() + size_t(y) * J.Width * 4;
    Byte* d = Out.ScanLine(y);
    for (Integer x = 0; x < J.Width; ++x, s += 4, d += 3) {
      // Adobe pictures store 255 - ink, others the ink itself.
      const unsigned c = J.InvertedCMYK ? s[0] : 255 - s[0], m = J.InvertedCMYK ? s[1] : 255 - s[1],
                     yy = J.InvertedCMYK ? s[2] : 255 - s[2], k = J.InvertedCMYK ? s[3] : 255 - s[3];
      d[0] = Byte((yy * k + 127) / 255);
      d[1] = Byte((m * k + 127) / 255);
      d[2] = Byte((c * k + 127) / 255);
    }
  }
}

// A decoded JPEG as a buffer: colour as 24 bits; grey as 32 (an 8-bit indexed
// picture goes through its palette); CMYK as 24 when AWithCMYK, else refused
// (32-bit CMYK has no depth in the table).
std::unique_ptr<THtBitmapData> JPEGtoBitmap(const THtJPEGPixels& J, bool AWithCMYK) {
  std::unique_ptr<THtBitmapData> bmp;
  switch (J.BytesPerPixel) {
    case 1: {
      bmp = std::make_unique<THtBitmapData>(J.Width, J.Height, 32);
      for (Integer y = 0; y < J.Height; ++y) {
        const Byte* s = J.Data.data() + size_t(y) * J.Width;
        Byte* d = bmp->ScanLine(y);
        for (Integer x = 0; x < J.Width; ++x, d += 4) d[0] = d[1] = d[2] = s[x], d[3] = 255;
      }
      break;
    }
    case 3:
      bmp = std::make_unique<THtBitmapData>(J.Width, J.Height, 24);
      for (Integer y = 0; y < J.Height; ++y)
        std::memcpy(bmp->ScanLine(y), J.Data.data() + size_t(y) * J.Width * 3, size_t(J.Width) * 3);
      break;
    case 4:
      if (!AWithCMYK) return nullptr;
      bmp = std::make_unique<THtBitmapData>(J.Width, J.Height, 24);
      CMYKtoBGR(J, *bmp);
      break;
    default:
      return nullptr;
  }
  return bmp;
}

[[noreturn]] void NotAvailable(const String& AWhat) {
  throw ENotSupportedException(u"%s is not available in this build", {AWhat});
}

}  // namespace

String THtImageConverter::EMFtoSVG(TObject*, THtBytes&, Integer, Integer, const String&, bool) {
  NotAvailable(u"Metafile to SVG conversion");
}

void THtImageConverter::MakeTransparent(TObject*, THtBytes& Data, String& Ext, Cardinal TransparentColor) {
  if (TransparentColor == 0) return;
  const Cardinal color = TransparentColor & 0xFFFFFF;
  if (IsJPEGData(Data.data(), Data.size())) {
    THtJPEGPixels jpeg;
    if (!ReadJPEG(Data.data(), Data.size(), jpeg)) return;
    // Drawn into a 24-bit bitmap first, as a grey or CMYK picture is too.
    std::unique_ptr<THtBitmapData> bmp;
    if (jpeg.BytesPerPixel == 1) {
      bmp = std::make_unique<THtBitmapData>(jpeg.Width, jpeg.Height, 24);
      for (Integer y = 0; y < jpeg.Height; ++y) {
        const Byte* s = jpeg.Data.data() + size_t(y) * jpeg.Width;
        Byte* d = bmp->ScanLine(y);
        for (Integer x = 0; x < jpeg.Width; ++x, d += 3) d[0] = d[1] = d[2] = s[x];
      }
    } else {
      bmp = JPEGtoBitmap(jpeg, true);
    }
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
    THtGifReader gif;
    if (gif.Load(p, n) && gif.FirstFrame(px)) bmp = ToBitmap(std::move(px));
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

bool THtImageConverter::HTMLtoPNG(TObject*, const String&, Integer APage, Integer, Integer, THtBytes& Res) {
  Res.clear();
  if (APage < 0) return false;
  NotAvailable(u"HTML to PNG rendering");
}

THtBytes THtImageConverter::SVGtoEMF(TObject*, const String&, Integer&, Integer&) {
  NotAvailable(u"SVG to metafile rendering");
}

String THtImageConverter::HTMLtoSVG(const String&, const String&, Integer, Integer, bool Paged) {
  if (!Paged) return String();
  NotAvailable(u"HTML to SVG rendering");
}
