// The name tables of a parser: functions with their overloads, named constants,
// and script classes (also by native class). Names compare without regard to
// case; keys are lower case.
#pragma once

#include <unordered_map>

#include "core/dictionaries.h"
#include "core/lists.h"
#include "script/scriptfunc.h"

// The script-side description of a native class (what the tables and the "is"
// test read; script classes grow their members with class registration).
class TScriptClass : public TObject {
  VM_CLASS(TScriptClass, TObject)
 public:
  TScriptClass(const String& AName, const TClass* AClassPtr) : ClassPtr(AClassPtr), FName(AName) {}
  const String& Name() const { return FName; }
  const TClass* ClassPtr;
  // The lower-case key the class table stores it under.
  String Key;

 private:
  String FName;
};

// Overload test of parameter kinds: whether a given kind fits an expected one.
bool KindsCompatible(Integer Expected, Integer Given, TScriptClass* ExpectedClass = nullptr,
                     TScriptClass* GivenClass = nullptr);

// The overloads of one name, in the order they were added (owning them).
class THtProcBucket : public THtObjectList {
  VM_CLASS(THtProcBucket, THtObjectList)
 public:
  explicit THtProcBucket(const String& AName) : THtObjectList(true), Name(AName) {}
  String Name;
  TScriptFunc* Funcs(Integer i) const { return static_cast<TScriptFunc*>(Items(i)); }
};

class THtProcList : public THtObjectDictionary {
  VM_CLASS(THtProcList, THtObjectDictionary)
 public:
  THtProcList();
  // Adds under the function's FunName; the same object is kept once.
  void Add(TScriptFunc* Func);
  TScriptFunc* Find(const String& Name, bool ClassOnly = false) const;
  // The first overload, in order of addition, that takes that many arguments of
  // those kinds (0: unknown, fits any).
  TScriptFunc* FindOverload(const String& Name, const Integer* Types, Integer HighIndex, bool ClassOnly) const;
  void ListFunctions(std::vector<TScriptFunc*>& List) const;
  // Removes the name and frees its functions; True when it was there.
  bool RemoveName(const String& Name);

 private:
  THtProcBucket* Bucket(const String& Name) const;
};

class THtConstList : public TObject {
  VM_CLASS(THtConstList, TObject)
 public:
  // The same name with an equal value is accepted; another value raises
  // "Constant %s already registered".
  void AddConst(const String& Name, const Variant& Value);
  bool FindConst(const String& Name, Variant& Value) const;
  Integer Count() const { return Integer(FItems.size()); }

 private:
  std::unordered_map<String, Variant> FItems;
};

class THtClassList : public THtObjectDictionary {
  VM_CLASS(THtClassList, THtObjectDictionary)
 public:
  THtClassList();
  // Stores the class under its lower-case name (replacing and freeing another
  // class of that name) and under its native class.
  void Add(const String& Name, TScriptClass* AClass);
  TScriptClass* FindByName(const String& Name) const;
  // Exactly that native class; ancestors are not searched.
  TScriptClass* FindByNativeClass(const TClass* AClass) const;
  void ListClasses(std::vector<TScriptClass*>& List) const;

 private:
  std::unordered_map<const TClass*, TScriptClass*> FByNative;
};
