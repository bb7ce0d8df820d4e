// The document script adapter: collects a document's vantrel blocks, compiles
// them into one parser, runs the main program after the first layout and runs
// event attributes and listener functions with document, this, event, dragged,
// window and form bound.
#pragma once

#include <memory>

#include "render/document.h"
#include "script/scriptparser.h"

class THtDefScriptAdapter : public THtScriptAdapter {
  VM_CLASS(THtDefScriptAdapter, THtScriptAdapter)
 public:
  THtDefScriptAdapter() = default;
  ~THtDefScriptAdapter() override;

  // Keeps blocks of the types "vantrel" and "text/vantrel" (any case).
  void AddScript(const String& AScript, const String& AScriptType) override;
  // A new parser over the collected text, parsed; a previous one is freed.
  void Compile() override;
  void OnLoad(THtDocument* ADocument) override;
  // An event attribute: its text as an anonymous function, freed after the run.
  void Run(TElement* Element, const String& Event, const String& Script) override;
  // Params is a variant array (or empty).
  Variant RunFunction(TElement* Element, TObject* Func, const Variant& Params) override;
  Variant RunFunction(TElement* Element, TObject* Func, const std::vector<Variant>& Params);
  void RegisterObject(const String& Name, TObject* Value) override;
  // Calls a published method of the control by name, without arguments.
  void CallRTTI(TObject* Control, const String& Event, const String& Script);

  THtScriptParser* Parser() const { return SP.get(); }
  bool HasScript() const { return FHasScript; }

 private:
  String FScript;
  bool FHasScript = false;
  std::vector<std::pair<String, TObject*>> FObjects;
  std::unique_ptr<THtScriptParser> SP;
  THtDocument* FDocument = nullptr;  // the document of the last OnLoad
  void BindWindow(THtDocument* ADocument);
  void BindObjects();
};

// Stores the adapter class in the global services and registers the document
// classes with the shared library (idempotent).
void InitializeScriptAdapter();
