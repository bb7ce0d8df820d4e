// JBIG2Decode over fuzzed bytes: the first two bytes (big-endian) give the
// length of the globals stream that follows; the rest is the page stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "convert/officedocument.h"
#include "core/core_init.h"
#include "pdf/pdfjbig2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  if (size < 2) return 0;
  const size_t split = std::min(size - 2, size_t(data[0] << 8 | data[1]));
  const TBytes globals(data + 2, data + 2 + split), page(data + 2 + split, data + size);
  try {
    JBIG2Decode(page, globals.empty() ? nullptr : &globals);
  } catch (const EHtOfficeException&) {
  }
  return 0;
}
