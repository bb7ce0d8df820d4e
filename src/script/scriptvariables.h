// Named script values: a variable with a declared kind that its stores convert
// to, the host's get and set handlers, and ownership of a record wrapper; and
// the variable table of a parser or function.
#pragma once

#include <functional>
#include <vector>

#include "rtti/rtti.h"
#include "script/scriptvalues.h"

class TExVariable;
class TScriptClass;

using THtGetSetVarEvent = std::function<void(TExVariable* V)>;

// A native record carried as an object value: its type and a copy of it. A
// named variable that receives one keeps a copy of its own.
class THtRecordWrapper : public TObject {
  VM_CLASS(THtRecordWrapper, TObject)
 public:
  THtRecordWrapper() = default;
  explicit THtRecordWrapper(const TValue& V) { Wrap(V); }
  void Wrap(const TValue& V) { Value = V; }
  const TRttiType* TypeInfo() const { return Value.TypeInfo(); }
  const void* Data() const { return Value.RecordData(); }
  THtRecordWrapper* Clone() const { return new THtRecordWrapper(Value); }
  TValue Value;
};

// The name of a kind code for messages ("Integer", "array of String"...).
String ScriptTypeName(Integer Code);

class TScriptMetaClass;

class TExVariable : public TObject {
  VM_CLASS(TExVariable, TObject)
 public:
  TExVariable() = default;
  explicit TExVariable(const String& AName);
  ~TExVariable() override;

  Cardinal NameHash = 0;
  // References to the owning parser's handler fields, so one change there reaches
  // every variable; nil for locals and temporaries.
  THtGetSetVarEvent* fOnGetVar = nullptr;
  THtGetSetVarEvent* fOnSetVar = nullptr;
  bool fIsTemp = false;
  bool IsRecord = false;
  Integer fDataType = 0;
  TScriptClass* fDataClass = nullptr;
  // The object that checks calls on the value while parses are analysed, when
  // the host gave one with the value.
  std::shared_ptr<TScriptMetaClass> FMetaObject;
  String Name;
  Variant FValue;
  // The value a declaration gave (a typed constant, "var x: integer = 3"), for
  // the program's JavaScript text; empty otherwise.
  Variant DeclaredValue;

  Variant GetValue();
  // Converts to the declared kind, then calls the set handler (not for
  // temporaries). A failing conversion keeps the old value and calls nothing.
  void SetValue(const Variant& AValue);
  // The same, taking the value over when it needs no conversion.
  void SetValue(Variant&& AValue);
  // Whether a text is stored as it is (a text or undeclared variable).
  bool TakesText() const { return fDataType == 0 || fDataType == varOleStr || fDataType == varUString; }
  // Such a store of a text, into the variable's own text when that is unshared.
  void StoreText(StringView S);
  TObject* GetAsObject();
  void SetAsObject(TObject* AObject);
  bool IsTemp() const { return fIsTemp; }
  Integer DataType() const { return fDataType; }
  bool IsObject() const { return FValue.VType() == varObject; }
  void SetNull() { FValue = NullVariant(); }
  String DataTypeAsString() const;
  void Refresh() {
    if (!fIsTemp && fOnGetVar && *fOnGetVar) (*fOnGetVar)(this);
  }
  void NotifySet();
  // Frees a record wrapper the variable owns and clears the value.
  void StoreConverted(Variant&& V);
  void ReleaseRecord() {
    if (IsRecord) FreeRecord();
  }
  void SetName(const String& AName);

 private:
  void FreeRecord();
};

// The stored form of a value for a declared kind.
Variant ConvertToDeclaredKind(const Variant& AValue, Integer ADataType);

class THtScriptParser;

class TExVariables : public TObject {
  VM_CLASS(TExVariables, TObject)
 public:
  explicit TExVariables(THtScriptParser* AScript = nullptr) : fScript(AScript) {}
  ~TExVariables() override;
  TExVariables(const TExVariables&) = delete;
  TExVariables& operator=(const TExVariables&) = delete;

  // The first variable of that name (case ignored), appended when absent and
  // Add is set; nil otherwise.
  TExVariable* GetVariable(const String& Name, bool Add);
  TExVariable* AddVariable(const String& Name);
  TExVariable* AddLocalVariable(const String& Name, Integer DataType);
  // Raises ERangeError "Variable index out of bound" outside 0..Count-1.
  TExVariable* GetVar(Integer Index) const;
  TExVariable* Variables(Integer Index) const { return GetVar(Index); }
  // Unchecked, for indexes known to be inside the table.
  TExVariable* At(Integer Index) const { return FList[size_t(Index)]; }
  Integer Count() const { return Integer(FList.size()); }

 private:
  std::vector<TExVariable*> FList;
  THtScriptParser* fScript;
  TExVariable* Append(const String& Name, bool WithHandlers);
};
