// Hostile zlib streams through both decompression paths of the facade.
#include <cstddef>
#include <cstdint>

#include "core/core_init.h"
#include "core/htzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  const TBytes src(data, data + size);
  TBytes out;
  try {
    THtZIP::ZDecompress(src, out);
  } catch (const EZLibError&) {
  }
  // The first byte picks the room offered to the one-shot call.
  TBytes room(size ? size_t(data[0]) * 64 : 0);
  try {
    THtZIP::Decompress(src, room);
  } catch (const EZLibError&) {
  }
  return 0;
}
