// Loads arbitrary bytes as an Outlook message and writes its HTML, with the
// document readers registered so attachments (nested messages too) convert.
// Input: one flag byte (bit 0: the rest is a compressed RTF stream decoded alone,
// bit 1: pictures as links), then the bytes.
#include <cstddef>
#include <cstdint>

#include "fuzzstart.h"
#include "convert/outlookmessage.h"
#include "gdi/raster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const TBytes input(data + 1, data + size);
  if (data[0] & 1) {
    if (TOutlookMessage::DecompressRTF(input).size() > input.size() * 16) __builtin_trap();
    return 0;
  }
  StartDocumentReaders();
  {
    TOutlookMessage m;
    m.EmbedImages = !(data[0] & 2);
    m.ImageURLPrefix = u"img?";
    try {
      m.LoadFromBytes(input);
      m.GetHTML();
    } catch (const Exception&) {
    }
  }
  ReleaseRasterCaches();
  return 0;
}
