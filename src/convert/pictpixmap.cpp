// Bitmaps and pixel maps of PICT pictures: the record, the PackBits rows and the
// colour conversions into a 32-bit buffer, embedded as a PNG picture.
#include <algorithm>
#include <cstring>

#include "convert/pictreader.h"
#include "core/markupescape.h"
#include "core/urlcoding.h"
#include "draw/bitmapdata.h"
#include "draw/docconverter.h"
#include "draw/svgwriter.h"

namespace {

// 5-5-5 components, each widened to eight bits.
Cardinal PictColor555(Word V) {
  auto c = [](Cardinal v) { return (v << 3) | (v >> 2); };
  return 0xFF000000u | c((V >> 10) & 31) << 16 | c((V >> 5) & 31) << 8 | c(V & 31);
}

// One PackBits row of APacked bytes into ARow (its size is the row's), items of
// AItem bytes; runs are cut at the row's end.
void PictUnpackRow(const Byte* APacked, size_t APackedCount, Integer AItem, TBytes& ARow) {
  size_t i = 0, o = 0;
  const size_t n = ARow.size();
  while (i < APackedCount && o < n) {
    const Byte c = APacked[i++];
    if (c < 128) {
      const size_t bytes = std::min<size_t>(size_t(c + 1) * size_t(AItem), APackedCount - i);
      const size_t put = std::min(bytes, n - o);
      memcpy(ARow.data() + o, APacked + i, put);
      i += bytes;
      o += put;
    } else if (c > 128) {
      if (APackedCount - i < size_t(AItem)) break;
      const Byte* item = APacked + i;
      i += size_t(AItem);
      for (Integer k = 257 - c; k > 0 && o < n; --k)
        for (Integer b = 0; b < AItem && o < n; ++b) ARow[o++] = item[b];
    }
  }
}

}  // namespace

bool TPictImage::ReadPixMap(TReader& R, const TPixMapFlags& Flags) {
  if (!R.Has(Flags.BaseAddress ? 14 : 10)) return false;
  if (Flags.BaseAddress) R.Skip(4);
  const Word rowWord = R.U16();
  const TRect bounds = R.Rect();
  Integer packType = 0, pixelSize = 1, cmpCount = 1;
  std::vector<Cardinal> table;
  if (rowWord & 0x8000) {
    if (!R.Has(36)) return false;
    const Byte* pm = R.Data + R.Pos;
    packType = pm[2] << 8 | pm[3];
    pixelSize = pm[18] << 8 | pm[19];
    cmpCount = pm[20] << 8 | pm[21];
    R.Skip(36);
    if (Flags.ColorTable) {
      if (!R.Has(8)) return false;
      R.Skip(6);
      const Integer n = R.U16() + 1;
      if (!R.Has(Int64(n) * 8)) return false;
      table.reserve(size_t(std::min(n, 256)));
      for (Integer i = 0; i < n; ++i) {
        R.Skip(2);
        const Cardinal c = R.RGB();
        if (i < 256) table.push_back(c);
      }
    }
  } else {
    table = {0xFFFFFFFFu, 0xFF000000u};
  }
  if (Flags.Rects && !R.Has(16)) return false;
  TRect dest;
  if (Flags.Rects) {
    R.Skip(8);
    dest = R.Rect();
  }
  if (Flags.Mode && !R.Skip(2)) return false;
  if (Flags.MaskRegion) {
    if (!R.Has(2)) return false;
    const Integer size = R.U16();
    if (size < 10 || !R.Skip(size - 2)) return false;
  }

  const Integer r = rowWord & 0x3FFF;
  const Int64 width = Int64(bounds.Right) - bounds.Left, height = Int64(bounds.Bottom) - bounds.Top;
  if (height <= 0) return true;  // no rows at all
  // Rows below 8 bytes, bitmaps of the unpacked opcodes and packing type 1 are
  // stored as they are; type 2 drops the pad byte of 32-bit pixels.
  const bool unpacked = Flags.Unpacked || r < 8 || packType == 1 || packType == 2;
  const bool planar = !unpacked && (packType == 4 || (packType == 0 && pixelSize == 32));
  const Integer item = !unpacked && (packType == 3 || (packType == 0 && pixelSize == 16)) ? 2 : 1;
  const Integer planes = std::clamp(cmpCount, 1, 4);
  const Integer pixelBits = packType == 2 ? 24 : pixelSize;
  const Int64 rowLen = packType == 2 && !Flags.Unpacked && r >= 8 ? Int64(r) * 3 / 4 : r;
  const Int64 rowOut = planar ? width * planes : rowLen;
  const Integer lenBytes = r > 250 ? 2 : 1;
  // What the bytes left must hold at least: every row stored, or every packed row's
  // length and the runs that give its bytes (a run gives at most 128 items from
  // two or three bytes).
  const Int64 runs = item == 1 ? 2 * ((rowOut + 127) / 128) : 3 * ((rowOut + 255) / 256);
  const Int64 least = unpacked ? height * rowLen : height * (lenBytes + runs);
  if (Int64(R.Left()) < least) return false;
  const bool known = pixelBits == 1 || pixelBits == 2 || pixelBits == 4 || pixelBits == 8 || pixelBits == 16 ||
                     pixelBits == 24 || pixelBits == 32;
  const bool draw = Flags.Rects && GetImagesEnabled() && width > 0 && known &&
                    (planar || rowOut * 8 >= width * pixelBits);
  if (draw && width * height > MaxPixels) return false;

  std::unique_ptr<THtBitmapData> bmp;
  if (draw) bmp.reset(new THtBitmapData(Integer(width), Integer(height), 32));
  const size_t p0 = R.Pos;
  TBytes row(size_t(std::max<Int64>(rowOut, 0)));
  for (Int64 y = 0; y < height; ++y) {
    const Byte* src;
    if (unpacked) {
      src = R.Data + R.Pos;
      R.Pos += size_t(rowLen);
      if (!draw) continue;
    } else {
      size_t len = 0;
      if (R.Has(lenBytes)) len = lenBytes == 2 ? R.U16() : R.U8();
      len = std::min(len, R.Left());
      const Byte* packed = R.Data + R.Pos;
      R.Pos += len;
      if (!draw) continue;
      std::fill(row.begin(), row.end(), 0);
      PictUnpackRow(packed, len, item, row);
      src = row.data();
    }
    Cardinal* out = reinterpret_cast<Cardinal*>(bmp->ScanLine(Integer(y)));
    if (planar) {
      // Alpha, when there are four planes, comes first and is not used.
      const Byte* red = src + (planes >= 4 ? width : 0);
      const Byte* green = planes >= 2 ? red + width : nullptr;
      const Byte* blue = planes >= 3 ? red + 2 * width : nullptr;
      for (Int64 x = 0; x < width; ++x)
        out[x] = 0xFF000000u | Cardinal(red[x]) << 16 | Cardinal(green ? green[x] : 0) << 8 | (blue ? blue[x] : 0);
      continue;
    }
    auto index = [&table](Cardinal i) { return i < table.size() ? table[i] : table.empty() ? 0xFF000000u : table[0]; };
    for (Int64 x = 0; x < width; ++x) {
      switch (pixelBits) {
        case 1:
        case 2:
        case 4: {
          const Int64 bit = x * pixelBits;
          const Cardinal v = (src[bit >> 3] >> (8 - pixelBits - (bit & 7))) & ((1u << pixelBits) - 1);
          out[x] = index(v);
          break;
        }
        case 8:
          out[x] = index(src[x]);
          break;
        case 16:
          out[x] = PictColor555(Word(src[2 * x] << 8 | src[2 * x + 1]));
          break;
        case 24:
          out[x] = 0xFF000000u | Cardinal(src[3 * x]) << 16 | Cardinal(src[3 * x + 1]) << 8 | src[3 * x + 2];
          break;
        default:
          out[x] = 0xFF000000u | Cardinal(src[4 * x + 1]) << 16 | Cardinal(src[4 * x + 2]) << 8 | src[4 * x + 3];
          break;
      }
    }
  }
  if (!unpacked && ((R.Pos - p0) & 1) && R.Pos < R.Size) ++R.Pos;
  if (!bmp) return true;

  ClosePath();
  TBytes png;
  if (IPtr<IHtImageConverter> c = THtDocumentConverter::ImageConverter())
    if (!c->EncodePNG(*bmp, png)) png.clear();
  bmp.reset();
  FBody->Add(u"<image x=\"")
      .AddInt(dest.Left)
      .Add(u"\" y=\"")
      .AddInt(dest.Top)
      .Add(u"\" width=\"")
      .AddInt(dest.Right - dest.Left)
      .Add(u"\" height=\"")
      .AddInt(dest.Bottom - dest.Top)
      .Add(u"\" xlink:href=\"data:image/png;base64,")
      .Add(EncodeXMLAttr(BytesToBase64(png)))
      .Add(u"\"/>");
  return true;
}
