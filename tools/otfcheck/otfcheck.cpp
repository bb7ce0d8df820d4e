// Command-line helper of tools/check/fontsweep.py: loads one font with the font
// engine and writes what the sweep compares against the reference reader.
//
//   otfcheck <font.ttf|font.otf|font.woff> <outdir>
//
// makes <outdir> when missing and writes there saved.ttf and saved.woff (the font
// saved by the engine), names.txt (one glyph name per line), advances.txt (one
// advance per line) and cmap.txt (per subtable a line "subtable <platform>
// <encoding> <format>" and then "<code> <glyph>" for every mapped code).
#include <cstdio>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_maxp.h"
#include "rtl/fileutils.h"
#include "tools/probecli.h"

namespace {
// A text file of the output folder; a folder that cannot be written is an error,
// not a crash.
FILE* OpenOut(const char* Dir, const char* Name) {
  const std::string path = std::string(Dir) + "/" + Name;
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) throw Exception(u"cannot write %s", {UTF8ToString(path)});
  return f;
}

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

const TProbeCli Cli{"otfcheck",
                    "usage: otfcheck FONT OUTDIR\n"
                    "Loads a TrueType, OpenType or WOFF font and writes into OUTDIR (made when missing)\n"
                    "saved.ttf and saved.woff (the font saved again), names.txt, advances.txt and cmap.txt.\n"
                    "  --help   this text\n"
                    "Exit status: 0 done, 1 the font cannot be read or the folder written, 2 a usage error.\n"};

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc != 3) return Cli.UsageError(argc < 2 ? "no font" : argc < 3 ? "no output folder" : "too many arguments");
  if (const int rc = Cli.Unreadable(argv[1])) return rc;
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
    ForceDirectories(dir);
    FILE* f = OpenOut(argv[2], "names.txt");
    for (Integer g = 0; g < glyphs; ++g) std::fprintf(f, "%s\n", ToUTF8(font.GetGlyphName(g)).c_str());
    std::fclose(f);
    f = OpenOut(argv[2], "advances.txt");
    for (Integer g = 0; g < glyphs; ++g) std::fprintf(f, "%d\n", font.GetAdvanceWidth(g));
    std::fclose(f);
    f = OpenOut(argv[2], "cmap.txt");
    DumpCmap(font, f);
    std::fclose(f);
    font.SaveToFile(dir + u"/saved.ttf");
    font.SaveToWOFFFile(dir + u"/saved.woff");
  } catch (const Exception& e) {
    return Cli.Failed((ToUTF8(e.ClassName()) + ": " + e.what()).c_str());
  }
  return 0;
}
