/*
 * Holds script variables by name and brings stored values to the variable's declared kind. A store
 * converts first, then releases a record the variable owned, takes the new value, and last
 * notifies the set handler unless the variable is a temporary; shortcuts skip the conversion where
 * the kind already fits. IsRecord marks a variable that owns the wrapper behind its handle. The
 * table owns its variables and finds them through a hash that ignores ASCII case.
 */
#include "script/scriptvariables.h"

#include "script/scriptparser.h"
#include "script/scripttables.h"

VM_IMPLEMENT_CLASS(THtRecordWrapper)
VM_IMPLEMENT_CLASS(TExVariable)
VM_IMPLEMENT_CLASS(TExVariables)

String ScriptTypeName(Integer Code) {
  String prefix;
  // The flag is split off first, so varArray with 17 reads "array of Byte". An unknown code leaves
  // just the prefix, or an empty text without the flag.
  if (Code & varArray) {
    prefix = u"array of ";
    Code &= ~Integer(varArray);
  }
  const char16_t* n = nullptr;
  switch (Code) {
    case 0: n = u"Empty"; break;
    case 1: n = u"Null"; break;
    case 2: n = u"SmallInt"; break;
    case 3: n = u"Integer"; break;
    case 4: n = u"Single"; break;
    case 5: n = u"Double"; break;
    case 6: n = u"Currency"; break;
    case 7: n = u"Date"; break;
    case 8: n = u"OLE String"; break;
    case 9: n = u"Dispatch"; break;
    case 10: n = u"Extended"; break;
    case 11: n = u"Boolean"; break;
    case 12: n = u"Variant"; break;
    case 13: n = u"Unknown"; break;
    case 16: n = u"ShotInt"; break;
    case 17: n = u"Byte"; break;
    case 18: n = u"Word"; break;
    case 19: n = u"LongWord"; break;
    case 20: n = u"Int64"; break;
    case 21: n = u"UInt64"; break;
    case 22: n = u"Object"; break;
    case 23: n = u"Range"; break;
    case 36: n = u"Record"; break;
    case 72: n = u"String"; break;
    case 73: n = u"Object"; break;
    case 74: n = u"String"; break;
    case 256: n = u"String"; break;
    case 257: n = u"Any"; break;
    case 258: n = u"String"; break;
    default: break;
  }
  return n ? prefix + n : prefix;
}

Variant ConvertToDeclaredKind(const Variant& v, Integer t) {
  auto text = [&](TVarType kind) {
    if (v.IsEmpty() || v.IsNull()) return Variant(String());
    return VarAsType(v, kind);
  };
  switch (t) {
    case 18:
      // A character variable keeps a one-character text as it is (c := 'e').
      if ((v.VType() == varUString || v.VType() == varOleStr || v.VType() == varString) && v.AsString().size() == 1)
        return VarAsType(v, varUString);
      return Variant::FromInt(v.AsInteger(), varWord);
    case 2: case 16: case 17: return Variant::FromInt(v.AsInteger(), TVarType(t));
    case 3: return Variant(v.AsInteger());
    case 4: return VarAsType(Variant(v.AsDouble()), varSingle);  // overflow raises
    case 5: return Variant(v.AsDouble());
    case 6: return VarAsType(v, varCurrency);
    case 7: return Variant::FromDate(v.AsDouble());
    case 8: case 258: return text(varUString);
    case 11: return Variant(v.AsBoolean());
    case 19: case 20: case 21: return VarAsType(v, TVarType(t));
    case 256: return text(varString);
    // Undeclared (0), Variant (12), object (22) and array codes pass through unconverted.
    default: return v;
  }
}

TExVariable::TExVariable(const String& AName) { SetName(AName); }

TExVariable::~TExVariable() { ReleaseRecord(); }

namespace {

// A hash that ignores ASCII case, as SameText does, made without a lowered copy:
// hosts look variables up by name on every call.
Cardinal NameHashOf(StringView S) {
  Cardinal h = 2166136261u;
  for (Char c : S) {
    if (c >= u'A' && c <= u'Z') c = Char(c + 32);
    h = (h ^ Cardinal(c)) * 16777619u;
  }
  return h;
}

}  // namespace

// Name and hash must change together: GetVariable skips a variable whose hash differs without
// comparing names.
void TExVariable::SetName(const String& AName) {
  Name = AName;
  NameHash = NameHashOf(AName);
}


void TExVariable::NotifySet() {
  // The field points at the script's handler slot, so a handler assigned later is still seen. Two
  // tests are needed, as locals are given no slot and a slot may be unset.
  if (fOnSetVar && *fOnSetVar) (*fOnSetVar)(this);
}

Variant TExVariable::GetValue() {
  Refresh();
  return FValue;
}

void TExVariable::SetValue(const Variant& AValue) {
  // A number of the declared kind (or into an undeclared variable) needs no
  // conversion and is no record: the loop counters' path.
  const TVarType k = AValue.VType();
  if ((k == varInteger || k == varDouble || k == varBoolean) && (fDataType == 0 || fDataType == Integer(k))) {
    ReleaseRecord();
    FValue = AValue;
    if (!fIsTemp) NotifySet();
    return;
  }
  // Converting into a separate value before anything is released means that a conversion that
  // raises leaves the old value in place.
  Variant v = ConvertToDeclaredKind(AValue, fDataType);
  StoreConverted(std::move(v));
}

void TExVariable::SetValue(Variant&& AValue) {
  // A text into a text or undeclared variable: the value is taken over as it is.
  const TVarType k = AValue.VType();
  if (k == varUString && TakesText()) {
    ReleaseRecord();
    FValue = std::move(AValue);
    if (!fIsTemp) NotifySet();
    return;
  }
  SetValue(static_cast<const Variant&>(AValue));
}

// Neither converts nor checks the declared type, so the caller must know that the variable takes
// text.
void TExVariable::StoreText(StringView S) {
  ReleaseRecord();
  FValue.SetText(S);
  if (!fIsTemp) NotifySet();
}

void TExVariable::StoreConverted(Variant&& v) {
  // A record stored into a named variable is a copy that the variable owns, so
  // the temporary that held a result may free its own.
  THtRecordWrapper* copy = nullptr;
  if (!fIsTemp && v.VType() == varObject)
    if (auto* w = dynamic_cast<THtRecordWrapper*>(HandleToObject(v.RawInt64()))) {
      copy = w->Clone();
      v = VariantFromObject(copy);
    }
  // The clone must exist before this release: when a variable is assigned to itself, the source
  // record is the one being freed.
  ReleaseRecord();
  FValue = std::move(v);
  IsRecord = copy != nullptr;
  if (!fIsTemp) NotifySet();
}

TObject* TExVariable::GetAsObject() {
  Refresh();
  bool isRef;
  TObject* o = ReferencedObject(FValue, isRef);
  // Empty needs its own test because ReferencedObject counts it as no reference. It is reported by
  // name like nil and freed objects, while a text value gets the other error.
  if (FValue.IsEmpty() || (isRef && !o)) throw EHtScriptException(ScriptMessage(smObjectIsNull), {Name});
  if (!isRef) throw EHtScriptException(ScriptMessage(smObjectInstanceExpected));
  return o;
}

void TExVariable::SetAsObject(TObject* AObject) {
  const Variant v = ConvertToDeclaredKind(VariantFromObject(AObject), fDataType);
  ReleaseRecord();
  FValue = v;
  // Unlike StoreConverted, this makes no copy: the variable takes over the very wrapper passed in,
  // so the caller must not free it.
  IsRecord = AObject && AObject->IsExactly<THtRecordWrapper>();
  if (!fIsTemp) NotifySet();
}

// Finds the wrapper through FValue, so it has to run before a new value overwrites the handle. If
// the object is already gone the lookup gives null, and deleting null does nothing.
void TExVariable::FreeRecord() {
  IsRecord = false;
  if (FValue.VType() == varObject) {
    TObject* o = HandleToObject(FValue.RawInt64());
    // The value is cleared rather than left holding the freed wrapper's handle.
    FValue.Clear();
    delete o;
  }
}

String TExVariable::DataTypeAsString() const {
  if (fDataType == varObject && fDataClass) return fDataClass->Name();
  return ScriptTypeName(fDataType);
}

// ---- The table ----------------------------------------------------------------

TExVariables::~TExVariables() {
  for (TExVariable* v : FList) delete v;
}

TExVariable* TExVariables::Append(const String& Name, bool WithHandlers) {
  auto* v = new TExVariable(Name);
  if (WithHandlers && fScript) {
    v->fOnGetVar = &fScript->fOnGetVar;
    v->fOnSetVar = &fScript->fOnSetVar;
  }
  FList.push_back(v);
  return v;
}

// The hash rules out differing names cheaply and SameText settles collisions; the earliest added
// match wins.
TExVariable* TExVariables::GetVariable(const String& Name, bool Add) {
  const Cardinal h = NameHashOf(Name);
  for (TExVariable* v : FList)
    if (v->NameHash == h && SameText(v->Name, Name)) return v;
  return Add ? Append(Name, true) : nullptr;
}

// Does not look for the name first: a second variable of the same name is appended, but
// GetVariable keeps finding the earlier one.
TExVariable* TExVariables::AddVariable(const String& Name) { return Append(Name, true); }

TExVariable* TExVariables::AddLocalVariable(const String& Name, Integer DataType) {
  TExVariable* v = Append(Name, false);
  v->fDataType = DataType;
  // Text locals start as an empty text, so reading one before its first assignment gives a string.
  if (DataType == varString || DataType == varUString) v->FValue = Variant(String());
  return v;
}

TExVariable* TExVariables::GetVar(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw ERangeError(u"Variable index out of bound");
  return FList[size_t(Index)];
}
