// A glyph-table page: 16 x 16 cells with a border, the glyph and its code, and a
// footer with the page count. The paged-output benchmarks' page.
#pragma once

#include <memory>

#include "draw/canvas.h"
#include "rtl/sysutils.h"

namespace glyphtable {

inline void Page(THtCanvas& C, Integer Page) {
  const THtCanvasMeta* cls = C.CanvasClass();
  THtFont* big = cls->SharedFontCollection()->GetFont(u"DejaVu Sans", 20, {}, {});
  THtFont* small = cls->SharedFontCollection()->GetFont(u"DejaVu Sans Mono", 8, {}, {});
  std::unique_ptr<THtPen> pen(cls->PenClass()->Create(0xFF808080, 1));
  THtTextStyle st;
  st.Color = 0xFF000000;
  for (Integer i = 0; i < 256; ++i) {
    const Single x = 40 + Single(i % 16) * 44, y = 60 + Single(i / 16) * 60;
    C.DrawRectangle(pen.get(), x, y, 44, 60);
    const Char ch = Char(0x20 + Page * 256 + i);
    C.DrawString(String(1, ch), {x + 10, y + 8, x + 44, y + 40}, big, st, 1, -1);
    C.DrawString(IntToHex(Integer(ch), 4), {x + 4, y + 44, x + 44, y + 58}, small, st, 1, -1);
  }
  C.DrawString(u"Page " + IntToStr(Page + 1) + u" of $$|$#", {40, 1040, 400, 1070}, big, st, 1, -1);
}

// Pages recorded on a paged canvas (A4 at 96 DPI), each in a scene of its own.
inline void Record(THtCanvas& C, Integer Pages) {
  C.BeginPaging(210, 297, 96);
  for (Integer p = 0; p < Pages; ++p) {
    if (p > 0) C.NewPage(coDefault);
    THtCanvasScene s;
    s.Init(nullptr, {0, 0, C.PageWidthPixels(), C.PageHeightPixels()});
    C.BeginScene(s);
    Page(C, p % 40);
    C.EndScene();
  }
}

}  // namespace glyphtable
