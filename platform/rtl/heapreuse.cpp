#include "rtl/heapreuse.h"

#include <malloc.h>

#include <mutex>

void KeepFreedMemoryMapped() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Fixed thresholds also end malloc's own adjusting of them.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
  });
}
