// Hostile device-independent bitmaps through the GIF conversion: the first byte
// holds the flip (bit 0) and transparency (bit 1) flags, the rest is the bitmap
// from its header on. Every input gives GIF bytes that load again, or the codec's
// error.
#include <cstddef>
#include <cstdint>

#include "imaging/htgif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TBytesStream in(TBytes(data + 1, data + size));
  TBytes gif;
  try {
    THtGifImage::ConvertDIB(&in, gif, data[0] & 1, data[0] & 2);
  } catch (const EHtGIFException&) {
    return 0;
  }
  THtGifImage back;
  TGIFBytesStream s(gif.data(), gif.size());
  try {
    back.LoadFromStream(&s);
  } catch (const EHtGIFException&) {
    __builtin_trap();  // what the conversion wrote must read back
  }
  if (back.Frames()->Count() != 1) __builtin_trap();
  return 0;
}
