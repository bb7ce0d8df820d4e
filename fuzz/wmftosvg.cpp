// Hostile WMF records through the SVG converter. The first input byte holds the
// flags of fuzzmetafile.h and, in bit 2, whether the records follow a placeable
// header (bounding box and units per inch from the next 10 bytes) or a plain
// WMF header; the rest are the records. The headers are built here, so that
// every input reaches the record handlers.
#include <cstring>
#include <vector>

#include "fuzzmetafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  ++data, --size;
  std::vector<uint8_t> wmf;
  if (flags & 4) {
    uint8_t box[10] = {};
    const size_t n = size < 10 ? size : 10;
    std::memcpy(box, data, n);
    data += n, size -= n;
    const uint8_t key[6] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0};
    wmf.insert(wmf.end(), key, key + 6);
    wmf.insert(wmf.end(), box, box + 10);
    wmf.insert(wmf.end(), 6, 0);
  }
  const size_t words = (18 + size) / 2;
  const uint8_t header[18] = {1, 0, 9, 0, 0, 3, uint8_t(words), uint8_t(words >> 8), uint8_t(words >> 16),
                              uint8_t(words >> 24), 0, 0, 0, 0, 0, 0, 0, 0};
  wmf.insert(wmf.end(), header, header + 18);
  wmf.insert(wmf.end(), data, data + size);
  FuzzMetafile(flags, wmf.data(), wmf.size());
  return 0;
}
