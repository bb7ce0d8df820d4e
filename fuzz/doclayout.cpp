// Markup and a style sheet laid out at three widths (one of them 0), then again
// after the narrowest, and asked for the caret nearest to a few points; on the
// fixed-metrics canvas. A sheet of classes puts flex containers and items, tab
// stops, writing modes and box edges within the input's reach.
#include <cstddef>
#include <cstdint>

#include "css/css_init.h"
#include "render/document.h"
#include "tests/render/fixedcanvas.h"

namespace {

const char16_t* const kClasses =
    u".f{display:flex;flex-wrap:wrap;justify-content:space-around;align-items:center}"
    u".c{display:flex;flex-direction:column-reverse;height:90px;justify-content:space-between}"
    u".r{display:flex;flex-direction:row-reverse;align-items:stretch;justify-content:flex-end}"
    u".i{display:inline-flex;flex-direction:column;align-items:flex-end}"
    u".g{flex-grow:2;flex-shrink:0;flex-basis:10%;align-self:flex-start}"
    u".s{flex-shrink:5;flex-basis:120px;min-width:30px;align-self:baseline}"
    u".t{white-space:pre;tab-stops:right 40px center 80px decimal 120px 0 -5px 50%;tab-interval:24px}"
    u".v{writing-mode:vertical-rl;height:60px}.w{writing-mode:vertical-lr}.x{writing-mode:sideways-rl}"
    u".y{writing-mode:sideways-lr}.p{padding:3px 5px 7px 9px;border:solid;border-width:1px 2px 3px 4px}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = (InitializeCSS(), InitializeRender(), true);
  (void)init;
  if (Size > 20000) return 0;
  std::string markup, css;
  size_t i = 0;
  for (; i < Size && Data[i] != 1; ++i) markup.push_back(char(Data[i]));
  for (++i; i < Size; ++i) css.push_back(char(Data[i]));
  THtDocument doc(&TFixedCanvas::ClassInfo());
  doc.Styles->Parse(kClasses);
  doc.Styles->Parse(UTF8ToString(css));
  doc.Parse(UTF8ToString(markup));
  for (Integer w : {800, 0, 37}) doc.CalcSize(w, 600);
  doc.RecalcLayout();
  for (Integer y : {5, 40, 150})
    for (Integer x : {3, 60, 400}) {
      TElement* e = nullptr;
      Integer pos = 0;
      doc.GetNearestElement(x, y, e, pos);
      if (e) (void)e->CharPoint(pos, false);
    }
  return 0;
}
