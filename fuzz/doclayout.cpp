// Markup and a style sheet laid out at three widths (one of them 0), then again
// after the narrowest; on the fixed-metrics canvas.
#include <cstddef>
#include <cstdint>

#include "css/css_init.h"
#include "render/document.h"
#include "tests/render/fixedcanvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = (InitializeCSS(), InitializeRender(), true);
  (void)init;
  if (Size > 20000) return 0;
  std::string markup, css;
  size_t i = 0;
  for (; i < Size && Data[i] != 1; ++i) markup.push_back(char(Data[i]));
  for (++i; i < Size; ++i) css.push_back(char(Data[i]));
  THtDocument doc(&TFixedCanvas::ClassInfo());
  doc.Styles->Parse(UTF8ToString(css));
  doc.Parse(UTF8ToString(markup));
  for (Integer w : {800, 0, 37}) doc.CalcSize(w, 600);
  doc.RecalcLayout();
  return 0;
}
