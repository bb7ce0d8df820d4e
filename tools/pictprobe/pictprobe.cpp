// pictprobe: a PICT file to SVG with the real PNG encoder, for checks against
// other tools (tools/check/pict_render.py, tools/check/pict_speed.sh).
//
//   pictprobe [--no-pictures] [--raw] [--time N] FILE
//
// Prints the SVG. --raw reads picture bytes without the 512-byte file header.
// --time N converts N times and prints the best time in milliseconds instead.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/pictimage.h"
#include "images/images_init.h"
#include "rtl/streams.h"
#include "tools/probecli.h"

namespace {
const TProbeCli Cli{"pictprobe",
                    "usage: pictprobe [--no-pictures] [--raw] [--time N] FILE\n"
                    "A PICT file to SVG (printed).\n"
                    "  --no-pictures  pixel maps left out\n"
                    "  --raw          picture bytes without the 512-byte file header\n"
                    "  --time N       converts N times; prints the best time in ms\n"
                    "  --help         this text\n"
                    "Exit status: 0 done, 1 the file cannot be read, 2 a usage error.\n"};
}  // namespace

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  bool noPictures = false, raw = false;
  int runs = 0;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--no-pictures"))
      noPictures = true;
    else if (!strcmp(argv[i], "--raw"))
      raw = true;
    else if (!strcmp(argv[i], "--time") && i + 1 < argc)
      runs = atoi(argv[++i]);
    else if (argv[i][0] == '-' || !file.empty())
      return Cli.UsageError(std::string("unexpected argument ") + argv[i]);
    else
      file = argv[i];
  }
  if (file.empty()) return Cli.UsageError("no file");
  if (const int rc = Cli.Unreadable(file)) return rc;
  InitializeImages();
  try {
    TFileStream f(UTF8ToString(file), fmOpenRead);
    TBytes all(size_t(f.Size()));
    f.ReadBuffer(all, Int64(all.size()));
    const TBytes data = raw || all.size() < 512 ? all : TBytes(all.begin() + 512, all.end());
    String svg;
    double best = 1e300;
    for (int i = 0; i < (runs > 0 ? runs : 1); ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      svg = TPictImage::PICTtoSVG(data, TRectF(), String(), noPictures);
      best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    if (runs > 0) {
      printf("%.1f\n", best);
    } else {
      const std::string s = StandaloneSVG(ToUTF8(svg));
      fwrite(s.data(), 1, s.size(), stdout);
    }
  } catch (const std::exception& e) {
    return Cli.Failed(e.what());
  }
  return 0;
}
