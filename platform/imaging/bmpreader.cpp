/*
 * Turns the bytes of a bitmap file into a pixel buffer, and writes 32-bit buffers back as 24-bit
 * files. Reading takes size, depth, channel masks and palette position from the header, then
 * checks that the rows lie inside the data, and only then allocates and fills a local buffer. Rows
 * are either copied at their stored depth or built pixel by pixel as 32-bit colours. The result is
 * moved to the caller last, so a refused file leaves it empty.
 */
#include "imaging/bmpreader.h"

#include <algorithm>
#include <cstring>

#include "imaging/bitfields.h"
#include "imaging/imagelimits.h"

namespace {

inline Cardinal LE16(const Byte* p) { return Cardinal(p[0]) | Cardinal(p[1]) << 8; }
inline Cardinal LE32(const Byte* p) { return LE16(p) | LE16(p + 2) << 16; }

enum : Cardinal { kRGB = 0, kBitFields = 3, kAlphaBitFields = 6 };

}  // namespace

// More than 26 bytes means the file header and the smallest info header (14 + 12) can be read
// without further length tests.
bool IsBMPData(const Byte* P, size_t N) { return N > 26 && P[0] == 'B' && P[1] == 'M'; }

bool ReadBMP(const Byte* P, size_t N, TImagePixels& Res, bool AExpand) {
  Res = TImagePixels();
  if (!IsBMPData(P, N)) return false;
  const size_t offBits = LE32(P + 10);
  const size_t headerSize = LE32(P + 14);
  if (headerSize != 12 && headerSize < 40) return false;
  // N is above 26 here, so N - 14 cannot wrap; past this test the fixed fields of either header
  // form are in range.
  if (headerSize > N - 14) return false;
  const Byte* h = P + 14;
  Int64 width, height;
  Cardinal bits, compression = kRGB, colorsUsed = 0;
  Cardinal masks[4] = {0, 0, 0, 0};
  bool hasMasks = false;
  size_t paletteAt, entrySize;
  if (headerSize == 12) {
    width = LE16(h + 4);
    height = LE16(h + 6);
    bits = LE16(h + 10);
    entrySize = 3;
    paletteAt = 14 + 12;
  } else {
    // Read as signed 32-bit but held in 64 bits, so a negative height survives and even
    // -2147483648 can be negated below.
    width = Integer(LE32(h + 4));
    height = Integer(LE32(h + 8));
    bits = LE16(h + 14);
    compression = LE32(h + 16);
    colorsUsed = LE32(h + 32);
    entrySize = 4;
    paletteAt = 14 + headerSize;
    if (compression == kBitFields || compression == kAlphaBitFields) {
      const size_t count = compression == kAlphaBitFields ? 4 : 3;
      const Byte* m = h + 40;
      // A 40-byte header has no room for masks (three need 52 bytes), so they sit behind it and
      // push the palette back by 12 or 16 bytes.
      if (headerSize < 40 + count * 4) {  // the masks follow a short header
        if (paletteAt + count * 4 > N) return false;
        m = P + paletteAt;
        paletteAt += count * 4;
      }
      for (size_t i = 0; i < count; ++i) masks[i] = LE32(m + 4 * i);
      if (count == 3 && headerSize >= 56) masks[3] = LE32(h + 52);
      hasMasks = true;
    } else if (compression != kRGB) {
      return false;  // run-length and embedded JPEG or PNG pictures are not read here
    }
  }
  const bool bottomUp = height > 0;
  if (height < 0) height = -height;
  if (!ImageSizeAllowed(width, height)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (hasMasks && bits != 16 && bits != 32) return false;
  if (!hasMasks) {
    if (bits == 16) {
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bits == 32) {
      masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes for 15 used.
  const size_t srcStride = ((size_t(width) * bits + 31) / 32) * 4;
  // Testing offBits first keeps N - offBits from wrapping.
  if (offBits > N || srcStride * size_t(height) > N - offBits) return false;

  Cardinal palette[256];
  if (bits <= 8) {
    const size_t max = size_t(1) << bits;
    size_t count = colorsUsed && colorsUsed < max ? colorsUsed : max;
    // Entries the file does not supply, through a small colour count or a cut-off palette, stay
    // opaque black, so an index beyond them still has a colour.
    for (size_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u;
    for (size_t i = 0; i < count; ++i) {
      const size_t at = paletteAt + i * entrySize;
      if (at + 3 > N) break;
      palette[i] = 0xFF000000u | Cardinal(P[at]) | Cardinal(P[at + 1]) << 8 | Cardinal(P[at + 2]) << 16;
    }
  }

  // Only the exact 5-5-5 layout without alpha may stay at 16 bits; 5-6-5, for example, has to be
  // widened through its masks.
  const bool keep16 = bits == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F && !masks[3];
  const Integer outBits = !AExpand && (bits == 1 || bits == 4 || bits == 24 || keep16) ? Integer(bits) : 32;
  TImagePixels bmp;
  bmp.Allocate(Integer(width), Integer(height), outBits);
  const TBitFieldChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  for (Int64 y = 0; y < height; ++y) {
    const Byte* src = P + offBits + srcStride * size_t(bottomUp ? height - 1 - y : y);
    Byte* dst = bmp.ScanLine(Integer(y));
    if (outBits == Integer(bits)) {
      std::memcpy(dst, src, std::min<size_t>(srcStride, size_t(bmp.Stride)));
      continue;
    }
    for (Int64 x = 0; x < width; ++x) {
      Cardinal c;
      if (bits <= 8) {
        const Integer at = Integer(x) * Integer(bits);
        // The leftmost pixel is in the high bits: with 4 bits, x = 3 gives at = 12, so byte 1
        // shifted by 8 - 4 - 4 = 0, its low half.
        c = palette[bits == 8 ? src[x] : (src[at >> 3] >> (8 - bits - (at & 7))) & ((1 << bits) - 1)];
      } else if (bits == 24) {
        c = 0xFF000000u | Cardinal(src[3 * x]) | Cardinal(src[3 * x + 1]) << 8 | Cardinal(src[3 * x + 2]) << 16;
      } else {
        const Cardinal v = bits == 16 ? LE16(src + 2 * x) : LE32(src + 4 * x);
        c = blue.Get(v, 0) | green.Get(v, 0) << 8 | red.Get(v, 0) << 16 | alpha.Get(v, 255) << 24;
      }
      std::memcpy(dst + 4 * x, &c, 4);
    }
  }
  Res = std::move(bmp);
  return true;
}

TBytes WriteBMP24(const TImagePixels& APicture) {
  if (APicture.Bits != 32 || APicture.Width <= 0 || APicture.Height <= 0) return {};
  const size_t stride = size_t(TImagePixels::CalcStride(APicture.Width, 24));
  const size_t image = stride * size_t(APicture.Height), head = 14 + 40;
  // The header stores the file size in 32 bits, so a larger picture is refused rather than written
  // with a wrapped size.
  if (image > 0xFFFFFFFFu - head) return {};
  // The zero fill also supplies the header fields not set below and the padding at the row ends.
  TBytes out(head + image, 0);
  const auto put16 = [&](size_t at, Cardinal v) { out[at] = Byte(v), out[at + 1] = Byte(v >> 8); };
  const auto put32 = [&](size_t at, Cardinal v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
  out[0] = 'B', out[1] = 'M';
  put32(2, Cardinal(head + image));
  put32(10, Cardinal(head));
  put32(14, 40);
  put32(18, Cardinal(APicture.Width));
  // A positive height declares bottom-up rows, which is why the loop below takes the source rows
  // from the last to the first.
  put32(22, Cardinal(APicture.Height));
  put16(26, 1);
  put16(28, 24);
  put32(34, Cardinal(image));
  put32(38, 3780), put32(42, 3780);  // 96 dpi
  for (Integer y = 0; y < APicture.Height; ++y) {
    const Byte* src = APicture.ScanLine(APicture.Height - 1 - y);
    Byte* dst = out.data() + head + stride * size_t(y);
    for (Integer x = 0; x < APicture.Width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
  }
  return out;
}
