/*
 * Holds a picture as one byte array with a row stride and a bit depth, and converts, masks, scales
 * and combines it in memory. FWidth, FHeight, FBits, FStride and FData describe each other, so a
 * method that swaps the array also sets the fields that changed. Colour work goes through 32-bit
 * pixels: Convertto32 widens the lower depths, and the mask methods then write the alpha byte.
 * Resize fits a mask to its picture before the two are read side by side. LoadfromDIB fills the
 * object from a stream by way of SetData.
 */
#include "draw/bitmapdata.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "rtl/streams.h"
#include "rtl/sysutils.h"

// A pixel 0xAARRGGBB thus lies in memory as blue, green, red, alpha, which is why the code below
// can address alpha as byte 3 of a pixel.
static_assert(std::endian::native == std::endian::little, "32-bit pixels are stored in host order");

VM_IMPLEMENT_CLASS(THtColorSpace)
VM_IMPLEMENT_CLASS(THtBitmapData)

namespace {

const String kUnit = u"Source\\htcanvas";

// Largest side and pixel count a device-independent bitmap may claim.
constexpr Int64 kMaxDIBSide = 65535;
// At 32 bits this many pixels take 2^30 bytes, which still fits the Integer lengths used for
// buffers and stream reads; two sides at the limit above would not.
constexpr Int64 kMaxDIBPixels = Int64(1) << 28;

// Copying the bytes puts no alignment demand on p, which may point anywhere in a byte array.
inline Cardinal Get32(const Byte* p) {
  Cardinal v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void Put32(Byte* p, Cardinal v) { std::memcpy(p, &v, 4); }

inline Cardinal LE16(const Byte* p) { return Cardinal(p[0]) | Cardinal(p[1]) << 8; }

inline Cardinal Grey(Cardinal v) { return 0xFF000000u + v * 0x010101u; }

// The fraction is cut off, so a caller that wants rounding adds 0.5 first, as ConvertFloat does.
inline Cardinal ToByte(Double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 255) return 255;
  return Cardinal(v);
}

// A buffer length of Stride x Height, refusing sizes no array can have.
size_t ByteCount(Integer AStride, Integer AHeight) {
  if (AStride <= 0 || AHeight <= 0) return 0;
  const UInt64 n = UInt64(AStride) * UInt64(AHeight);
  if (n > UInt64(std::numeric_limits<Integer>::max())) throw EOutOfMemory();
  return size_t(n);
}

}  // namespace

// ---- THtColorSpace ---------------------------------------------------------------

Cardinal THtColorSpace::ConvertFloat(Double a, Double b, Double c, Double d) {
  // The first component goes to the lowest byte and the third to bits 16 to 23; d is not used. For
  // a = 1, b = 0.5, c = 0 the bytes are 255, 128 and 0, giving 0xFF0080FF.
  return 0xFF000000u + (ToByte(c * 255 + 0.5) << 16) + (ToByte(b * 255 + 0.5) << 8) + ToByte(a * 255 + 0.5);
}

// ---- THtBitmapData ---------------------------------------------------------------

THtBitmapData* THtBitmapDataClass::Create(Integer, Integer, Integer) const { throw EAbstractError(); }

THtBitmapData::THtBitmapData(Integer AWidth, Integer AHeight, Integer ABits)
    : FWidth(AWidth), FHeight(AHeight), FBits(ABits) {
  // The stride has to be known before the array can be sized. The pixels start as zero, and a
  // width or height of zero or less gives an empty array.
  FStride = CalcStride(AWidth, ABits);
  FData.assign(ByteCount(FStride, AHeight), 0);
}

Integer THtBitmapData::CalcStride(Integer AWidth, Integer ABits) {
  Assert(ABits >= 1 && ABits <= 48, kUnit);
  if (AWidth <= 0) return 0;
  // Bits are rounded up to whole bytes and bytes to a multiple of four: 10 pixels of 24 bits are
  // 30 bytes, stored as 32. The 64-bit product keeps a wide row from wrapping before the limit is
  // tested.
  const Int64 bytes = ((Int64(AWidth) * ABits + 7) / 8 + 3) & ~Int64(3);
  if (bytes > std::numeric_limits<Integer>::max()) throw EOutOfMemory();
  return Integer(bytes);
}

Byte* THtBitmapData::ScanLine(Integer Index) {
  // The row must also lie wholly inside the array, since FData can be shorter than the fields say.
  // Callers test for null and stop at the first such row.
  if (Index < 0 || Index >= FHeight || size_t(Index + 1) * size_t(FStride) > FData.size()) return nullptr;
  return FData.data() + size_t(Index) * FStride;
}

Cardinal THtBitmapData::GetPixel(Integer X, Integer Y) const {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  const size_t row = size_t(Y) * size_t(FStride);
  if (row + FStride > FData.size()) return 0;
  const Byte* p = FData.data() + row;
  // One-bit pixels run from the high bit down: X = 10 is byte 1, bit 5. Depths without a case read
  // as 0, the same answer as a point outside the picture.
  switch (FBits) {
    case 1:
      return (p[X >> 3] >> (7 - (X & 7))) & 1;
    case 8:
      return p[X];
    case 24:
      p += size_t(X) * 3;
      return Cardinal(p[0]) | Cardinal(p[1]) << 8 | Cardinal(p[2]) << 16;
    case 32:
      return Get32(p + size_t(X) * 4);
    default:
      return 0;
  }
}

void THtBitmapData::SetPixel(Integer X, Integer Y, Cardinal Value) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
  const size_t row = size_t(Y) * size_t(FStride);
  if (row + FStride > FData.size()) return;
  Byte* p = FData.data() + row;
  // Value is cut to the depth: its lowest bit at 1 bit, its low byte at 8, and its low three bytes
  // at 24, where the top byte is lost.
  switch (FBits) {
    case 1: {
      const Byte bit = Byte(0x80 >> (X & 7));
      if (Value & 1)
        p[X >> 3] |= bit;
      else
        p[X >> 3] &= Byte(~bit);
      break;
    }
    case 8:
      p[X] = Byte(Value);
      break;
    case 24:
      p += size_t(X) * 3;
      p[0] = Byte(Value);
      p[1] = Byte(Value >> 8);
      p[2] = Byte(Value >> 16);
      break;
    case 32:
      Put32(p + size_t(X) * 4, Value);
      break;
    default:
      break;
  }
}

// Bytes stay where they are in the array while the stride changes, so existing rows are not
// realigned; Resize is the method that resamples the picture. The test of FBits avoids the range
// assertion in CalcStride for an object without a depth yet.
void THtBitmapData::SetWidth(Integer Value) {
  FWidth = Value;
  FStride = FBits > 0 ? CalcStride(Value, FBits) : 0;
  FData.resize(ByteCount(FStride, FHeight));
}

// Rows are stored one after another, so a greater height appends zero rows and a smaller one drops
// the last rows.
void THtBitmapData::SetHeight(Integer Value) {
  FHeight = Value;
  FData.resize(ByteCount(FStride, Value));
}

void THtBitmapData::SetData(TBytes AData, Integer AWidth, Integer AHeight, Integer ABits) {
  Assert(ABits > 0, kUnit);
  Assert(AHeight > 0, kUnit);
  // The source stride is inferred from the length, so rows may come packed or padded. A 3 x 2
  // picture of 24 bits in 18 bytes has source rows of 9 bytes; each is copied into a 12-byte row
  // whose last 3 bytes stay zero.
  const size_t srcStride = AData.size() / size_t(AHeight);
  Assert(srcStride > 0, kUnit);
  const Integer stride = CalcStride(AWidth, ABits);
  const size_t total = ByteCount(stride, AHeight);
  if (srcStride == size_t(stride)) {
    FData = std::move(AData);
  } else {
    TBytes d(total, 0);
    const size_t n = std::min(srcStride, size_t(stride));
    for (size_t y = 0; y < size_t(AHeight); ++y) std::memcpy(d.data() + y * stride, AData.data() + y * srcStride, n);
    FData = std::move(d);
  }
  // With equal strides the array is taken over whole, and it can carry a few bytes beyond the last
  // full row, because the division above drops the remainder.
  if (FData.size() != total) FData.resize(total);
  FWidth = AWidth;
  FHeight = AHeight;
  FStride = stride;
  FBits = ABits;
}

// Whole bytes are filled, row padding included. At 1 bit any nonzero AColor sets every pixel, and
// depths without a case keep their content.
void THtBitmapData::Clear(Cardinal AColor) {
  switch (FBits) {
    case 1:
      std::fill(FData.begin(), FData.end(), AColor ? 255 : 0);
      break;
    case 8:
      std::fill(FData.begin(), FData.end(), Byte(AColor));
      break;
    case 32:
      for (size_t i = 0; i + 4 <= FData.size(); i += 4) Put32(FData.data() + i, AColor);
      break;
    default:
      break;
  }
}

// Every byte is inverted, so at 32 bits the alpha changes too. A second call restores the picture.
void THtBitmapData::InvertComponents() {
  for (Byte& b : FData) b = Byte(255 - b);
}

void THtBitmapData::BGRtoRGB() {
  if (FBits != 24) return;
  for (Integer y = 0; y < FHeight; ++y) {
    Byte* p = ScanLine(y);
    if (!p) break;
    for (Integer x = 0; x < FWidth; ++x, p += 3) std::swap(p[0], p[2]);
  }
}

// Rows are swapped in pairs from the outside inwards, with one spare row as the buffer; the middle
// row of an odd height stays in place.
void THtBitmapData::FlipVertical() {
  if (FHeight <= 0 || FStride <= 0) return;
  std::vector<Byte> tmp(FStride);
  for (Integer top = 0, bottom = FHeight - 1; top < bottom; ++top, --bottom) {
    Byte* a = ScanLine(top);
    Byte* b = ScanLine(bottom);
    if (!a || !b) break;
    std::memcpy(tmp.data(), a, FStride);
    std::memcpy(a, b, FStride);
    std::memcpy(b, tmp.data(), FStride);
  }
}

// AData must hold FHeight rows of FWidth * 4 bytes without gaps, because the stride is derived
// from the width here and the length is not tested.
void THtBitmapData::Adopt32(TBytes&& AData) {
  FData = std::move(AData);
  FStride = FWidth > 0 ? FWidth * 4 : 0;
  FBits = 32;
}

void THtBitmapData::Convertto32(THtColorSpace* AColorSpace) {
  // An identity colour space is treated like none, which lets a 32-bit picture return untouched
  // and the other depths take the plain conversions.
  THtColorSpace* cs = AColorSpace && !AColorSpace->IsIdentity() ? AColorSpace : nullptr;
  const Integer w = std::max(FWidth, 0), h = std::max(FHeight, 0);
  if (FBits == 32) {
    if (!cs) return;
    // Runs of equal pixels are common, so the last result is reused. Converting 0 in advance makes
    // the starting pair valid even when the first pixel is 0.
    Cardinal lastIn = 0, lastOut = cs->ConvertColor(0);
    for (Integer y = 0; y < h; ++y) {
      Byte* p = ScanLine(y);
      if (!p) break;
      for (Integer x = 0; x < w; ++x, p += 4) {
        const Cardinal c = Get32(p);
        if (c != lastIn) {
          lastIn = c;
          lastOut = cs->ConvertColor(c);
        }
        Put32(p, lastOut);
      }
    }
    return;
  }
  if (FBits != 1 && FBits != 4 && FBits != 8 && FBits != 16 && FBits != 24) return;
  const size_t dstStride = size_t(w) * 4;
  TBytes out(ByteCount(Integer(dstStride), h), 0);
  // The colour space may convert all rows in one call. That call reads the array directly, so the
  // array must be complete first; when it returns false, the loop below converts pixel by pixel.
  if (FBits == 8 && cs && h > 0 && w > 0 && FData.size() >= size_t(FStride) * h &&
      cs->Convert8to32(FData.data(), reinterpret_cast<Cardinal*>(out.data()), w, h, FStride)) {
    Adopt32(std::move(out));
    return;
  }
  for (Integer y = 0; y < h; ++y) {
    const Byte* s = ScanLine(y);
    if (!s) break;
    Byte* d = out.data() + size_t(y) * dstStride;
    switch (FBits) {
      case 1:
        for (Integer x = 0; x < w; ++x, d += 4) {
          const Cardinal bit = (s[x >> 3] >> (7 - (x & 7))) & 1;
          Put32(d, cs ? cs->ConvertColor(bit) : bit ? 0xFFFFFFFFu : 0xFF000000u);
        }
        break;
      case 4:
        for (Integer x = 0; x < w; ++x, d += 4) {
          const Cardinal v = (x & 1) ? s[x >> 1] >> 4 : s[x >> 1] & 15;
          Put32(d, cs ? cs->ConvertColor(v) : Grey(v));
        }
        break;
      case 8:
        for (Integer x = 0; x < w; ++x, d += 4) Put32(d, cs ? cs->ConvertColor(s[x]) : Grey(s[x]));
        break;
      case 16:
        for (Integer x = 0; x < w; ++x, d += 4, s += 2) {
          const Cardinal v = LE16(s);
          // Scales 5 bits to 8 with integers: 0 gives 0, 16 gives 8455 >> 6 = 132, and 31 gives
          // 16360 >> 6 = 255, so both ends of the range are reached.
          const Cardinal b = ((v & 31) * 527 + 23) >> 6, g = (((v >> 5) & 31) * 527 + 23) >> 6,
                         r = (((v >> 10) & 31) * 527 + 23) >> 6;
          const Cardinal c = 0xFF000000u | r << 16 | g << 8 | b;
          Put32(d, cs ? cs->ConvertColor(c) : c);
        }
        break;
      case 24:
        if (cs) {
          for (Integer x = 0; x < w; ++x, d += 4, s += 3)
            Put32(d, cs->ConvertColor(Cardinal(s[0]) | Cardinal(s[1]) << 8 | Cardinal(s[2]) << 16));
        } else {
          for (Integer x = 0; x < w; ++x, d += 4, s += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 0xFF;
          }
        }
        break;
    }
  }
  Adopt32(std::move(out));
}

// The lowest byte is cyan, then magenta, yellow and black. The first three are inverted before
// they enter the polynomials, and black scales the result. Input 0 gives about 255.2, 255.3 and
// 254.7, cut to 0xFFFFFFFE; a black byte of 255 makes k zero and gives 0xFF000000. The clamp is
// needed because the polynomials can leave the byte range.
Cardinal CMYKToARGB(Cardinal ACMYK) {
  const double c = 255 - (ACMYK & 0xFF), m = 255 - (ACMYK >> 8 & 0xFF), yy = 255 - (ACMYK >> 16 & 0xFF),
               k = 1 - (ACMYK >> 24) / 255.0;
  const double r = std::trunc((80 + 0.5882 * c - 0.3529 * m - 0.1373 * yy + 0.00185 * c * m + 0.00046 * yy * c) * k);
  const double g =
      std::trunc((66 - 0.1961 * c + 0.2745 * m - 0.0627 * yy + 0.00215 * c * m + 0.00008 * yy * c + 0.00062 * yy * m) * k);
  const double b =
      std::trunc((86 - 0.3255 * c - 0.1569 * m + 0.1647 * yy + 0.00046 * c * m + 0.00123 * yy * c + 0.00215 * yy * m) * k);
  auto clamp = [](double v) { return Cardinal(std::clamp(v, 0.0, 255.0)); };
  return 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

// Converts in place and reuses the result for runs of equal pixels. The flag first forces a
// conversion of the first pixel, since lastOut holds no converted value yet. FBits stays 32, so
// nothing marks the picture as converted, and a second call would read the new colours as CMYK.
void THtBitmapData::CMYKtoRGBA() {
  if (FBits != 32) return;
  bool first = true;
  Cardinal lastIn = 0, lastOut = 0;
  for (Integer y = 0; y < FHeight; ++y) {
    Byte* p = ScanLine(y);
    if (!p) break;
    for (Integer x = 0; x < FWidth; ++x, p += 4) {
      const Cardinal in = Get32(p);
      if (first || in != lastIn) {
        first = false;
        lastIn = in;
        lastOut = CMYKToARGB(in);
      }
      Put32(p, lastOut);
    }
  }
}

// Gives each sample a byte of its own. At 2 bits the lowest pair comes first: pixel 5 is in byte
// 1, shifted down by 2.
void THtBitmapData::UnpackMask() {
  if (FBits != 2 && FBits != 4) return;
  const Integer w = std::max(FWidth, 0), h = std::max(FHeight, 0);
  TBytes out(ByteCount(w, h), 0);
  for (Integer y = 0; y < h; ++y) {
    const Byte* s = ScanLine(y);
    if (!s) break;
    Byte* d = out.data() + size_t(y) * w;
    if (FBits == 2)
      for (Integer x = 0; x < w; ++x) d[x] = (s[x >> 2] >> ((x & 3) * 2)) & 3;
    else
      for (Integer x = 0; x < w; ++x) d[x] = (x & 1) ? s[x >> 1] >> 4 : s[x >> 1] & 15;
  }
  FData = std::move(out);
  FStride = w;
  FBits = 8;
}

// The mask object is changed as well: it is resized to this picture and, at 2 or 4 bits, unpacked
// to 8. A caller that needs the mask as it was must pass a copy.
void THtBitmapData::ApplyMask(THtBitmapData* AMask) {
  if (!AMask || AMask == this) return;
  AMask->Resize(FWidth, FHeight);
  // Convertto32 leaves depths it does not handle unchanged, so the depth is tested again before
  // alpha bytes are written.
  if (FBits != 32) Convertto32(nullptr);
  if (FBits != 32) return;
  if (AMask->FBits == 2 || AMask->FBits == 4) {
    AMask->UnpackMask();
    // A 2-bit mask escapes the resize above; its unpacked form does not.
    AMask->Resize(FWidth, FHeight);
  }
  // Resize ignores some depths, so the sizes can still differ here. Going on would read mask
  // pixels that do not belong to this picture.
  if (AMask->FWidth != FWidth || AMask->FHeight != FHeight) return;
  bool anyOpaque = false;
  for (Integer y = 0; y < FHeight; ++y) {
    Byte* d = ScanLine(y);
    const Byte* m = AMask->ScanLine(y);
    if (!d || !m) break;
    switch (AMask->FBits) {
      case 1:
        for (Integer x = 0; x < FWidth; ++x) {
          // A set bit means transparent at 1 bit, whereas the 8-bit case takes the mask byte as
          // the alpha itself and the 32-bit case takes the lowest byte of the mask pixel.
          const bool transparent = (m[x >> 3] >> (7 - (x & 7))) & 1;
          d[size_t(x) * 4 + 3] = transparent ? 0 : 255;
          anyOpaque |= !transparent;
        }
        break;
      case 8:
        for (Integer x = 0; x < FWidth; ++x) d[size_t(x) * 4 + 3] = m[x];
        break;
      case 32:
        for (Integer x = 0; x < FWidth; ++x) d[size_t(x) * 4 + 3] = m[size_t(x) * 4];
        break;
      default:
        return;
    }
  }
  // Only a 1-bit mask is tallied in anyOpaque, so other depths leave IsClear alone even when their
  // alpha is 0 throughout.
  if (AMask->FBits == 1 && !anyOpaque) IsClear = true;
}

// A 24-bit picture gets colour and alpha in one pass over a new array, without a 32-bit copy in
// between; other depths go to ApplyMask.
void THtBitmapData::Convertto32Mask(THtBitmapData* AMask) {
  if (!AMask) return;
  if (FBits != 24) {
    ApplyMask(AMask);
    return;
  }
  AMask->Resize(FWidth, FHeight);
  // Unlike ApplyMask, this path refuses masks of other depths with an exception. The mask may
  // already have been resized by then.
  if (AMask->FBits != 1 && AMask->FBits != 8) throw Exception(u"Mask bits " + IntToStr(AMask->FBits));
  if (AMask->FWidth != FWidth || AMask->FHeight != FHeight) return;
  const Integer w = std::max(FWidth, 0), h = std::max(FHeight, 0);
  TBytes out(ByteCount(w * 4, h), 0);
  for (Integer y = 0; y < h; ++y) {
    const Byte* s = ScanLine(y);
    const Byte* m = AMask->ScanLine(y);
    if (!s || !m) break;
    Byte* d = out.data() + size_t(y) * w * 4;
    for (Integer x = 0; x < w; ++x, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = AMask->FBits == 1 ? ((m[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255) : m[x];
    }
  }
  Adopt32(std::move(out));
}

// Here the object itself is the mask: a plain picture of AColor receives its alpha from this one,
// and the finished pixels are moved back. Both have the same size, so FWidth and FHeight need no
// update.
void THtBitmapData::ApplyColorMask(Cardinal AColor) {
  THtBitmapData solid(FWidth, FHeight, 32);
  solid.Clear(AColor);
  solid.ApplyMask(this);
  FData = std::move(solid.FData);
  FBits = solid.FBits;
  FStride = solid.FStride;
}

// Makes pixels transparent whose three components all lie within their ranges, both ends included.
// Other pixels keep their alpha.
void THtBitmapData::ApplyColorRangeMask(Byte R1, Byte R2, Byte G1, Byte G2, Byte B1, Byte B2) {
  if (FData.empty() || FWidth <= 0 || FHeight <= 0) return;
  if (FBits != 32) Convertto32(nullptr);
  if (FBits != 32) return;
  for (Integer y = 0; y < FHeight; ++y) {
    Byte* p = ScanLine(y);
    if (!p) break;
    for (Integer x = 0; x < FWidth; ++x, p += 4)
      if (p[0] >= B1 && p[0] <= B2 && p[1] >= G1 && p[1] <= G2 && p[2] >= R1 && p[2] <= R2) p[3] = 0;
  }
}

// Keeps the alpha byte of each pixel and drops the colour. The rows are packed with a stride of w
// rather than a multiple of four, so they have to be walked by FStride.
void THtBitmapData::ConverttoMask() {
  Assert(FBits == 32, kUnit);
  const Integer w = std::max(FWidth, 0), h = std::max(FHeight, 0);
  TBytes out(ByteCount(w, h), 0);
  for (Integer y = 0; y < h; ++y) {
    const Byte* s = ScanLine(y);
    if (!s) break;
    Byte* d = out.data() + size_t(y) * w;
    for (Integer x = 0; x < w; ++x) d[x] = s[size_t(x) * 4 + 3];
  }
  FData = std::move(out);
  FStride = w;
  FBits = 8;
}

// Draws a 1-bit source at X, Y, which may be negative, a byte at a time. Both pictures must have
// the same depth; at depths other than 1 the call changes nothing.
void THtBitmapData::Combine(THtBitmapData* ASource, Integer X, Integer Y, THtPixelOperation AOperation) {
  if (!ASource) return;
  Assert(ASource->FBits == FBits, kUnit);
  if (FBits != 1) return;
  // The covered rectangle, in destination pixels.
  const Int64 x0 = std::max<Int64>(0, X), x1 = std::min<Int64>(FWidth, Int64(X) + ASource->FWidth);
  const Int64 y0 = std::max<Int64>(0, Y), y1 = std::min<Int64>(FHeight, Int64(Y) + ASource->FHeight);
  if (x0 >= x1 || y0 >= y1) return;
  const Int64 srcStride = ASource->FStride;
  for (Int64 y = y0; y < y1; ++y) {
    Byte* d = ScanLine(Integer(y));
    const Byte* s = ASource->ScanLine(Integer(y - Y));
    if (!d || !s) break;
    // A shifted byte can need a neighbour before or after the source row. Zero stands in for it,
    // and the mask below drops the bits that fall outside the source.
    auto srcByte = [&](Int64 k) -> unsigned { return k >= 0 && k < srcStride ? s[k] : 0u; };
    for (Int64 db = x0 >> 3; db <= (x1 - 1) >> 3; ++db) {
      // Source bits for destination pixels db*8 .. db*8+7, aligned to this byte.
      const Int64 sp = db * 8 - X;
      // This is a division by 8 rounded down, also for negative sp. With X = 3 and db = 0, sp is
      // -3, k is -1 and sh is 5, so source byte 0 is shifted right by 3 and its first pixel lands
      // on column 3.
      const Int64 k = sp >= 0 ? sp >> 3 : -((-sp + 7) >> 3);
      const unsigned sh = unsigned(sp - k * 8);
      const unsigned sv = ((srcByte(k) << sh) | (sh ? srcByte(k + 1) >> (8 - sh) : 0u)) & 0xFF;
      // Destination bits inside the covered columns.
      unsigned mask = 0xFF;
      const Int64 first = db * 8, last = db * 8 + 7;
      // For columns 3 to 5 (x0 = 3, x1 = 6) the left edge gives 0x1F and the right edge 0xFC,
      // together 0x1C. Destination bits outside the mask are written back unchanged.
      if (first < x0) mask &= 0xFFu >> (x0 - first);
      if (last >= x1) mask &= (0xFFu << (last - x1 + 1)) & 0xFF;
      const unsigned dv = d[db];
      unsigned r;
      switch (AOperation) {
        case poOr: r = dv | sv; break;
        case poAnd: r = dv & sv; break;
        case poXor: r = dv ^ sv; break;
        case poNXor: r = ~(dv ^ sv); break;
        default: r = sv; break;
      }
      d[db] = Byte((dv & ~mask) | (r & mask));
    }
  }
}

namespace {

// The source column of each of ANew nearest-neighbour columns.
std::vector<Integer> SourceColumns(Integer AOld, Integer ANew) {
  std::vector<Integer> sx(std::max(ANew, 0));
  // Shrinking 10 columns to 4 picks 0, 2, 5 and 7. The result stays below AOld because d is below
  // ANew, and the 64-bit product cannot overflow.
  for (Integer d = 0; d < ANew; ++d) sx[d] = Integer(Int64(d) * AOld / ANew);
  return sx;
}

}  // namespace

// Shrinking both sides reads every pixel at or after the place it goes to, and
// source places strictly increase, so a byte-aligned picture shrinks within its
// own array: no new array to allocate and fault in, no old one to free.
void THtBitmapData::ShrinkInPlace(Integer NewWidth, Integer NewHeight, Integer NewStride) {
  const std::vector<Integer> sx = SourceColumns(FWidth, NewWidth);
  Byte* base = FData.data();
  // Rows must go from the top down and columns from left to right; the opposite order would
  // overwrite pixels that are still to be read.
  for (Integer b = 0; b < NewHeight; ++b) {
    const Byte* s = base + size_t(Int64(b) * FHeight / NewHeight) * FStride;
    Byte* d = base + size_t(b) * NewStride;
    if (FBits == 32) {
      for (Integer x = 0; x < NewWidth; ++x) Put32(d + size_t(x) * 4, Get32(s + size_t(sx[x]) * 4));
    } else {
      for (Integer x = 0; x < NewWidth; ++x) d[x] = s[sx[x]];
      // The padding would otherwise keep bytes of the old picture.
      std::fill(d + NewWidth, d + NewStride, Byte(0));
    }
  }
  FData.resize(size_t(NewStride) * NewHeight);
  // A thumbnail of a photo should not keep the photo's memory.
  if (FData.capacity() / 2 > FData.size()) FData.shrink_to_fit();
  FWidth = NewWidth;
  FHeight = NewHeight;
  FStride = NewStride;
}

void THtBitmapData::Resize(Integer NewWidth, Integer NewHeight) {
  NewWidth = std::max(NewWidth, 0);
  NewHeight = std::max(NewHeight, 0);
  if (NewWidth == FWidth && NewHeight == FHeight) return;
  if (FBits != 1 && FBits != 4 && FBits != 8 && FBits != 32) return;
  const Integer stride = CalcStride(NewWidth, FBits);
  // Pictures of 1 and 4 bits always take the path below, since their pixels are set by OR into a
  // zeroed array and cannot be written over old data.
  if ((FBits == 8 || FBits == 32) && NewWidth > 0 && NewHeight > 0 && NewWidth <= FWidth && NewHeight <= FHeight &&
      FData.size() >= ByteCount(FStride, FHeight)) {
    ShrinkInPlace(NewWidth, NewHeight, stride);
    return;
  }
  TBytes out(ByteCount(stride, NewHeight), 0);
  if (FWidth > 0 && FHeight > 0 && NewWidth > 0) {
    const std::vector<Integer> sx = SourceColumns(FWidth, NewWidth);
    Int64 lastRow = -1;
    for (Integer b = 0; b < NewHeight; ++b) {
      const Int64 row = Int64(b) * FHeight / NewHeight;
      Byte* d = out.data() + size_t(b) * stride;
      // When enlarging, several rows come from the same source row, so the finished row above is
      // copied. The start value -1 matches no row, so the first one is always built.
      if (row == lastRow) {
        std::memcpy(d, d - stride, stride);
        continue;
      }
      lastRow = row;
      const Byte* s = ScanLine(Integer(row));
      if (!s) continue;
      switch (FBits) {
        case 1:
          if (NewWidth == FWidth) {
            std::memcpy(d, s, std::min(stride, FStride));
          } else {
            for (Integer x = 0; x < NewWidth; ++x)
              if ((s[sx[x] >> 3] >> (7 - (sx[x] & 7))) & 1) d[x >> 3] |= Byte(0x80 >> (x & 7));
          }
          break;
        case 4:
          for (Integer x = 0; x < NewWidth; ++x) {
            const Byte v = (sx[x] & 1) ? s[sx[x] >> 1] & 15 : s[sx[x] >> 1] >> 4;
            d[x >> 1] |= (x & 1) ? v : Byte(v << 4);
          }
          break;
        case 8:
          for (Integer x = 0; x < NewWidth; ++x) d[x] = s[sx[x]];
          break;
        case 32: {
          const Cardinal* s32 = reinterpret_cast<const Cardinal*>(s);
          for (Integer x = 0; x < NewWidth; ++x, d += 4) std::memcpy(d, s32 + sx[x], 4);
          break;
        }
      }
    }
  }
  FData = std::move(out);
  FWidth = NewWidth;
  FHeight = NewHeight;
  FStride = stride;
}

void THtBitmapData::LoadfromDIB(TStream* ST, const THtBytes& AData, Integer ABits, bool AFlip) {
  // The object is emptied first, so each early return below leaves an empty picture and not a
  // half-read one.
  FData.clear();
  FWidth = FHeight = FStride = FBits = 0;
  if (!ST) return;
  const Int64 start = ST->Position();
  const Int64 avail = ST->Size() - start;
  Byte h[40];
  if (avail < 40 || ST->Read(h, 40) != 40) return;
  const Cardinal headerSize = Get32(h);
  const Integer width = Integer(Get32(h + 4)), height = Integer(Get32(h + 8));
  const Integer bitCount = Integer(LE16(h + 14));
  const Cardinal compression = Get32(h + 16), imageSize = Get32(h + 20), colorsUsed = Get32(h + 32);
  // The header must be whole and describe a plausible, uncompressed picture.
  if (headerSize < 40 || headerSize > avail) return;
  if (width == 0 || height == 0) return;
  // The absolute value is taken in 64 bits, because the lowest 32-bit number has no positive
  // counterpart.
  const Int64 aw = std::abs(Int64(width)), ah = std::abs(Int64(height));
  if (aw > kMaxDIBSide || ah > kMaxDIBSide || aw * ah > kMaxDIBPixels) return;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return;
  Int64 pos = start + headerSize;
  if (compression == 3 && bitCount == 32) {
    // Bit fields: only the plain order of a 32-bit colour is understood. The masks
    // sit in a larger header or right after the basic one.
    Byte masks[12];
    // The masks are at offset 40 in both layouts. Only behind a 40-byte header do they push the
    // pixels back by 12 bytes; a larger header already counts them in its size.
    ST->SetPosition(start + 40);
    if (avail < 52 || ST->Read(masks, 12) != 12) return;
    if (Get32(masks) != 0x00FF0000u || Get32(masks + 4) != 0x0000FF00u || Get32(masks + 8) != 0x000000FFu) return;
    if (headerSize == 40) pos += 12;
  } else if (compression != 0) {
    return;
  }
  std::vector<Byte> palette;  // red, green, blue triples
  Cardinal entries = 0;
  if (bitCount <= 8) {
    if (colorsUsed > (1u << bitCount)) return;
    // A count of 0 stands for the full table: at 8 bits that is 256 entries, or 1024 bytes in the
    // stream.
    entries = colorsUsed ? colorsUsed : 1u << bitCount;
    if (pos + Int64(entries) * 4 > start + avail) return;
    std::vector<Byte> raw(size_t(entries) * 4);
    ST->SetPosition(pos);
    if (ST->Read(raw.data(), Integer(raw.size())) != Integer(raw.size())) return;
    palette.resize(size_t(entries) * 3);
    for (size_t i = 0; i < entries; ++i) {
      // Entries are stored as blue, green, red and a fourth byte, which is dropped.
      palette[i * 3] = raw[i * 4 + 2];
      palette[i * 3 + 1] = raw[i * 4 + 1];
      palette[i * 3 + 2] = raw[i * 4];
    }
    pos += Int64(entries) * 4;
  }
  const Integer srcStride = CalcStride(Integer(aw), bitCount);
  const size_t need = ByteCount(srcStride, Integer(ah));
  TBytes bytes;
  // Pixels come from AData only when the header gives no image size and AData is not empty;
  // otherwise they are read from the stream at pos. Either source must hold all rows in full.
  if (imageSize != 0 || AData.empty()) {
    if (pos + Int64(need) > start + avail) return;
    bytes.resize(need);
    ST->SetPosition(pos);
    if (ST->Read(bytes.data(), Integer(need)) != Integer(need)) return;
  } else {
    if (AData.size() < need) return;
    bytes.assign(AData.begin(), AData.begin() + need);
  }
  // The stored fourth byte is ignored and the picture made opaque.
  if (bitCount == 32)
    for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
  // The bytes already have the stride that SetData computes, so they are moved in without a row
  // copy. This call also sets FWidth and FHeight, on which the code below relies.
  SetData(std::move(bytes), Integer(aw), Integer(ah), bitCount);
  // A negative height stores the rows top-down already.
  const bool flip = AFlip != (height < 0);
  if (palette.empty()) {
    if (flip) FlipVertical();
    return;
  }
  // ABits matters only for pictures with a palette: 8 keeps just the first byte of each entry, and
  // other values give 24-bit pixels. Such pictures are flipped while they are expanded, by reading
  // the source rows backwards.
  const Integer outBits = ABits == 8 ? 8 : 24;
  const Integer outStride = CalcStride(FWidth, outBits);
  TBytes out(ByteCount(outStride, FHeight), 0);
  for (Integer i = 0; i < FHeight; ++i) {
    const Byte* s = ScanLine(flip ? FHeight - 1 - i : i);
    Byte* d = out.data() + size_t(i) * outStride;
    for (Integer x = 0; x < FWidth; ++x) {
      Cardinal idx;
      switch (bitCount) {
        case 1: idx = (s[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: idx = (x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4; break;
        default: idx = s[x]; break;
      }
      // A short palette can be exceeded: with 10 entries, index 200 would read past the table, so
      // it falls back to entry 0.
      if (idx >= entries) idx = 0;
      const Byte* e = palette.data() + size_t(idx) * 3;
      if (outBits == 8) {
        d[x] = e[0];
      } else {
        d[size_t(x) * 3] = e[0];
        d[size_t(x) * 3 + 1] = e[1];
        d[size_t(x) * 3 + 2] = e[2];
      }
    }
  }
  // The old array is still read through ScanLine until the loop ends, so data, depth and stride
  // are replaced together only now.
  FData = std::move(out);
  FBits = outBits;
  FStride = outStride;
}
