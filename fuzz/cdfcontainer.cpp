// Reads arbitrary bytes as a compound file and every stream of its directory.
#include <cstddef>
#include <cstdint>

#include "convert/cdfcontainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytesStream s(TBytes(data, data + size));
  try {
    TCDFContainer c(&s);
    c.IndexOf(u"WordDocument");
    for (Integer i = 0; i < Integer(c.FEntries.size()); ++i) c.GetStreamByIndex(i);
  } catch (const Exception&) {
  }
  return 0;
}
