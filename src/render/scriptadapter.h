// THtScriptAdapter: a document's bridge to a script engine. The document makes its
// adapter on first use from the class the global services hold, so a script
// engine plugs in by storing its adapter class there at start-up. This base runs
// no scripts: an event attribute "form.Name" calls the published method Name of
// the form that owns the document's host control.
#pragma once

#include "rtl/object.h"
#include "rtl/variant.h"

class TElement;
class THtDocument;

class THtScriptAdapter : public TObject {
  VM_CLASS(THtScriptAdapter, TObject)
 public:
  THtScriptAdapter() = default;
  // A script block's text, or a script file's, with its "type" attribute.
  virtual void AddScript(const String& Script, const String& ScriptType) {}
  virtual void Compile() {}
  virtual void Clear() {}
  // The document's first layout is done.
  virtual void OnLoad(THtDocument* ADocument) {}
  // Runs an event attribute's script for the element.
  virtual void Run(TElement* Element, const String& Event, const String& Script);
  virtual void RegisterObject(const String& Name, TObject* Value) {}
  // Runs a script function object with Element bound; Params is a variant array
  // (objects in it travel as handles). The base answers an empty Variant.
  virtual Variant RunFunction(TElement* Element, TObject* Func, const Variant& Params) { return Variant(); }
};

// The class reference of adapters: made with the class's parameterless virtual
// constructor (CreateObject).
using CHtScriptAdapter = const TClass*;
