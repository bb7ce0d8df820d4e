// The image service's renderings of HTML from the command line, for
// tools/check/html_images.sh:
//   imageprobe png FILE.html PAGE MAXWIDTH MAXHEIGHT OUT.png   one printed page
//   imageprobe svg FILE.html OUTPREFIX                          OUTPREFIX-N.svg per page,
//       each a standalone SVG document carrying the style rules it uses
//   imageprobe emf FILE.emf|FILE.wmf OUT.svg [WIDTH HEIGHT]      a metafile as SVG
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "backends/canvasdx.h"
#include "core/core_init.h"
#include "core/filetext.h"
#include "css/css_init.h"
#include "draw/docconverter.h"
#include "draw/draw_init.h"
#include "images/imageconverter.h"
#include "render/htglobal.h"
#include "rtl/unicode.h"

namespace {

int ProbeUsage() {
  std::fprintf(stderr,
               "usage: imageprobe png FILE.html PAGE MAXWIDTH MAXHEIGHT OUT.png\n"
               "       imageprobe svg FILE.html OUTPREFIX\n"
               "       imageprobe emf FILE OUT.svg [WIDTH HEIGHT]\n");
  return 2;
}

bool WriteOut(const std::string& Name, const std::string& Bytes) {
  std::ofstream out(Name, std::ios::binary);
  out << Bytes;
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return ProbeUsage();
  const std::string mode = argv[1];
  InitializeCore();
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  InitializeRender();
  IPtr<THtImageConverter> conv(new THtImageConverter);
  if (mode == "emf") {
    THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(conv));
    std::ifstream in(argv[2], std::ios::binary);
    THtBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Integer w = argc > 5 ? std::atoi(argv[4]) : 0, h = argc > 5 ? std::atoi(argv[5]) : 0;
    try {
      return WriteOut(argv[3], StringToUTF8(conv->EMFtoSVG(nullptr, data, w, h, u"", false))) ? 0 : 1;
    } catch (const Exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  const String html = ReadFileText(UTF8ToString(argv[2]));
  if (mode == "png" && argc == 7) {
    THtBytes png;
    if (!conv->HTMLtoPNG(nullptr, html, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), png)) {
      std::fprintf(stderr, "no such page\n");
      return 1;
    }
    return WriteOut(argv[6], std::string(png.begin(), png.end())) ? 0 : 1;
  }
  if (mode == "svg") {
    const std::string all = StringToUTF8(conv->HTMLtoSVG(html, u"", 0, 0, true));
    const size_t style0 = all.find("<style>") + 7, style1 = all.find("</style>");
    const std::string style = all.substr(style0, style1 - style0);
    Integer n = 0;
    for (size_t at = all.find("<svg"); at != std::string::npos; at = all.find("<svg", at + 1)) {
      const size_t open = all.find('>', at) + 1, end = all.find("</svg>", at) + 6;
      const std::string page = all.substr(at, open - at) + "<style><![CDATA[" + style + "]]></style>" +
                               all.substr(open, end - open);
      if (!WriteOut(std::string(argv[3]) + "-" + std::to_string(++n) + ".svg", page)) return 1;
    }
    std::printf("%d pages\n", n);
    return 0;
  }
  return ProbeUsage();
}
