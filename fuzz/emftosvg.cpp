// Hostile metafiles through the SVG converter: the first input byte holds the
// flags of fuzzmetafile.h, the rest is the metafile as it stands.
#include "fuzzmetafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzMetafile(data[0], data + 1, size - 1);
  return 0;
}
