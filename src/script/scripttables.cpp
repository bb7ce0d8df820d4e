/*
 * Keeps the lookup tables for script functions, constants and classes, each reached by a name that
 * is lower-cased first, so lookups ignore case. Functions sharing a name sit in one bucket in the
 * order they were added, and both lookups walk that order, so registration order decides which
 * overload wins. Overload choice relies on KindsCompatible to compare parameter kinds with
 * argument kinds. Classes have a second index by native class, which must be kept in step with the
 * name table.
 */
#include "script/scripttables.h"

VM_IMPLEMENT_CLASS(TScriptClass)
VM_IMPLEMENT_CLASS(THtProcBucket)
VM_IMPLEMENT_CLASS(THtProcList)
VM_IMPLEMENT_CLASS(THtConstList)
VM_IMPLEMENT_CLASS(THtClassList)

namespace {

// Tests membership in the listed values, not a span between two bounds.
bool InRange(Integer k, std::initializer_list<Integer> ks) {
  for (Integer x : ks)
    if (x == k) return true;
  return false;
}
bool IsIntegerKind(Integer k) { return k == 2 || k == 3 || (k >= 16 && k <= 21); }

const String& BucketName(const TObject* o) { return static_cast<const THtProcBucket*>(o)->Name; }
const String& ClassKey(const TObject* o) { return static_cast<const TScriptClass*>(o)->Key; }

}  // namespace

// Tells whether a parameter of kind e takes an argument of kind g. The relation is not symmetric:
// e = 36 takes g = 22, but e = 22 refuses g = 36.
bool KindsCompatible(Integer e, Integer g, TScriptClass* ec, TScriptClass* gc) {
  // Tested before the switch, which compares whole values and would miss a kind carrying the array
  // flag. Element kinds are not compared.
  if (e & varArray) return (g & varArray) != 0;
  if (IsIntegerKind(e)) return IsIntegerKind(g) || g == 12 || g == 13;
  switch (e) {
    case 4: case 5: case 6: case 10: return InRange(g, {4, 5, 6, 10, 12, 13});
    case 7: return InRange(g, {7, 12, 13});
    case 8: case 72: case 74: case 256: case 258: return InRange(g, {8, 12, 13, 72, 74, 256, 258});
    case 11: return InRange(g, {11, 12, 13});
    case 12: return true;
    case 22: case 73:
      if (!InRange(g, {0, 3, 22})) return false;
      // The argument's class must be the parameter's class or a descendant. If either side lacks a
      // native class, the kinds alone decide.
      if (ec && gc && ec->ClassPtr && gc->ClassPtr) return gc->ClassPtr->InheritsFrom(ec->ClassPtr);
      return true;
    case 36: return g == 22;
    default: return false;
  }
}

// ---- Functions ----------------------------------------------------------------

THtProcList::THtProcList() : THtObjectDictionary(255, true, BucketName, RSHash) {}

THtProcBucket* THtProcList::Bucket(const String& Name) const {
  TObject* o;
  return TryGetValue(LowerCase(Name), o) ? static_cast<THtProcBucket*>(o) : nullptr;
}

void THtProcList::Add(TScriptFunc* Func) {
  THtProcBucket* b = Bucket(Func->FunName);
  if (!b) {
    b = new THtProcBucket(Func->FunName);
    AddObject(b);
  }
  // Adding the same function object twice leaves one entry.
  if (b->IndexOf(Func) < 0) b->Add(Func);
}

TScriptFunc* THtProcList::Find(const String& Name, bool ClassOnly) const {
  THtProcBucket* b = Bucket(Name);
  if (!b || b->Count() == 0) return nullptr;
  if (!ClassOnly) return b->Funcs(0);
  for (Integer i = 0; i < b->Count(); ++i)
    if (b->Funcs(i)->IsClassCallable()) return b->Funcs(i);
  return nullptr;
}

// Returns the first overload that fits, not the closest. With overloads of kind 12 and then kind
// 8, an argument of kind 8 gets the first, since 12 takes everything.
TScriptFunc* THtProcList::FindOverload(const String& Name, const Integer* Types, Integer HighIndex,
                                       bool ClassOnly) const {
  THtProcBucket* b = Bucket(Name);
  if (!b) return nullptr;
  // HighIndex is the last argument's index, so -1 means a call without arguments.
  const Integer n = HighIndex + 1;
  for (Integer i = 0; i < b->Count(); ++i) {
    TScriptFunc* f = b->Funcs(i);
    if (ClassOnly && !f->IsClassCallable()) continue;
    if (n < f->MinParamCount || n > f->ParamCount || n > MaxFuncParams) continue;
    bool ok = true;
    // An argument kind of 0 is left unchecked and fits whatever the parameter is.
    for (Integer j = 0; j < n && ok; ++j)
      if (Types[j] != 0) ok = KindsCompatible(f->Params[j].ParamType, Types[j], f->Params[j].ParamClass);
    if (ok) return f;
  }
  return nullptr;
}

void THtProcList::ListFunctions(std::vector<TScriptFunc*>& List) const {
  Integer pos = 0;
  while (TObject* o = NextObject(pos)) {
    auto* b = static_cast<THtProcBucket*>(o);
    for (Integer i = 0; i < b->Count(); ++i) List.push_back(b->Funcs(i));
  }
}

// Drops the whole bucket, so all overloads of the name go at once.
bool THtProcList::RemoveName(const String& Name) {
  const String key = LowerCase(Name);
  TObject* o;
  if (!TryGetValue(key, o)) return false;
  Remove(key);
  return true;
}

// ---- Constants ----------------------------------------------------------------

void THtConstList::AddConst(const String& Name, const Variant& Value) {
  const String key = LowerCase(Name);
  auto it = FItems.find(key);
  if (it != FItems.end()) {
    bool same = false;
    // Values that cannot be compared count as different, so the caller gets the duplicate-constant
    // error instead of a conversion error.
    try {
      same = it->second.VType() == Value.VType() ? it->second == Value : VarSameValue(it->second, Value);
    } catch (const Exception&) {
      same = false;
    }
    // Registering an equal value again is harmless and keeps the first one.
    if (!same) throw EHtScriptException(ScriptMessage(smConstantAlreadyRegistered), {Name});
    return;
  }
  FItems.emplace(key, Value);
}

// Value is left untouched when the name is unknown.
bool THtConstList::FindConst(const String& Name, Variant& Value) const {
  auto it = FItems.find(LowerCase(Name));
  if (it == FItems.end()) return false;
  Value = it->second;
  return true;
}

// ---- Classes ------------------------------------------------------------------

THtClassList::THtClassList() : THtObjectDictionary(511, true, ClassKey, RSHash) {}

void THtClassList::Add(const String& Name, TScriptClass* AClass) {
  const String key = LowerCase(Name);
  TObject* old = nullptr;
  if (TryGetValue(key, old) && old != AClass) {
    // The replaced class is freed: no entry may keep pointing at it.
    for (auto it = FByNative.begin(); it != FByNative.end();)
      it = it->second == old ? FByNative.erase(it) : std::next(it);
    Remove(key);
  }
  if (old != AClass) {
    // Set before insertion because the dictionary reads an entry's key from the object through
    // ClassKey.
    AClass->Key = key;
    THtObjectDictionary::Add(key, AClass);
  }
  // Also runs when the same object is added again, so a native class assigned since then gets
  // indexed. The latest registration for a native class wins.
  if (AClass->ClassPtr) FByNative[AClass->ClassPtr] = AClass;
}

TScriptClass* THtClassList::FindByName(const String& Name) const {
  TObject* o;
  return TryGetValue(LowerCase(Name), o) ? static_cast<TScriptClass*>(o) : nullptr;
}

// Matches the exact native class only; ancestors are not tried.
TScriptClass* THtClassList::FindByNativeClass(const TClass* AClass) const {
  auto it = FByNative.find(AClass);
  return it == FByNative.end() ? nullptr : it->second;
}

void THtClassList::ListClasses(std::vector<TScriptClass*>& List) const {
  Integer pos = 0;
  while (TObject* o = NextObject(pos)) List.push_back(static_cast<TScriptClass*>(o));
}
