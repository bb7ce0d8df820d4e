// Device-independent bitmaps of arbitrary bytes, then the conversions a decoder
// runs on what was read. The first byte picks the result depth and the flip.
#include <cstddef>
#include <cstdint>

#include "draw/bitmapdata.h"
#include "rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const TBytes bytes(data + 1, data + size);
  TBytesStream st(bytes);
  THtBitmapData b;
  // Every other run hands the tail of the input in as separately stored pixels.
  const THtBytes extra = mode & 4 ? TBytes(bytes.begin() + bytes.size() / 2, bytes.end()) : TBytes();
  b.LoadfromDIB(&st, extra, mode & 1 ? 8 : 24, mode & 2);
  if (b.Width() * int64_t(b.Height()) > (1 << 20)) return 0;
  THtBitmapData mask(b.Width() / 2 + 1, b.Height() / 3 + 1, mode & 8 ? 1 : 4);
  for (size_t i = 0; i < mask.Data().size() && i < bytes.size(); ++i) mask.Data()[i] = bytes[i];
  b.Resize(b.Width() + (mode >> 5), b.Height() + 1);
  b.Convertto32(nullptr);
  b.ApplyMask(&mask);
  b.CMYKtoRGBA();
  b.FlipVertical();
  if (b.PixelBits() == 32) b.ConverttoMask();
  return 0;
}
