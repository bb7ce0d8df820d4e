// Hostile sfnt and WOFF files through the font loaders, the character maps and
// both savers (whose output is loaded again).
#include <cstddef>
#include <cstdint>

#include "core/core_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fuzzfont.h"
#include "rtl/streams.h"

namespace {
void Exercise(TOTFFont& font) {
  for (Integer g = 0; g < 300; ++g) {
    font.GetGlyphName(g);
    font.GetAdvanceWidth(g);
  }
  if (font.Cmap) {
    for (Cardinal c = 0; c < 0x300; ++c) font.Cmap->CharToGlyph(c);
    font.Cmap->CharToGlyph(0x1F600);
    for (Word g = 0; g < 50; ++g) font.Cmap->GlyphToChar(g);
    font.Cmap->TextToGlyphs(u"Az\u00E9\U0001F600");
  }
  TBytesStream sfnt;
  font.SaveToStream(sfnt);
  TBytesStream woff;
  font.SaveToWOFFStream(woff);
  TOTFFont again;
  again.LoadFromBytes(sfnt.Bytes());
}
}  // namespace

// Seeds: fuzz/corpus/otffont and the fonts under /usr/share/fonts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCore();
  const TBytes bytes(data, data + size);
  OnlyFontErrors([&] {
    TOTFFont font;
    font.LoadFromBytes(bytes);
    Exercise(font);
  });
  OnlyFontErrors([&] {
    TOTFFont font;
    TBytesStream S(bytes);
    font.LoadFromWOFFStream(S);
    Exercise(font);
  });
  return 0;
}
