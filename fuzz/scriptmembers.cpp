// Member expressions from arbitrary text run as event attributes through the
// document script adapter, against a form with reflected methods, properties,
// fields, an indexed property, an event and a record, inside a small document.
// Every text either runs or raises; objects cross only as handles.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "css/css_init.h"
#include "rtti/rttitypes.h"
#include "script/adapter/htdefscriptadapter.h"
#include "script/script_init.h"
#include "tests/render/fixedcanvas.h"
#include "vcl/controls.h"

namespace {

// The entry point runs the input text as a click handler on each element of a small document whose
// control belongs to a TFuzzForm. The reflection blocks register the form's members under the
// names a script can use. A compiled script supplies a variable and a handler beforehand, and the
// form's event is fired last. A second thread halts the parser once the whole sequence has taken
// more than 20 ms.
struct TFuzzSpan {
  Integer From = 0;
  String Name;
};

}  // namespace

// The unnamed namespace is closed for this macro and reopened after it; both pieces are one
// namespace, so TFuzzForm still sees TFuzzSpan.
VM_RTTI_RECORD_DECLARE(TFuzzSpan)

namespace {

class TFuzzForm : public TComponent {
  VM_CLASS(TFuzzForm, TComponent)
 public:
  String FText = u"text";
  Integer FCount = 0;
  TObject* FOther = nullptr;
  std::function<void(TObject*)> OnChange;
  std::vector<String> FItems{u"a", u"b", u"c"};
  TFuzzSpan FSpan{2, u"span"};
  void Open(const String& S) { FText = S; }
  Integer Add(Integer A, Integer B) { return A + B; }
  // The index comes from script text: 0 to 2 reach the three items, while -1 or 3 gives an empty
  // string.
  String Items(Integer I) const { return I >= 0 && size_t(I) < FItems.size() ? FItems[size_t(I)] : String(); }
  // A write out of range is dropped and never grows the list.
  void SetItems(Integer I, String V) {
    if (I >= 0 && size_t(I) < FItems.size()) FItems[size_t(I)] = V;
  }
  void Fire() {
    if (OnChange) OnChange(this);
  }
  // Returns a copy, so changing the result leaves FSpan as it was.
  TFuzzSpan Span() const { return FSpan; }
};

VM_IMPLEMENT_CLASS(TFuzzForm)

}  // namespace

VM_RTTI_RECORD(TFuzzSpan) {
  R.Field(u"From", &TFuzzSpan::From);
  R.Field(u"Name", &TFuzzSpan::Name);
}

VM_RTTI(TFuzzForm, u"Fuzz") {
  R.Property(u"Text", &TFuzzForm::FText);
  R.Property(u"Count", &TFuzzForm::FCount, mvPublic);
  R.Property(u"Other", &TFuzzForm::FOther, mvPublic);
  R.Property(u"OnChange", &TFuzzForm::OnChange);
  R.Field(u"FSpan", &TFuzzForm::FSpan);
  R.Method(u"Open", &TFuzzForm::Open, {u"S"});
  R.Method(u"Add", &TFuzzForm::Add, {u"A", u"B"});
  R.Method(u"Fire", &TFuzzForm::Fire, {}, mvPublished);
  R.Method(u"Span", &TFuzzForm::Span);
  R.IndexedProperty(u"Items", &TFuzzForm::Items, &TFuzzForm::SetItems, {u"Index"}, true);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  InitializeCSS();
  InitializeScript();
  InitializeScriptAdapter();
  String text;
  // Each byte becomes one character of the same value, with no UTF-8 decoding.
  for (size_t i = 0; i < size; ++i) text += Char(data[i]);
  TFuzzForm form;
  auto* control = new TControl(&form);
  // Declared after form, so it is destroyed first, while the control it points to still exists.
  THtDocument doc(&TFixedCanvas::ClassInfo());
  doc.Control = control;
  doc.Event = std::make_unique<THtMouseEvent>();
  doc.AddHTML(u"<div id=a>one</div><p id=b>two</p>");
  auto* sa = static_cast<THtDefScriptAdapter*>(doc.GetScriptAdapter());
  sa->AddScript(u"var n: integer; procedure H(Sender: TObject); begin n := n + 1 end; begin n := 0 end;", u"vantrel");
  sa->Compile();
  sa->OnLoad(&doc);
  THtScriptParser* parser = sa->Parser();
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    auto start = std::chrono::steady_clock::now();
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Halt is repeated about every millisecond until done is set, so a run that starts after the
      // limit is halted too.
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(20)) parser->Halt();
    }
  });
  for (THtNode* n = &doc; n; n = n->NextNode())
    if (n->Is<TElement>()) try {
        sa->Run(static_cast<TElement*>(n), u"click", text);
      } catch (const Exception&) {
      }
  try {
    form.Fire();
  } catch (const Exception&) {
  }
  // Set only after Fire, which may run script code as well; the join must come before the parser
  // goes away.
  done = true;
  watchdog.join();
  return 0;
}
