// docprobe subcommand about painting:
//   png   the page laid out at --width x --height and drawn on the Cairo canvas into
//         a PNG of that size (times --scale), for a look and for pixel checks
//         against a browser's screenshot. Options:
//           --out FILE        the PNG written (also the third positional argument)
//           --scroll Y        scrolled down by Y CSS pixels
//           --scale S         device pixels per CSS pixel (1)
//           --transparent 1   no background: what the page leaves is alpha 0
//           --highlight TEXT  search highlight of TEXT
//           --buffered 0|1    through the double buffer (1) or straight
//           --full 1          the whole document's height instead of --height
//         Prints the document's size and the PNG's.
#include <cmath>

#include "backends/canvasdx.h"
#include "docprobe.h"
#include "vcl/graphics.h"

namespace {

int Png(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  const std::string out = O.Get("out");
  if (out.empty()) throw Exception(u"png: no output file (--out FILE)");
  const double scale = std::atof(O.Get("scale", "1").c_str());
  if (!(scale > 0 && scale <= 8)) throw Exception(u"png: --scale must lie in (0, 8]");
  if (!D.Surface) throw Exception(u"png: the document has no surface");
  D.Surface->SetScaleFactor(Single(scale));
  D.SetTransparent(O.Get("transparent") == "1");
  D.DoubleBuffered = O.Get("buffered", "1") == "1";
  if (!O.Get("highlight").empty()) D.SetHighlightText(UTF8ToString(O.Get("highlight")));
  D.CalcSize(O.Width, O.Height);
  Integer height = O.Height;
  if (O.Get("full") == "1") height = std::max<Integer>(1, Integer(std::ceil(D.DocumentHeight)));
  const Integer w = std::max<Integer>(1, Integer(std::lround(O.Width * scale)));
  const Integer h = std::max<Integer>(1, Integer(std::lround(height * scale)));
  if (double(w) * h > 64e6) throw Exception(u"png: the picture would exceed 64 million pixels");
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(w, h);
  const TRect view{0, 0, w, h};
  const Single scroll = Single(std::atof(O.Get("scroll", "0").c_str()));
  D.Draw(&bmp.Canvas(), view, view, 0, -scroll, 0);
  bmp.Canvas().SaveToPNG(UTF8ToString(out));
  Out += "\"documentWidth\": " + JsonNumber(D.DocumentWidth) + ", \"documentHeight\": " +
         JsonNumber(D.DocumentHeight) + ", \"png\": {\"width\": " + std::to_string(w) +
         ", \"height\": " + std::to_string(h) + "}";
  return 0;
}

}  // namespace

VM_PROBE_COMMAND("png",
                 "[--out FILE] [--scroll Y] [--scale S] [--transparent 1] [--highlight TEXT] [--buffered 0|1] "
                 "[--full 1] page.html [out.png]: the page drawn into a PNG",
                 Png);
