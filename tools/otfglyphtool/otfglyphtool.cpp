// Command-line helper of tools/check/glyphcheck.py and tools/golden/glyphsvg.py:
// the glyph pictures and point edits of the font engine, for comparison with the
// reference reader.
//
//   otfglyphtool svg <font> <outdir> <attributes>
//       writes <outdir>/<glyph index>.svg: TOTFGlyph.AsSVG of every glyph with the
//       attributes and the units per em as width
//   otfglyphtool move <font> <glyph> <point> <dx> <dy> <saved.ttf>
//       moves one point (TOTFGlyph.MovePoint) and saves the font as sfnt
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "tools/probecli.h"

namespace {

const TProbeCli Cli{"otfglyphtool",
                    "usage: otfglyphtool svg FONT OUTDIR ATTRIBUTES\n"
                    "       otfglyphtool move FONT GLYPH POINT DX DY SAVED.TTF\n"
                    "  svg    writes OUTDIR/<glyph index>.svg of every glyph with the attributes\n"
                    "  move   moves one point of a glyph and saves the font\n"
                    "  --help this text\n"
                    "Exit status: 0 done, 1 the font cannot be read or written, 2 a usage error.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc < 2) return Cli.UsageError("no command");
  const std::string mode = argv[1];
  if (!((mode == "svg" && argc == 5) || (mode == "move" && argc == 8)))
    return Cli.UsageError("wrong command or arguments: " + mode);
  if (const int rc = Cli.Unreadable(argv[2])) return rc;
  InitializeCore();
  InitializeFonts();
  try {
    TOTFFont font;
    font.LoadFromFile(UTF8ToString(argv[2]));
    if (!font.Glyf || !font.Glyf->HasRecords()) {
      return Cli.Failed("no glyph records");
    }
    const TOTFGlyphTable& table = *font.Glyf;
    if (mode == "svg") {
      const String attributes = UTF8ToString(argv[4]);
      const Integer width = font.Head ? font.Head->unitsPerEm : 0;
      for (Integer i = 0; i < table.GlyphCount(); ++i) {
        const std::string path = std::string(argv[3]) + "/" + std::to_string(i) + ".svg";
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
          return Cli.Failed(("cannot write " + path).c_str());
        }
        std::fputs(ToUTF8(table.Glyphs[size_t(i)].AsSVG(table, attributes, width)).c_str(), f);
        std::fclose(f);
      }
    } else {
      const long glyph = std::strtol(argv[3], nullptr, 10);
      if (glyph < 0 || glyph >= table.GlyphCount()) {
        return Cli.Failed(("no glyph " + std::to_string(glyph)).c_str());
      }
      font.Glyf->Glyphs[size_t(glyph)].MovePoint(Integer(std::strtol(argv[4], nullptr, 10)),
                                                  Integer(std::strtol(argv[5], nullptr, 10)),
                                                  Integer(std::strtol(argv[6], nullptr, 10)));
      font.SaveToFile(UTF8ToString(argv[7]));
    }
  } catch (const Exception& e) {
    return Cli.Failed((ToUTF8(e.ClassName()) + ": " + e.what()).c_str());
  }
  return 0;
}
