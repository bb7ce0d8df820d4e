// Debugger visualizers: small HTML fragments that show a script variable or a
// field of a native object, registered by type name in a process-wide registry.
#pragma once

#include "rtti/rtti.h"
#include "script/scriptvariables.h"

class THtScriptDebuggerVisualizer : public TObject {
  VM_CLASS(THtScriptDebuggerVisualizer, TObject)
 public:
  // "<b>name</b>: " and the value's first 200 characters; Level is not used here.
  virtual String GetVariableValue(TExVariable* EV, Integer Level);
  // "<b>name</b>: " and the field's value read from Value.
  virtual String GetFieldValue(const TRttiField* F, TObject* Value);
};

// A table of the reflected fields of a variable's object, with a header row
// that links the nearest ancestor declaring fields. Links carry the object's
// live handle, never its address.
class THtScriptDebuggerObjectVisualizer : public THtScriptDebuggerVisualizer {
  VM_CLASS(THtScriptDebuggerObjectVisualizer, THtScriptDebuggerVisualizer)
 public:
  String GetVariableValue(TExVariable* EV, Integer Level) override;
};

// The first 21 strings of a string list.
class THtScriptDebuggerStringListVisualizer : public THtScriptDebuggerVisualizer {
  VM_CLASS(THtScriptDebuggerStringListVisualizer, THtScriptDebuggerVisualizer)
 public:
  String GetVariableValue(TExVariable* EV, Integer Level) override;
  String GetFieldValue(const TRttiField* F, TObject* Value) override;
};

// A colour swatch and its hexadecimal value (system colours from the theme).
class THtScriptDebuggerColorVisualizer : public THtScriptDebuggerVisualizer {
  VM_CLASS(THtScriptDebuggerColorVisualizer, THtScriptDebuggerVisualizer)
 public:
  String GetFieldValue(const TRttiField* F, TObject* Value) override;
};

// A read-only check box.
class THtScriptDebuggerBooleanVisualizer : public THtScriptDebuggerVisualizer {
  VM_CLASS(THtScriptDebuggerBooleanVisualizer, THtScriptDebuggerVisualizer)
 public:
  String GetFieldValue(const TRttiField* F, TObject* Value) override;
};

class THtVisualizerRec : public TObject {
  VM_CLASS(THtVisualizerRec, TObject)
 public:
  String Name;
  std::unique_ptr<THtScriptDebuggerVisualizer> Visualizer;
};

// The registry's start-up (the four standard visualizers) and shut-down.
void RegisterStandardVisualizers();
void FreeVisualizers();
