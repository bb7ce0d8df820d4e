// Command-line helper of tools/golden/shaping.py: shapes texts with the font
// engine and prints the glyphs, for comparison with the reference shaper.
//
//   otfshapetool <font> <options> <text>...
//       options: a comma-separated list of -kern, -gsub, -gpos, +<feature>
//       (adds a feature to the default set), or "-" for none. One line per text:
//       the Layout result, then per glyph in logical order "<glyph>@<x>,<y>+<advance>"
//       with x the place GetPath draws it at (right to left too) and y its YOffset,
//       in font units.
#include <cstdio>
#include <string>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otflayout.h"
#include "fonts/otftables_layout.h"
#include "tools/probecli.h"

namespace {
const TProbeCli Cli{"otfshapetool",
                    "usage: otfshapetool FONT OPTIONS TEXT...\n"
                    "Shapes each text in the font: one line per text, the layout's result, then per glyph\n"
                    "\"<glyph>@<x>,<y>+<advance>\" in font units.\n"
                    "  OPTIONS  comma-separated -kern, -gsub, -gpos, +<feature>, or - for none\n"
                    "  --help   this text\n"
                    "Exit status: 0 done, 1 the font cannot be read, 2 a usage error.\n"};
}  // namespace

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc < 4) return Cli.UsageError(argc < 2 ? "no font" : argc < 3 ? "no options" : "no text");
  if (const int rc = Cli.Unreadable(argv[1])) return rc;
  InitializeCore();
  InitializeFonts();
  try {
    TOTFFont font;
    font.LoadFromFile(UTF8ToString(argv[1]));
    const std::string options = argv[2];
    for (int a = 3; a < argc; ++a) {
      THtLayout layout;
      const bool ok = font.Layout(UTF8ToString(argv[a]), 1000, layout);
      size_t start = 0;
      while (start < options.size()) {
        size_t end = options.find(',', start);
        if (end == std::string::npos) end = options.size();
        const std::string o = options.substr(start, end - start);
        if (o == "-kern") layout.Flags.Exclude(lfKern);
        if (o == "-gsub") layout.Flags.Exclude(lfGSUB);
        if (o == "-gpos") layout.Flags.Exclude(lfGPOS);
        if (o.size() == 5 && o[0] == '+') layout.Features.Include(FeatureNumber(OTFTag({o[1], o[2], o[3], o[4], 0})));
        start = end + 1;
      }
      font.Shape(layout);
      std::printf("%d", ok ? 1 : 0);
      Integer pen = 0;
      if (layout.IsRightToLeft())
        for (const THtLayoutGlyph& g : layout.Glyphs) pen += g.XOffset + g.Advance;
      for (const THtLayoutGlyph& g : layout.Glyphs) {
        Integer x;
        if (layout.IsRightToLeft()) {
          pen -= g.XOffset + g.Advance;
          x = pen;
        } else {
          x = pen + g.XOffset;
          pen = x + g.Advance;
        }
        std::printf(" %u@%d,%d+%d", g.GlyphIndex, x, g.YOffset, g.Advance);
      }
      std::printf("\n");
    }
  } catch (const Exception& e) {
    return Cli.Failed(e.what());
  }
  return 0;
}
