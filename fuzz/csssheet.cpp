// Any text parsed into a style sheet, written with AsString and parsed again,
// then the cascade over a small tree: candidates, SetProps and the getters.
#include <cstddef>
#include <cstdint>

#include "css/builtinsheets.h"
#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css/stylesheet.h"

namespace {

// Runs one tree through two cascades, first with the parsed sheet, then with the sheet read back
// from its own text. Style visits parents before children, since a child inherits from its
// parent's style, and gathers the matches of the default sheet and the given sheet into one list
// for SetProps. Style objects made in the first pass stay on the elements, so the second pass
// depends on Reset before it inherits and applies again.
void Style(THtNode* N, TCSSStyleSheet& S) {
  for (THtNode* c : N->Children()) {
    if (TStyledHTMLNode* e = AsStyledNode(c); e && !c->Tag().empty()) {
      if (e->GetAttribute(u"class").find(u' ') != String::npos) e->Flags.Include(efMultiClass);
      e->UpdateClassHashes();
      if (!e->BaseStyle()) e->SetBaseStyle(new TBaseElementStyle);
      TBaseElementStyle* st = e->BaseStyle();
      st->Reset();
      if (TStyledHTMLNode* p = AsStyledNode(e->Parent()); p && p->BaseStyle()) st->Inherit(p->BaseStyle());
      TCSSWeightList wl;
      DefaultStyleSheet()->GetElementSelectors(e, wl, *DefaultStyleSheet()->Main);
      S.GetElementSelectors(e, wl, *S.Main);
      st->SetProps(wl);
      TCSSPseudo ps;
      S.GetElementPseudoClasses(e, ps);
      Cardinal c32;
      Single f;
      TMeasure m;
      st->GetColorProp(cspColor, c32, true, false);
      st->GetNumberProp(cspOpacity, f, true, false);
      st->GetMeasureProp(cspWidth, m, &e->Box().InnerWidth, false, false);
      m.GetPxI();
      st->GetMeasurePx(cspMarginLeft);
      st->FontFamily();
      e->ColumnCount();
    }
    Style(c, S);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitializeCSS();
  String text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80 || i + 1 == size)
      text += Char(data[i]);
    else {
      // A byte from 0x80 up loses its top bit and takes the next byte as its low half: 0xC3 0xA9
      // gives U+43A9. A last byte without a partner is kept as it is.
      text += Char(((data[i] & 0x7F) << 8) | data[i + 1]);
      ++i;
    }
  }
  TCSSStyleSheet sheet;
  sheet.Parse(text);
  TCSSStyleSheet again;
  again.Parse(sheet.AsString());
  again.AsInlineString();
  sheet.TestMediaSets(cmPrint, 500, 0);
  TStyledHTMLNode root;
  root.Parse(u"<div id=a class='x y' style='color:red'><p class=x>t<span>u</span></p><ol start=3><li>1</li>"
             u"<li class=z>2</li></ol><table><tr><td>c</td></tr></table></div>");
  Style(&root, sheet);
  Style(&root, again);
  sheet.Minify();
  return 0;
}
