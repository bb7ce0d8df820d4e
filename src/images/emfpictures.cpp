// Pictures of EMF and WMF files: device-independent bitmaps become PNG data
// through the image service, GIF data without one; JPEG and PNG bitmaps are
// written as they are.
#include <algorithm>
#include <cmath>

#include "core/colors.h"
#include "core/markupescape.h"
#include "core/urlcoding.h"
#include "draw/bitmapdata.h"
#include "draw/docconverter.h"
#include "gdi/emfrecords.h"
#include "images/emfimage.h"
#include "imaging/htgif.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {

constexpr Cardinal kBI_JPEG = 4, kBI_PNG = 5;
constexpr Cardinal kRopSrcPaint = 0x00EE, kRopSrcAnd = 0x0088;

// The bitmap of a record, from its header to the record's end, as a stream of
// its own: nothing past the record is read.
TBytesStream* EmfDIBStream(const TBytes& ARecordPart) { return new TBytesStream(ARecordPart); }

// Without an image service a bitmap becomes a GIF file. ARecordPart runs from the
// header to the record's end; ABits, when given, are the rows. AFlip asks for the
// same turn as the PNG path: upright when the bitmap's own row order says so.
// Empty when the bitmap cannot be read.
TBytes EmfDIBToGIF(TBytes ARecordPart, const TBytes& ABits, bool AFlip) {
  if (ARecordPart.size() < 12) return {};
  const auto u32 = [&](size_t At) {
    return Cardinal(ARecordPart[At]) | Cardinal(ARecordPart[At + 1]) << 8 | Cardinal(ARecordPart[At + 2]) << 16 |
           Cardinal(ARecordPart[At + 3]) << 24;
  };
  bool topDown = false;
  if (u32(0) != 12 && ARecordPart.size() >= 24) {
    topDown = int32_t(u32(8)) < 0;
    // Rows handed apart from the header are the ones to use: no image size sends
    // the conversion to them.
    if (!ABits.empty()) std::fill(ARecordPart.begin() + 20, ARecordPart.begin() + 24, Byte(0));
  }
  TBytesStream st(ARecordPart);
  TBytes data = ABits;
  try {
    THtGifImage::ConvertDIB(&st, data, AFlip != topDown, false);
  } catch (const EHtGIFException&) {
    return {};
  }
  return data;
}

}  // namespace

void THtEMFImage::WriteImageElement(const TPoint& P1, const TPoint& P2, StringView AFormat, const TBytes& ABytes) {
  FUsesXLink = true;
  TFastString& b = *FBody;
  b.Add(u"<image x=\"").AddInt(std::min(P1.X, P2.X)).Add(u"\" y=\"").AddInt(std::min(P1.Y, P2.Y));
  b.Add(u"\" width=\"").Add(IntToStr(std::llabs(Int64(P2.X) - P1.X)));
  b.Add(u"\" height=\"").Add(IntToStr(std::llabs(Int64(P2.Y) - P1.Y)));
  b.Add(u"\" xlink:href=\"data:image/").Add(AFormat).Add(u";base64,").Add(EncodeXMLAttr(BytesToBase64(ABytes)));
  b.Add(u"\"/>");
}

bool THtEMFImage::WriteEmbeddedPicture(Int64 AHeader, const TBytes& ABits) {
  const Cardinal compression = PeekU32(AHeader + 16);
  if (compression != kBI_JPEG && compression != kBI_PNG) return false;
  FUsesXLink = true;
  FBody->Add(compression == kBI_JPEG ? u"<image xlink:href=\"data:image/JPEG;base64,"
                                     : u"<image xlink:href=\"data:image/PNG;base64,");
  FBody->Add(EncodeXMLAttr(BytesToBase64(ABits))).Add(u"\"/>");
  return true;
}

void THtEMFImage::WriteDIBImage(Integer X, Integer Y, Integer W, Integer H, const TBytes& ABits, Int64 AHeader,
                                Int64 ARecordEnd) {
  IPtr<IHtImageConverter> conv = THtDocumentConverter::ImageConverter();
  const TPoint p1 = TransformPoint(X, Y), p2 = TransformPoint(Integer(Int64(X) + W), Integer(Int64(Y) + H));
  if (!conv) {
    const TBytes gif = EmfDIBToGIF(ReadBytesAt(AHeader, ARecordEnd - AHeader), ABits, H > 0);
    if (!gif.empty()) WriteImageElement(p1, p2, u"GIF", gif);
    return;
  }
  std::unique_ptr<TBytesStream> st(EmfDIBStream(ReadBytesAt(AHeader, ARecordEnd - AHeader)));
  THtBitmapData bmp;
  bmp.LoadfromDIB(st.get(), ABits, 24, H > 0);
  TBytes png;
  if (bmp.Width() == 0 || !conv->EncodePNG(bmp, png)) return;
  WriteImageElement(p1, p2, u"PNG", png);
}

void THtEMFImage::EMFBitBlt(bool AStretch, Int64 ARecordStart, Int64 ARecordEnd) {
  (void)AStretch;  // the source size of STRETCHBLT is not used
  FlushPath(true, true);
  FPos += 16;  // bounds
  const Integer x = ReadI32(), y = ReadI32(), cx = ReadI32(), cy = ReadI32();
  const Cardinal rop = ReadU32();
  FPos += 8 + 24 + 8;  // source point, source transform, background colour and usage
  const Cardinal offBmi = ReadU32();
  ReadU32();  // cbBmiSrc
  const Cardinal offBits = ReadU32(), cbBits = ReadU32();
  if (offBmi == 0) {
    Cardinal color = 0;
    switch (rop >> 16) {
      case 0x0000:  // BLACKNESS
        color = 0xFF000000;
        break;
      case 0x00F0:  // PATCOPY
      case 0x00FB:  // PATPAINT
        color = ResolveBrushColor();
        break;
      case 0x00FF:  // WHITENESS
        color = 0xFFFFFFFF;
        break;
      default:
        break;
    }
    if (color == 0) return;
    FBody->Add(u"<rect x=\"").AddInt(x).Add(u"\" y=\"").AddInt(y).Add(u"\" width=\"").AddInt(cx);
    FBody->Add(u"\" height=\"").AddInt(cy).Add(u"\"  fill=\"").Add(ColorToHTML(color)).Add(u"\"/>");
    return;
  }
  const Int64 header = ARecordStart + offBmi;
  const Int64 bitsAt = ARecordStart + offBits;
  const TBytes bits = ReadBytesAt(bitsAt, std::min<Int64>(cbBits, ARecordEnd - bitsAt));
  if (WriteEmbeddedPicture(header, bits)) return;
  WriteDIBImage(x, y, cx, cy, bits, header, ARecordEnd);
}

void THtEMFImage::DrawDIBits(const TDIBits& APicture, const TDIBits* AMask) {
  const TBytes bits = ReadBytesAt(APicture.Bits, std::min(APicture.BitsSize, APicture.End - APicture.Bits));
  if (WriteEmbeddedPicture(APicture.Header, bits)) return;
  IPtr<IHtImageConverter> conv = THtDocumentConverter::ImageConverter();
  const TPoint p1 = TransformPoint(APicture.X, APicture.Y);
  const TPoint p2 = TransformPoint(Integer(Int64(APicture.X) + APicture.Width),
                                   Integer(Int64(APicture.Y) + APicture.Height));
  if (!conv) {
    // A GIF has no alpha: the picture is drawn without its mask.
    const TBytes gif = EmfDIBToGIF(ReadBytesAt(APicture.Header, APicture.End - APicture.Header), bits, APicture.Flip);
    if (!gif.empty()) WriteImageElement(p1, p2, u"GIF", gif);
    return;
  }
  std::unique_ptr<TBytesStream> st(EmfDIBStream(ReadBytesAt(APicture.Header, APicture.End - APicture.Header)));
  THtBitmapData bmp;
  bmp.LoadfromDIB(st.get(), bits, 24, APicture.Flip);
  if (bmp.Width() == 0) return;
  if (AMask) {
    std::unique_ptr<TBytesStream> ms(EmfDIBStream(ReadBytesAt(AMask->Header, AMask->End - AMask->Header)));
    THtBitmapData mask;
    mask.LoadfromDIB(ms.get(), ReadBytesAt(AMask->Bits, std::min(AMask->BitsSize, AMask->End - AMask->Bits)), 8,
                     APicture.Flip);
    if (mask.Width() != 0) {
      // The rows are already in the order Convertto32 takes: exchanging red and
      // blue here would show the masked picture in other colours than unmasked.
      bmp.Convertto32(nullptr);
      bmp.ApplyMask(&mask);
    }
  }
  TBytes png;
  if (!conv->EncodePNG(bmp, png)) return;
  WriteImageElement(p1, p2, u"PNG", png);
}

void THtEMFImage::EMFStretchDIBits(Int64 ARecordStart, Int64 ARecordEnd) {
  FlushPath(true, true);
  FPos += 16;  // bounds
  TDIBits d;
  d.Start = ARecordStart;
  d.End = ARecordEnd;
  d.X = ReadI32();
  d.Y = ReadI32();
  FPos += 8;  // source point
  ReadI32();  // cxSrc
  const Integer cySrc = ReadI32();
  d.Header = ARecordStart + ReadU32();
  ReadU32();  // cbBmiSrc
  d.Bits = ARecordStart + ReadU32();
  d.BitsSize = ReadU32();
  ReadU32();  // usage
  const Cardinal rop = ReadU32() >> 16;
  d.Width = ReadI32();
  d.Height = ReadI32();
  d.Flip = (cySrc < 0) == (d.Height < 0);
  const bool held = FHeldBlt.Start > 0;
  if (rop == kRopSrcPaint) {
    // A picture held before and replaced now is drawn, not lost.
    if (held) DrawDIBits(FHeldBlt, nullptr);
    FHeldBlt = d;
    return;
  }
  if (held && !(rop == kRopSrcAnd && FHeldBlt.Width == d.Width)) {
    DrawDIBits(FHeldBlt, nullptr);
    FHeldBlt = TDIBits();
  }
  if (FHeldBlt.Start > 0) {
    const TDIBits mask = FHeldBlt;
    FHeldBlt = TDIBits();
    DrawDIBits(d, &mask);
  } else {
    DrawDIBits(d, nullptr);
  }
}

void THtEMFImage::WMFPicture(Word AFunction, Int64 ARecordEnd) {
  ReadU32();  // raster operation
  if (AFunction == 0x0F43) ReadU16();  // META_STRETCHDIB: colour usage
  Integer w, h, x, y;
  if (AFunction == 0x0940) {  // META_DIBBITBLT
    FPos += 4;  // source point
    h = ReadI16();
    w = ReadI16();
  } else {
    FPos += 8;  // source size and point
    h = ReadI16();
    w = ReadI16();
    FlushPath(true, true);
  }
  y = ReadI16();
  x = ReadI16();
  const Int64 header = FPos;
  const Cardinal headerSize = PeekU32(header);
  const Cardinal compression = PeekU32(header + 16);
  TBytes bits;
  if (AFunction == 0x0940) {
    bits = ReadBytesAt(header + headerSize, std::min<Int64>(PeekU32(header + 20), ARecordEnd - header - headerSize));
  } else if (compression == kBI_JPEG || compression == kBI_PNG) {
    bits = ReadBytesAt(header + headerSize, ARecordEnd - header - headerSize);
  }
  if (WriteEmbeddedPicture(header, bits)) return;
  if (AFunction == 0x0940) {
    const Word bitCount = PeekU16(header + 14);
    if (bitCount < 1 || bitCount > 32) return;
  }
  WriteDIBImage(x, y, w, h, bits, header, ARecordEnd);
}
