// Hostile metafiles through the SVG converter. The first input byte holds the
// flags (bit 0 text only, bit 1 a target size of 120 x 80), the rest is the
// metafile as it stands. The converter answers a document, the empty string or
// its exception, and its output stays linear in the input.
#include <cstddef>
#include <cstdint>

#include "convert/officedocument.h"
#include "draw/docconverter.h"
#include "images/emfimage.h"
#include "images/imageconverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bitmaps go through the image service, as in the program.
  static const bool registered = [] {
    THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(new THtImageConverter));
    return true;
  }();
  (void)registered;
  if (size < 1) return 0;
  const bool textOnly = data[0] & 1;
  const TRect target = data[0] & 2 ? TRect{0, 0, 120, 80} : TRect{};
  try {
    const String svg = THtEMFImage::EMFtoSVG(data + 1, size - 1, target, u"", textOnly);
    // The root and end tags, then a bounded amount of text per input byte.
    if (svg.size() > 256 + 64 * size) __builtin_trap();
    if (!svg.empty() && svg.compare(svg.size() - 6, 6, u"</svg>") != 0) __builtin_trap();
  } catch (const EHtOfficeException&) {
  }
  return 0;
}
