// A PICT picture to SVG. Input: one flag byte (bit 0: pictures read over, bit 1:
// a target size and a style), then the picture without its file header.
#include <cstddef>
#include <cstdint>

#include "convert/pictimage.h"
#include "images/images_init.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeImages();
  if (size == 0) return 0;
  const TRectF target = data[0] & 2 ? TRectF{0, 0, 320, 240} : TRectF();
  try {
    TPictImage::PICTtoSVG(TBytes(data + 1, data + size), target, data[0] & 2 ? u"width:100%" : u"", data[0] & 1);
  } catch (const Exception&) {
  }
  return 0;
}
