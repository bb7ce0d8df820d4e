// WOFF data of an @font-face rule as the document converts it for the font
// collection: the conversion-only load, the family renamed to the document's
// private name (odd sizes) or kept, the TrueType file written and loaded
// again.
#include <cstddef>
#include <cstdint>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fuzzfont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  InitializeFonts();
  const TBytes woff(data, data + size);
  OnlyFontErrors([&] {
    const TBytes ttf = TOTFFont::WOFFtoTTF(woff, size % 2 ? u"F3F2504E04F8911D39A0C0305E82C3301" : u"");
    TOTFFont again;
    again.LoadFromBytes(ttf);
  });
  return 0;
}
