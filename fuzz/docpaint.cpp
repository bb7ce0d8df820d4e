// Markup and a style sheet laid out at a width the input picks and painted on the
// default canvas into a small bitmap: through the double buffer and straight,
// scrolled, scaled, with a search highlight, a blended selection, a resize hint;
// then the nearest line block of a few points and a paint after a restyle. Spell
// checking is on with a handler that rejects every other word.
//
// Input: markup, byte 0x01, style sheet, byte 0x01, option bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "fuzzreader.h"
#include "fuzzrender.h"
#include "gdi/raster.h"
#include "render/document.h"
#include "render/htglobal.h"
#include "vcl/graphics.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartRendering();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 12000) return 0;
  std::string parts[2];
  size_t i = 0;
  for (int part = 0; part < 2; ++part, ++i)
    for (; i < Size && Data[i] != 1; ++i) parts[part].push_back(char(Data[i]));
  TFuzzReader in{Data + std::min(i, Size), Size - std::min(i, Size)};
  THtDocument doc(&THtCanvasDX::ClassInfo());
  doc.Styles->Parse(UTF8ToString(parts[1]));
  doc.Parse(UTF8ToString(parts[0]));
  const uint8_t mode = in.B();
  doc.DoubleBuffered = mode & 1;
  doc.Transparent = mode & 2;
  doc.BlendedSelection = mode & 4;
  if (mode & 8) doc.SetHighlightText(u"a");
  if (mode & 16) doc.Surface->SetScaleFactor(1.5f);
  size_t offered = 0;
  doc.SpellChecking = true;
  doc.OnSpellCheck = [&offered](TElement*, const String&) { return ++offered % 2 == 0; };
  doc.CalcSize(Integer(in.B()) * 4, 48);
  TBitmap target;
  target.SetPixelFormat(pf32bit);
  target.SetSize(64, 48);
  std::vector<TElement*> all;
  ForEachElement(&doc, [&](TElement* e) { all.push_back(e); });
  if ((mode & 32) && all.size() > 1) {
    doc.SizingElement = all[in.B() % all.size()];
    doc.SizingElement->Flags.Include(in.B() & 1 ? efHSizeTracking : efVSizeTracking);
  }
  const TRect vp{0, 0, 64, 48};
  for (int pass = 0; pass < 2; ++pass) doc.Draw(&target.Canvas(), vp, vp, 0, -Single(in.B()) * 8 * pass, 0);
  // Clicks: the nearest block from the body and from an element the input picks.
  for (int k = 0; k < 4 && !all.empty(); ++k) {
    const Single x = Single(int(in.B()) - 64), y = Single(int(in.B()) * 2 - 64);
    all[in.B() % all.size()]->GetNearestLineBlockAt(x, y);
    if (doc.BodyElement) doc.BodyElement->GetNearestLineBlockAt(x, y);
  }
  // A style change lays out again inside the next paint.
  if (mode & 64) {
    doc.Styles->Parse(u"li{list-style:upper-roman} span{border:3px solid red;padding:2px}");
    doc.Changed = true;
    doc.NeedRecalc = true;
    doc.Draw(&target.Canvas(), vp, vp, 0, 0, 0);
  }
  return 0;
}
