// A window with an HTML panel for tools/check/panel_xvfb.sh: the page given on
// the command line (or a small built-in one) in a 919 x 362 panel; zoom,
// scrolling and element clicks are printed as they happen.
#include <cstdio>

#include "backends/canvasdx.h"
#include "core/core_init.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "panel/imagesources.h"
#include "panel/panel.h"
#include "render/htglobal.h"
#include "rtl/unicode.h"
#include "vcl/forms.h"

int main(int argc, char** argv) {
  Application()->Initialize();
  if (!Application()->HasDisplay()) return 2;
  InitializeCore();
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  InitializeRender();
  InitializePanel();
  auto* form = new TForm(Application());
  form->SetText(u"Panel demo");
  form->SetClientSize(919, 362);
  auto* p = new THtPanel(form);
  p->SetVerticalScrollBar(hsbAuto);
  // A left drag selects text (instead of panning) for the copy check.
  p->SetEnableSelection(true);
  p->TouchScroll = false;
  p->SetAlign(alClient);
  p->SetParent(form);
  auto say = [](const std::string& S) {
    std::printf("%s\n", S.c_str());
    std::fflush(stdout);
  };
  Integer lastScale = -1, lastY = -1;
  p->AfterPaint = [&](TObject*) {
    if (p->Scale() != lastScale || p->OffsetY != lastY)
      say("scale " + std::to_string(p->Scale()) + " offset " + std::to_string(p->OffsetY));
    lastScale = p->Scale();
    lastY = p->OffsetY;
  };
  p->OnElementClick = [&](TObject*, TElement* E) { say("click " + StringToUTF8(E->Tag())); };
  p->OnElementClickEx = [&](TElement* E, TMouseButton B, TShiftState) {
    say("clickex " + StringToUTF8(E->Tag()) + (B == mbRight ? " right" : ""));
  };
  if (argc > 1)
    p->LoadFromFile(UTF8ToString(argv[1]));
  else
    p->HTML()->SetText(
        u"<body style='background:#c8dcff'><h1>Panel <span floathint=\"<div style='background:#ffe0a0;height:250px'>"
        u"A float hint</div>\">hint</span></h1>"
        u"<div id=outer style='border:2px solid #333;padding:8px'><p id=inner>Nested <b>element</b></p></div>"
        u"<div style='height:600px'></div></body>");
  form->Show();
  say("ready");
  Application()->Run();
  FinalizeRender();
  FinalizeBackends();
  FinalizeDraw();
  return 0;
}
