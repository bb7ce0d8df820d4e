/*
 * Makes images from bytes or text and tells their format by the leading bytes. Both factory
 * methods create an object through the class's Create and pass data to its virtual loader; text is
 * turned into bytes and takes the same path. The base loader only records the format, and GetBytes
 * reads the encoded data back through the virtual GetStream.
 */
#include "draw/image.h"

#include <cstring>

#include "draw/metalist.h"
#include "rtl/codepages.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TBaseHtImage)
VM_IMPLEMENT_CLASS(THtImage)

const char16_t* ImageFormatMimeType(Byte Format) {
  // A metafile has no case here and gets the default type, as ifNone does.
  switch (Format) {
    case ifPNG:
      return u"image/png";
    case ifJPEG:
      return u"image/jpeg";
    case ifGIF:
      return u"image/gif";
    case ifBMP:
      return u"image/bmp";
    case ifSVG:
      return u"image/svg+xml";
    case ifICO:
      return u"image/x-icon";
    case ifTIFF:
      return u"image/tiff";
    default:
      return u"application/octet-stream";
  }
}


THtImage* THtImageMeta::Create() const { throw EAbstractError(); }

THtImage* THtImageMeta::CreateFromBytes(const TBytes& Bytes) const {
  // The smart pointer frees the image if loading throws; empty data gives an unloaded image, not
  // nil.
  std::unique_ptr<THtImage> img(Create());
  if (!Bytes.empty()) img->LoadFromBytes(Bytes);
  return img.release();
}

THtImage* THtImageMeta::CreateFromString(const String& S) const {
  std::unique_ptr<THtImage> img(Create());
  if (!S.empty()) img->LoadFromString(S);
  return img.release();
}

THtImage::~THtImage() {
  if (!MetaBorrowed) delete Meta;
}

void THtImage::LoadFromString(const String& s) {
  const AnsiString a = StringToAnsi(s);
  LoadFromBytes(TBytes(a.begin(), a.end()));
}

void THtImage::LoadFromBytes(const TBytes& Bytes, bool) {
  const Byte f = SniffFormat(Bytes.data(), Bytes.size());
  // Unknown bytes leave the format as it was, so a metafile mark set before loading survives them.
  if (f != ifNone) ImageFormat = f;
}

TBytes THtImage::GetBytes() const {
  TStream* st = GetStream();
  if (!st) return {};
  if (auto* bs = dynamic_cast<TBytesStream*>(st)) return bs->Bytes();
  // Reading whole moves the stream's position to its end; the byte stream case above leaves it
  // alone.
  st->SetPosition(0);
  TBytes r(size_t(st->Size()));
  if (!r.empty()) st->ReadBuffer(r.data(), Int64(r.size()));
  return r;
}

namespace {
bool Starts(const uint8_t* P, size_t N, const char* S) {
  // The signature's length ends at its first zero byte, so the ICO signature, which begins with
  // zeros, is compared byte by byte in SniffFormat.
  const size_t n = std::strlen(S);
  return N >= 6 && n <= N && std::memcmp(P, S, n) == 0;
}
bool SVGStart(const uint8_t* P, size_t N) {
  if (N < 6) return false;
  // An XML declaration is enough to count as SVG; the root element is not looked at.
  if (Starts(P, N, "<?xml")) return true;
  if (P[0] != '<' || (P[1] != 's' && P[1] != 'S')) return false;
  return P[2] == 'v' || (P[2] == 'V' && (P[3] == 'g' || P[3] == 'G'));
}
}  // namespace

bool THtImage::IsJPEG(const TBytes& B) { return Starts(B.data(), B.size(), "\xFF\xD8"); }
bool THtImage::IsPNG(const TBytes& B) { return Starts(B.data(), B.size(), "\x89PNG\r"); }
bool THtImage::IsGIF(const TBytes& B) { return Starts(B.data(), B.size(), "GIF"); }
bool THtImage::IsBMP(const TBytes& B) { return Starts(B.data(), B.size(), "BM"); }
bool THtImage::IsSVG(const TBytes& B) { return SVGStart(B.data(), B.size()); }

Byte THtImage::SniffFormat(const uint8_t* P, size_t N) {
  if (N < 6) return ifNone;
  if (Starts(P, N, "\xFF\xD8")) return ifJPEG;
  if (Starts(P, N, "\x89PNG\r")) return ifPNG;
  if (Starts(P, N, "GIF")) return ifGIF;
  if (Starts(P, N, "BM")) return ifBMP;
  if (SVGStart(P, N)) return ifSVG;
  if (P[0] == 0 && P[1] == 0 && P[2] == 1 && P[3] == 0) return ifICO;
  if (Starts(P, N, "II") || Starts(P, N, "MM")) return ifTIFF;
  return ifNone;
}
