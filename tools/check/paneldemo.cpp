// A window with an HTML panel for tools/check/panel_xvfb.sh: the page given on
// the command line (or a small built-in one) in a 919 x 362 panel with a popup
// menu of one own item; zoom, scrolling, element clicks and the size the panel
// scrolls over are printed as they happen, and the top of every element with an
// id at the first paint ("top ID Y", document pixels) after the default text
// colour ("textcolor #rrggbb"). Ctrl+H opens the replace dialog, Ctrl+T prints
// the texts of the body.
#include <cstdio>

#include "backends/canvasdx.h"
#include "tools/check/paneldemostart.h"
#include "panel/docdriver.h"
#include "panel/imagesources.h"
#include "panel/panel.h"
#include "render/htglobal.h"
#include "render/textelement.h"
#include "script/adapter/htdefscriptadapter.h"
#include "script/script_init.h"
#include "rtl/unicode.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "tools/probecli.h"

const TProbeCli Cli{"paneldemo",
                    "usage: paneldemo [PAGE]\n"
                    "A window with an HTML panel showing PAGE (or a built-in page); prints its events.\n"
                    "  --help   this text\n"
                    "Exit status: 0 done, 1 no display or an unreadable file, 2 a usage error.\n"};

int main(int argc, char** argv) {
  if (Cli.HelpAsked(argc, argv)) return Cli.Help();
  if (argc > 2) return Cli.UsageError("one page only");
  if (argc == 2)
    if (const int rc = Cli.Unreadable(argv[1])) return rc;
  if (!StartPanelDemo([] {
        InitializeScript();
        InitializeScriptAdapter();
      }))
    return Cli.NoDisplay();
  auto* form = new TForm(Application());
  // Its close (the window manager's) ends the demo.
  Application()->SetMainForm(form);
  form->SetText(u"Panel demo");
  form->SetClientSize(919, 362);
  auto* p = new THtPanel(form);
  auto say = [](const std::string& S) {
    std::printf("%s\n", S.c_str());
    std::fflush(stdout);
  };
  // The markup's items join this one when the menu pops up.
  auto* menu = new TPopupMenu(form);
  auto* own = new TMenuItem(menu);
  own->SetCaption(u"Demo item");
  own->OnClick = [&](TObject*) { say("menu demo item"); };
  menu->Items()->Add(own);
  p->SetPopupMenu(menu);
  p->SetVerticalScrollBar(hsbAuto);
  // A left drag selects text (instead of panning) for the copy check.
  p->SetEnableSelection(true);
  p->TouchScroll = false;
  p->SetAlign(alClient);
  p->SetParent(form);
  Integer lastScale = -1, lastY = -1, lastH = -1;
  THtDocument* shown = nullptr;
  p->AfterPaint = [&](TObject*) {
    if (p->Scale() != lastScale || p->OffsetY != lastY)
      say("scale " + std::to_string(p->Scale()) + " offset " + std::to_string(p->OffsetY));
    lastScale = p->Scale();
    lastY = p->OffsetY;
    if (p->GetDocumentHeight() != lastH)
      say("size " + std::to_string(p->GetDocumentHeight()) + " client " + std::to_string(p->ClientHeight()) +
          " panel " + std::to_string(p->Height()));
    lastH = p->GetDocumentHeight();
    if (p->Document() != shown && (shown = p->Document())) {
      // Text without a colour of its own takes the window text colour of the theme.
      char colour[32];
      std::snprintf(colour, sizeof colour, "#%06x", unsigned(shown->DefaultTextColor & 0xFFFFFF));
      say(std::string("textcolor ") + colour);
      for (TElement* e = shown; e; e = e->NextElement())
        if (!e->GetAttribute(u"id").empty()) {
          char top[32];
          std::snprintf(top, sizeof top, "%.2f", DocElementBox(e).Top);
          say("top " + StringToUTF8(e->GetAttribute(u"id")) + " " + top);
        }
    }
  };
  // Ctrl+H opens the panel's replace dialog; Ctrl+T prints the body's texts
  // ("text N ..." with \\, \n, \r and \t escaped, then "texts N").
  p->OnKeyDown = [&](TObject*, Word& Key, TShiftState Shift) {
    if (!Shift.Contains(ssCtrl)) return;
    if (Key == 'H') p->ReplaceDialog();
    if (Key != 'T' || !p->Document()) return;
    TElement* body = p->Document()->BodyElement;
    Integer n = 0;
    for (THtNode* x = body; x && (x == body || x->HasAsParent(body)); x = x->NextNode()) {
      if (!x->Is<TTextElement>()) continue;
      std::string t;
      for (char c : StringToUTF8(static_cast<TTextElement*>(x)->Text()))
        t += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : std::string(1, c);
      say("text " + std::to_string(n++) + " " + t);
    }
    say("texts " + std::to_string(n));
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
        u"<div id=outer style='border:2px solid #333;padding:8px'><p id=inner>Nested <b>element</b></p>"
        u"<popup-menu><item caption='Mark green' onclick=\"this.SetAttribute('style', 'background:#00c000')\">"
        u"</item></popup-menu></div>"
        u"<div style='height:600px'><a id=go href='#far'>to the far box</a></div>"
        u"<div id=far style='background:#ffc0c0;height:40px'>far</div><div style='height:900px'></div>"
        u"<script type='vantrel'></script></body>");
  form->Show();
  say("ready");
  Application()->Run();
  FinalizeRender();
  FinalizeBackends();
  FinalizeDraw();
  return 0;
}
