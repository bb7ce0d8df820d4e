// A document that records what the element core calls into it, a script adapter
// that records what it is asked to run, and a text element class for the tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/core_init.h"
#include "css/css_init.h"
#include "fixedcanvas.h"
#include "render/document.h"
#include "render/textelement.h"
#include "rtl/objecthandles.h"

class TRecordingDocument : public THtDocument {
  VM_CLASS(TRecordingDocument, THtDocument, THtNodeMeta)
 public:
  explicit TRecordingDocument(THtCanvasClass C = &TFixedCanvas::ClassInfo()) : THtDocument(C) {}
  std::vector<std::string> Calls;
  void ElementDestroyed(TElement* E) override {
    if (!Flags.Contains(efDestroying)) Calls.push_back("destroyed " + Name(E));
    THtDocument::ElementDestroyed(E);
  }
  void AddAnimation(TAbstractAnimation* A) override {
    Calls.push_back("animation " + Name(dynamic_cast<TElement*>(A->Element)));
    THtDocument::AddAnimation(A);
  }
  void AddElementEvent(TElement* Element, const String& AEvent, TShiftState Shift) override {
    Calls.push_back("event " + Name(Element) + " " + ToUTF8(AEvent));
    THtDocument::AddElementEvent(Element, AEvent, Shift);
  }
  static std::string Name(TElement* E) {
    if (!E) return "nil";
    const String& id = E->GetAttribute(u"id");
    return ToUTF8(id.empty() ? E->Tag() : id);
  }
};

// Records Run and RunFunction calls; objects in parameters must be handles.
class TRecordingAdapter : public THtScriptAdapter {
  VM_CLASS(TRecordingAdapter, THtScriptAdapter)
 public:
  static inline std::vector<std::string> Log;
  static inline std::vector<Variant> LastParams;
  void AddScript(const String& Script, const String& ScriptType) override {
    Log.push_back("script " + ToUTF8(ScriptType) + " " + ToUTF8(Script));
  }
  void Compile() override { Log.push_back("compile"); }
  void OnLoad(THtDocument*) override { Log.push_back("load"); }
  void Run(TElement* Element, const String& Event, const String& Script) override {
    Log.push_back("run " + TRecordingDocument::Name(Element) + " " + ToUTF8(Event) + " " + ToUTF8(Script));
  }
  Variant RunFunction(TElement* Element, TObject* Func, const Variant& Params) override {
    const auto* h = dynamic_cast<const THandler*>(Func);
    Log.push_back("function " + TRecordingDocument::Name(Element) + " " + (h ? h->Name : std::string("?")));
    LastParams.clear();
    if (VarArrayDimCount(Params) == 1)
      for (Integer i = VarArrayLowBound(Params, 1); i <= VarArrayHighBound(Params, 1); ++i)
        LastParams.push_back(Params.GetElement({i}));
    return Variant(Integer(7));
  }
  // A script function object.
  struct THandler : TObject {
    explicit THandler(std::string AName) : Name(std::move(AName)) {}
    std::string Name;
  };
};

// A document made from markup and styled against a sheet.
// A text block's characters without a blank folded into it: the word that
// blocks are looked up by.
inline String BlockWord(const THtLineBlock* B) {
  return B->Text().substr(0, size_t(std::max<Integer>(0, B->Count - (B->BlankFolded() ? 1 : 0))));
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCore();
    InitializeCSS();
    InitializeRender();
    Doc = std::make_unique<TRecordingDocument>();
  }
  void TearDown() override {
    Doc.reset();
    GetHtGlobal()->SetScriptAdapterClass(&THtScriptAdapter::ClassInfo());
  }
  // Parses a fresh document (its style text first).
  void Load(const String& Html, const String& Css = String()) {
    if (Doc->GetCount() > 0) Doc = std::make_unique<TRecordingDocument>();
    if (!Css.empty()) Doc->Styles->Parse(Css);
    Doc->Parse(Html);
  }
  // Restyles what is stale; true when a computed style changed.
  bool Restyle() { return Doc->CalcStyle(Doc->Styles.get()); }
  TElement* E(const char* Id) {
    TElement* r = nullptr;
    Walk(Doc.get(), [&](TElement* e) {
      if (!r && e->GetAttribute(u"id") == UTF8ToString(Id)) r = e;
    });
    return r;
  }
  template <class F>
  static void Walk(TElement* Root, F f) {
    for (THtNode* n = Root; n; n = n->NextNode())
      if (n->Is<TElement>()) f(static_cast<TElement*>(n));
  }
  static Cardinal Color(TElement* X) {
    Cardinal c = 0;
    X->Style()->GetColorProp(cspColor, c, true, false);
    return c;
  }
  std::unique_ptr<TRecordingDocument> Doc;
};

// A 400 x 400 page of 10px fixed-metrics text (a character 5px wide, lines 12px
// high) with selection on, laid out and painted once.
class SelectionPageTest : public RenderTest {
 protected:
  void Page(const String& Html, const String& Css = String()) {
    Load(u"<body id=body>" + Html + u"</body>",
         u"html,body{margin:0;padding:0;border:0;height:400px;font-family:fixed;font-size:10px} p{margin:0}" + Css);
    Doc->EnableSelection = true;
    Doc->CalcSize(400, 400);
    Doc->DoubleBuffered = false;
    Doc->Draw(&Target, TRect{0, 0, 400, 400});
  }
  TObject Target;  // what the scene paints on: repaints after input draw there again
  // The Child-th child of the element with that id, as text.
  TTextElement* Text(const char* Id, Integer Child = 0) { return static_cast<TTextElement*>(E(Id)->GetNode(Child)); }
};
