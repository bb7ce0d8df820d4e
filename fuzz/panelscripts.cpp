// A window panel with the script engine's adapter over fuzzed markup: the page
// is wrapped in a box whose popup menu holds items with a fixed set of scripts
// (restyling, a syntax error, a failing call, hiding the element, rebuilding the
// panel) and ends with one of a fixed set of page scripts (empty, not compiling,
// failing as it runs); then the menu is opened at points from the input and one
// of its items chosen. Script errors go to the application's handler; nothing
// may escape, crash or leak. The scripts are fixed so that no endless loop runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/core_init.h"
#include "fuzzrender.h"
#include "panel/panel.h"
#include "render/htglobal.h"
#include "rtti/rttitypes.h"
#include "script/adapter/htdefscriptadapter.h"
#include "script/script_init.h"
#include "vcl/forms.h"
#include "vcl/menus.h"

namespace {

// Lets the menu's scripts rebuild the panel they run in.
class TFuzzPanelHost : public TComponent {
  VM_CLASS(TFuzzPanelHost, TComponent)
 public:
  THtPanel* Target = nullptr;
  void Rebuild() { Target->HTML()->SetText(u"<p>rebuilt</p>"); }
};

VM_IMPLEMENT_CLASS(TFuzzPanelHost)

}  // namespace

VM_RTTI(TFuzzPanelHost, u"Fuzz") { R.Method(u"Rebuild", &TFuzzPanelHost::Rebuild); }

namespace {

const char* const kMenuScripts[] = {
    "this.SetAttribute('style', 'background:#00c000;height:80px')",
    "var x = 1;",
    "form.NoSuchMethod",
    "this.SetAttribute('style', 'display:none')",
    "host.Rebuild; this.SetAttribute('title', 'after')",
    "this.SetAttribute('class', this.GetAttribute('class') + ' x')",
};

const char* const kPageScripts[] = {"", "\nvar x = 1;\n", "begin form.NoSuchMethod; end;",
                                    "var n: integer; begin n := 2; end;"};

struct TPanelRig {
  TForm Form;
  THtPanel* P;
  TPopupMenu* Menu;
  TFuzzPanelHost Host;
  TPanelRig() {
    Form.SetBounds(0, 0, 400, 300);
    P = new THtPanel(&Form);
    P->SetBounds(0, 0, 300, 200);
    Menu = new TPopupMenu(&Form);
    P->SetPopupMenu(Menu);
    P->SetParent(&Form);
    Host.Target = P;
    Application()->OnException = [](TObject*, const Exception&) {};
  }
};

TPanelRig* PanelRig = nullptr;

TPanelRig& Rig() {
  if (!PanelRig) {
    InitializeCore();
    StartRendering();
    InitializeScript();
    InitializeScriptAdapter();
    InitializePanel();
    PanelRig = new TPanelRig;
    // Before the rendering shut-down: the page holds fonts.
    std::atexit([] {
      delete PanelRig;
      FinalizePanel();
    });
  }
  return *PanelRig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 20000) return 0;
  TPanelRig& rig = Rig();
  // The first byte picks the page script; the markup runs to the first 0x01; the
  // rest are (y, item) pairs.
  size_t i = 1;
  std::string markup;
  for (; i < Size && Data[i] != 1; ++i) markup.push_back(char(Data[i]));
  if (i < Size) ++i;
  std::string page = "<div id=fuzzbox>" + markup + "<popup-menu>";
  for (const char* s : kMenuScripts) page += std::string("<item caption=i onclick=\"") + s + "\"></item>";
  page += std::string("</popup-menu></div><script type='vantrel'>") +
          kPageScripts[Data[0] % (sizeof kPageScripts / sizeof *kPageScripts)] + "</script>";
  GuardedCall(&rig.Form, [&] {
    rig.P->HTML()->SetText(UTF8ToString(page));
    if (auto* sa = dynamic_cast<THtDefScriptAdapter*>(rig.P->Document()->GetScriptAdapter()))
      sa->RegisterObject(u"host", &rig.Host);
  });
  for (int steps = 0; i + 1 < Size && steps < 16; ++steps, i += 2) {
    const TPoint at = rig.P->ClientToScreen({5, Integer(Data[i])});
    rig.Menu->Popup(at.X, at.Y);
    const Integer n = rig.Menu->Items()->Count();
    if (n > 0) GuardedCall(&rig.Form, [&] { rig.Menu->Items()->Items(Integer(Data[i + 1]) % n)->Click(); });
  }
  return 0;
}
