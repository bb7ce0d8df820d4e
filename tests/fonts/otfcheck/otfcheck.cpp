// Command-line helper of tools/check/fontsweep.py: loads one font with the font
// engine and writes what the sweep compares against the reference reader.
//
//   otfcheck <font.ttf|font.otf|font.woff> <outdir>
//
// writes <outdir>/saved.ttf and saved.woff (the font saved by the engine),
// names.txt (one glyph name per line), advances.txt (one advance per line) and
// cmap.txt (per subtable a line "subtable <platform> <encoding> <format>" and
// then "<code> <glyph>" for every mapped code).
#include <cstdio>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_maxp.h"

namespace {
void DumpCmap(TOTFFont& font, FILE* f) {
  if (!font.Cmap) return;
  for (Integer i = 0; i < font.Cmap->SubtableCount(); ++i) {
    TCMAPFormatTable* s = font.Cmap->Subtables(i);
    std::fprintf(f, "subtable %u %u %u\n", s->PlatformID, s->EncodingID, s->Format);
    const Cardinal last = (s->Format == 8 || s->Format == 10 || s->Format == 12 || s->Format == 13) ? 0x10FFFF : 0xFFFF;
    for (Cardinal c = 0; c <= last; ++c)
      if (const Word g = s->CharToGlyph(c)) std::fprintf(f, "%u %u\n", c, g);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: otfcheck <font> <outdir>\n");
    return 2;
  }
  InitializeCore();
  InitializeFonts();
  const String file = UTF8ToString(argv[1]);
  const String dir = UTF8ToString(argv[2]);
  try {
    TOTFFont font;
    if (file.size() > 5 && file.substr(file.size() - 5) == u".woff")
      font.LoadFromWOFFFile(file);
    else
      font.LoadFromFile(file);
    const Integer glyphs = font.Maxp ? font.Maxp->numGlyphs : 0;
    FILE* f = std::fopen((argv[2] + std::string("/names.txt")).c_str(), "w");
    for (Integer g = 0; g < glyphs; ++g) std::fprintf(f, "%s\n", ToUTF8(font.GetGlyphName(g)).c_str());
    std::fclose(f);
    f = std::fopen((argv[2] + std::string("/advances.txt")).c_str(), "w");
    for (Integer g = 0; g < glyphs; ++g) std::fprintf(f, "%d\n", font.GetAdvanceWidth(g));
    std::fclose(f);
    f = std::fopen((argv[2] + std::string("/cmap.txt")).c_str(), "w");
    DumpCmap(font, f);
    std::fclose(f);
    font.SaveToFile(dir + u"/saved.ttf");
    font.SaveToWOFFFile(dir + u"/saved.woff");
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", ToUTF8(e.ClassName()).c_str(), e.what());
    return 1;
  }
  return 0;
}
