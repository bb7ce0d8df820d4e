// Loads arbitrary bytes as an EPUB book. Input: one flag byte (bit 0: text only,
// bit 1: pictures off, bit 2: pictures as lazy references), then the book.
#include <cstddef>
#include <cstdint>

#include "convert/epubdocument.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    InitializeCSS();
    InitializeFonts();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  TEPUBDocument d;
  if (data[0] & 1) d.SetTextOnly(true);
  if (data[0] & 2) d.ImagesEnabled = false;
  if (data[0] & 4) {
    d.EmbedImages = false;
    d.ImageURLPrefix = u"res/";
  }
  try {
    d.LoadFromBytes(TBytes(data + 1, data + size));
    d.GetText(nullptr);
    d.GetResource(u"Images/a.png");
  } catch (const Exception&) {
  }
  return 0;
}
