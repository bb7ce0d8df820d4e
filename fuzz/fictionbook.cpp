// Loads arbitrary bytes as a FictionBook. Input: one flag byte (bit 0: text only,
// bit 1: pictures off, bit 2: pictures as references), then the book.
#include <cstddef>
#include <cstdint>

#include "convert/fb2document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TFB2Document d;
  if (data[0] & 1) d.SetTextOnly(true);
  if (data[0] & 2) d.ImagesEnabled = false;
  if (data[0] & 4) d.EmbedImages = false;
  try {
    d.LoadFromBytes(TBytes(data + 1, data + size));
    d.GetText(nullptr);
    d.GetResource(u"pic");
  } catch (const Exception&) {
  }
  return 0;
}
