// The image service's renderings of HTML from the command line, for
// tools/check/html_images.sh:
//   imageprobe png FILE.html PAGE MAXWIDTH MAXHEIGHT OUT.png   one printed page
//   imageprobe svg FILE.html OUTPREFIX                          OUTPREFIX-N.svg per page,
//       each a standalone SVG document carrying the style rules it uses
//   imageprobe emf FILE.emf|FILE.wmf OUT.svg [WIDTH HEIGHT]      a metafile as SVG
//   imageprobe emfplain FILE OUT.svg                            the same without an image service
//   imageprobe svgemf FILE.svg|FILE.html WIDTH OUT.emf          drawn into an enhanced metafile
// and the GIF codec's whole-image operations, for tools/check/gif_convert.py:
//   imageprobe gifdib FILE.bmp OUT.gif            a BMP file's bitmap through ConvertDIB
//   imageprobe gifquant IN.rgb W H BITS nearest|fs OUT.gif   raw RGB reduced to a frame
//   imageprobe gifopt IN.gif OUT.gif all|colortable          Optimize or OptimizeColorTable
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "backends/canvasdx.h"
#include "core/core_init.h"
#include "convert/documentformat.h"
#include "core/filetext.h"
#include "css/css_init.h"
#include "draw/docconverter.h"
#include "draw/draw_init.h"
#include "images/imageconverter.h"
#include "imaging/htgif.h"
#include "render/htglobal.h"
#include "rtl/unicode.h"
#include "tools/probecli.h"

namespace {

const TProbeCli Cli{"imageprobe",
                    "usage: imageprobe COMMAND ARGS\n"
                    "The image service's renderings of HTML and the GIF codec's operations.\n"
                    "  png FILE.html PAGE MAXWIDTH MAXHEIGHT OUT.png   one printed page\n"
                    "  svg FILE.html OUTPREFIX       OUTPREFIX-N.svg per page, each standalone\n"
                    "  emf FILE OUT.svg [WIDTH HEIGHT]   an EMF or WMF metafile as SVG\n"
                    "  emfplain FILE OUT.svg [WIDTH HEIGHT]   the same without an image service\n"
                    "  svgemf FILE WIDTH OUT.emf     SVG or HTML drawn into an enhanced metafile\n"
                    "  gifdib FILE.bmp OUT.gif       a BMP file's bitmap through ConvertDIB\n"
                    "  gifquant IN.rgb W H BITS nearest|fs OUT.gif   raw RGB reduced to a frame\n"
                    "  gifopt IN.gif OUT.gif all|colortable   Optimize or OptimizeColorTable\n"
                    "  --help                        this text\n"
                    "Exit status: 0 done, 1 a file cannot be read or written, 2 a usage error.\n"};

bool WriteOut(const std::string& Name, const std::string& Bytes) {
  std::ofstream out(Name, std::ios::binary);
  out << Bytes;
  return bool(out);
}

TBytes ReadAll(const char* Name) {
  std::ifstream in(Name, std::ios::binary);
  if (!in) throw Exception(u"cannot open %s", {std::string(Name)});
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteGif(THtGifImage& G, const char* Name) {
  TBytesStream out;
  G.SaveToStream(&out);
  const TBytes& b = out.Bytes();
  return WriteOut(Name, std::string(b.begin(), b.begin() + out.Size()));
}

// The GIF modes; -1 when the mode is none of them.
int GifProbe(const std::string& Mode, int argc, char** argv) {
  if (Mode == "gifdib") {
    // After the 14-byte file header; rows stored bottom-up (positive height) are flipped.
    const TBytes file = ReadAll(argv[2]);
    if (file.size() < 26) return 1;
    TBytesStream st(TBytes(file.begin() + 14, file.end()));
    const int32_t height = int32_t(Cardinal(file[22]) | Cardinal(file[23]) << 8 | Cardinal(file[24]) << 16 |
                                   Cardinal(file[25]) << 24);
    TBytes gif;
    THtGifImage::ConvertDIB(&st, gif, height > 0, false);
    return WriteOut(argv[3], std::string(gif.begin(), gif.end())) ? 0 : 1;
  }
  if (Mode == "gifquant" && argc == 8) {
    const TBytes rgb = ReadAll(argv[2]);
    const Integer w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    if (w <= 0 || h <= 0 || rgb.size() < size_t(w) * size_t(h) * 3) return 1;
    TGifBitmap b;
    b.SetWidth(w);
    b.SetHeight(h);
    Byte* d = b.ScanLine(0);
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
      d[3 * i] = rgb[3 * i + 2];
      d[3 * i + 1] = rgb[3 * i + 1];
      d[3 * i + 2] = rgb[3 * i];
    }
    THtGifImage g;
    g.SetReductionBits(std::atoi(argv[5]));
    g.SetDitherMode(std::string(argv[6]) == "fs" ? dmFloydSteinberg : dmNearest);
    g.Add(&b);
    return WriteGif(g, argv[7]) ? 0 : 1;
  }
  if (Mode == "gifopt" && argc == 5) {
    THtGifImage g;
    g.LoadFromFile(UTF8ToString(argv[2]));
    if (std::string(argv[4]) == "colortable")
      g.OptimizeColorTable();
    else
      g.Optimize({ooCrop, ooMerge, ooCleanup, ooColorTable});
    return WriteGif(g, argv[3]) ? 0 : 1;
  }
  return -1;
}

// An enhanced metafile (its header record and " EMF" signature), a placeable
// metafile or a standard one (memory or disk, a 9-word header); anything else
// would be played as garbage records.
void CheckMetafile(const char* APath, const TBytes& D) {
  const bool emf = D.size() >= 44 && D[0] == 1 && D[1] == 0 && D[2] == 0 && D[3] == 0 && D[40] == ' ' &&
                   D[41] == 'E' && D[42] == 'M' && D[43] == 'F';
  const bool placeable = D.size() >= 4 && D[0] == 0xD7 && D[1] == 0xCD && D[2] == 0xC6 && D[3] == 0x9A;
  const bool wmf = D.size() >= 18 && (D[0] == 1 || D[0] == 2) && D[1] == 0 && D[2] == 9 && D[3] == 0;
  if (emf || placeable || wmf) return;
  TBytesStream s(D);
  const String kind = SniffDocumentFormat(&s);
  throw Exception(u"%s: not a metafile%s", {std::string(APath),
                                            kind.empty() ? String() : u" (it is a " + DocumentKindName(kind) + u")"});
}

int Run(const std::string& mode, int argc, char** argv) {
  if (const int rc = GifProbe(mode, argc, argv); rc >= 0) return rc;
  InitializeCore();
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  InitializeRender();
  IPtr<THtImageConverter> conv(new THtImageConverter);
  if ((mode == "emf" || mode == "emfplain") && (argc == 4 || argc == 6)) {
    if (mode == "emf") THtDocumentConverter::RegisterImageConverter(IPtr<IHtImageConverter>(conv));
    TBytes data = ReadAll(argv[2]);
    CheckMetafile(argv[2], data);
    const Integer w = argc > 5 ? std::atoi(argv[4]) : 0, h = argc > 5 ? std::atoi(argv[5]) : 0;
    return WriteOut(argv[3], StandaloneSVG(StringToUTF8(conv->EMFtoSVG(nullptr, data, w, h, u"", false)))) ? 0 : 1;
  }
  if (!(mode == "svgemf" && argc == 5) && !(mode == "png" && argc == 7) && !(mode == "svg" && argc == 4))
    return Cli.UsageError("wrong command or arguments: " + mode);
  const String html = ReadFileText(UTF8ToString(argv[2]));
  if (mode == "svgemf") {
    Integer w = std::atoi(argv[3]), h = 0;
    const THtBytes emf = conv->SVGtoEMF(nullptr, html, w, h);
    return !emf.empty() && WriteOut(argv[4], std::string(emf.begin(), emf.end())) ? 0 : 1;
  }
  if (mode == "png") {
    THtBytes png;
    if (!conv->HTMLtoPNG(nullptr, html, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), png))
      return Cli.Failed("no such page");
    return WriteOut(argv[6], std::string(png.begin(), png.end())) ? 0 : 1;
  }
  const std::string all = StringToUTF8(conv->HTMLtoSVG(html, u"", 0, 0, true));
  const size_t style0 = all.find("<style>") + 7, style1 = all.find("</style>");
  const std::string style = all.substr(style0, style1 - style0);
  Integer n = 0;
  for (size_t at = all.find("<svg"); at != std::string::npos; at = all.find("<svg", at + 1)) {
    const size_t open = all.find('>', at) + 1, end = all.find("</svg>", at) + 6;
    const std::string page =
        all.substr(at, open - at) + "<style><![CDATA[" + style + "]]></style>" + all.substr(open, end - open);
    if (!WriteOut(std::string(argv[3]) + "-" + std::to_string(++n) + ".svg", StandaloneSVG(page))) return 1;
  }
  std::printf("%d pages\n", n);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc < 4) return Cli.UsageError(argc < 2 ? "no command" : "too few arguments");
  if (const int rc = Cli.Unreadable(argv[2])) return rc;
  try {
    return Run(argv[1], argc, argv);
  } catch (const std::exception& e) {
    return Cli.Failed(e.what());
  }
}
