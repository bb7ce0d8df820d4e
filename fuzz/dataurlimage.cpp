// Pictures given as data: URLs in a document, laid out and painted on the default
// canvas: Base64 and percent-coded payloads, raster formats and SVG as an image,
// in an img element or as a style's background.
//
// Input: a mode byte, then the payload. Mode bits 0-1: 0 the payload Base64-coded
// by this target, 1 percent-coded by it, 2 taken as it stands after ";base64,",
// 3 as it stands after "image/svg+xml,"; bit 2: a background instead of an img.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "fuzzrender.h"
#include "render/document.h"
#include "rtl/base64.h"
#include "vcl/graphics.h"

namespace {

String PercentCoded(const uint8_t* data, size_t size) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = data[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      s += char(c);
    else
      s += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return UTF8ToString(s);
}

// The payload inside a double-quoted attribute or a quoted url().
String Quoted(const String& s) {
  String r;
  for (Char c : s) {
    if (c == u'"') r += u"&quot;";
    else if (c == u'&') r += u"&amp;";
    else r += c;
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartRendering();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 32 * 1024) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  String url;
  switch (mode & 3) {
    case 0: url = u"data:image/png;base64," + EncodeBase64(raw); break;
    case 1: url = u"data:image/svg+xml," + PercentCoded(data, size); break;
    case 2: url = u"data:image/png;base64," + UTF8ToString(raw); break;
    default: url = u"data:image/svg+xml," + UTF8ToString(raw); break;
  }
  THtDocument doc(&THtCanvasDX::ClassInfo());
  if (mode & 4)
    doc.Parse(u"<div style=\"width:40px;height:30px;background:url(&quot;" + Quoted(url) + u"&quot;)\">x</div>");
  else
    doc.Parse(u"<p>a<img src=\"" + Quoted(url) + u"\">b<img src=\"" + Quoted(url) + u"\" width=9></p>");
  doc.CalcSize(64, 48);
  TBitmap target;
  target.SetPixelFormat(pf32bit);
  target.SetSize(64, 48);
  const TRect vp{0, 0, 64, 48};
  doc.Draw(&target.Canvas(), vp, vp, 0, 0, 0);
  return 0;
}
