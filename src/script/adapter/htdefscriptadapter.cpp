/*
 * Gathers script text first and compiles it late: OnLoad, Run and RunFunction each build the
 * parser when none exists yet. Before script code runs, the names it may use are set again on that
 * single parser, so each call sees its own element and document. Objects registered by the host
 * are kept in a list and replayed after the built-in names. The start-up function at the end makes
 * this adapter the global one and registers the document classes for scripts.
 */
#include "script/adapter/htdefscriptadapter.h"

#include "render/elementrtti.h"
#include "rtti/rttitypes.h"
#include "script/scriptexpression.h"
#include "vcl/classes.h"

VM_IMPLEMENT_CLASS(THtDefScriptAdapter)

THtDefScriptAdapter::~THtDefScriptAdapter() = default;

void THtDefScriptAdapter::AddScript(const String& AScript, const String& AScriptType) {
  if (!SameText(AScriptType, u"text/vantrel") && !SameText(AScriptType, u"vantrel")) return;
  // The line break keeps the last line of one block from running into the next. Text added once a
  // parser exists takes effect only after another Compile.
  FScript += u"\r\n" + AScript;
  FHasScript = true;
}

void THtDefScriptAdapter::Compile() {
  SP.reset();  // a second compile replaces the parser
  SP = std::make_unique<THtScriptParser>(FScript);
  SP->Parse();
}

void THtDefScriptAdapter::BindWindow(THtDocument* ADocument) {
  // Without a document or control, window and form keep their previous bindings.
  if (!ADocument || !ADocument->Control) return;
  SP->SetObj(u"window", ADocument->Control);
  auto* c = dynamic_cast<TComponent*>(ADocument->Control);
  SP->SetObj(u"form", c ? c->Owner() : nullptr);
}

void THtDefScriptAdapter::BindObjects() {
  for (const auto& [name, value] : FObjects) SP->SetObj(name, value);
}

void THtDefScriptAdapter::OnLoad(THtDocument* ADocument) {
  FDocument = ADocument;
  // An existing parser is reused, so a second load runs the same compiled program again.
  if (!SP && !FScript.empty()) Compile();
  if (!SP) return;
  SP->SetObj(u"document", ADocument);
  SP->SetObj(u"this", ADocument);
  BindWindow(ADocument);
  BindObjects();
  SP->Run();
}

void THtDefScriptAdapter::Run(TElement* Element, const String&, const String& Script) {
  if (!FHasScript) return;
  if (!SP) Compile();
  // The unique_ptr frees the function even when the run throws.
  std::unique_ptr<TScriptFunc> f(SP->CreateAnonymousFunction(Script));
  RunFunction(Element, f.get(), std::vector<Variant>());
}

Variant THtDefScriptAdapter::RunFunction(TElement* Element, TObject* Func, const Variant& Params) {
  std::vector<Variant> args;
  // Anything but a one-dimensional array gives no arguments. Both bounds are inclusive: 0 to 2
  // passes three.
  if (VarArrayDimCount(Params) == 1)
    for (Integer i = VarArrayLowBound(Params, 1); i <= VarArrayHighBound(Params, 1); ++i)
      args.push_back(Params.GetElement({i}));
  return RunFunction(Element, Func, args);
}

Variant THtDefScriptAdapter::RunFunction(TElement* Element, TObject* Func, const std::vector<Variant>& Params) {
  if (!FHasScript) return Variant();
  Assert(Func != nullptr, u"Source\\htdefscriptadapter");
  if (!SP) Compile();
  // Without an element, the document of the last OnLoad stands in, and "this" becomes nil.
  THtDocument* doc = Element ? Element->Document() : FDocument;
  SP->SetObj(u"document", doc);
  SP->SetObj(u"this", Element);
  SP->SetObj(u"event", doc ? doc->Event.get() : nullptr);
  SP->SetObj(u"dragged", doc ? doc->DragElement : nullptr);
  BindWindow(doc);
  BindObjects();
  auto* f = dynamic_cast<TScriptFunc*>(Func);
  if (!f) throw EInvalidCast(u"Invalid class typecast");
  return SP->RunFunction(f, Params);
}

void THtDefScriptAdapter::RegisterObject(const String& Name, TObject* Value) {
  // Only the pointer is stored; the adapter never frees the object.
  FObjects.emplace_back(Name, Value);
  if (SP) SP->SetObj(Name, Value);
}

void THtDefScriptAdapter::CallRTTI(TObject* Control, const String&, const String& Script) {
  if (TRttiMethod* m = FindPublishedMethod(Control, Script))
    if (m->Parameters.empty()) InvokeWithVariants(Control, m, {});
}

namespace {

TValue MakeDocument(TObject*, const TClass* C, std::vector<TValue>& A) {
  THtCanvasClass cc = nullptr;
  if (!A.empty() && A[0].Kind() == tkClassRef) cc = dynamic_cast<const THtCanvasMeta*>(A[0].AsClass());
  THtDocument* d = nullptr;
  // A derived document class is created through its class reference, so the canvas class has to be
  // set afterwards; the base class takes it in the constructor.
  if (C && C != &THtDocument::ClassInfo() && C->InheritsFrom(&THtDocument::ClassInfo())) {
    d = static_cast<THtDocument*>(C->CreateObject());
    if (cc) d->SetCanvasClass(cc);
  } else {
    d = new THtDocument(cc);
  }
  return TValue::From(static_cast<TObject*>(d));
}

TValue MakePlain(TObject*, const TClass* C, std::vector<TValue>&) { return TValue::From(C->CreateObject()); }

}  // namespace

void InitializeScriptAdapter() {
  InitializeRender();
  LinkElementReflection();
  GetHtGlobal()->SetScriptAdapterClass(&THtDefScriptAdapter::ClassInfo());
  THtScriptGlobal* g = GetScriptGlobal();
  try {
    if (!g->Classes()->FindByNativeClass(&TElement::ClassInfo()))
      g->RegisterClass(u"Create()", MakePlain, &TElement::ClassInfo());
    if (!g->Classes()->FindByNativeClass(&THtDocument::ClassInfo()))
      g->RegisterClass(u"Create(ACanvasClass: THtCanvasClass = nil)", MakeDocument, &THtDocument::ClassInfo());
    if (!g->Classes()->FindByNativeClass(&THtMouseEvent::ClassInfo()))
      g->RegisterClass(u"Create()", MakePlain, &THtMouseEvent::ClassInfo());
  } catch (const Exception&) {
    // Start-up goes on without the classes.
  }
}
