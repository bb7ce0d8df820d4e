// The name tables of a parser: functions with their overloads, named constants,
// and script classes (also by native class). Names compare without regard to
// case; keys are lower case.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/dictionaries.h"
#include "core/lists.h"
#include "rtti/rtti.h"
#include "script/scriptenumerators.h"
#include "script/scriptfunc.h"

class THtScriptParser;
class TScriptClass;
class THtProcList;
class TRttiType;
class TRttiMethod;

// Answers any member of a class's instances before the normal resolution:
// True when it handled the member. Res is the result, or for a setter the value.
using THtGenericMethodHandler = bool (*)(THtScriptParser* Sender, TObject* Instance, const String& MethodName,
                                         TScriptStack& Params, Integer StackTop, Integer AParamCount,
                                         bool IsSetter, Variant& Res);

struct THtTypeStackItem;
struct TExItem;
class TScriptExpression;

// Checks calls on the values of a class while tolerant parses are analysed.
// A script class's meta class makes one such object for each typed value.
class TScriptMetaClass {
 public:
  virtual ~TScriptMetaClass() = default;
  // Whether the call of AMethod (nil: the class has no member of that name) with
  // these argument entries is acceptable; ResType receives the result entry.
  virtual bool CheckMethod(TScriptExpression* Sender, TScriptFunc* AMethod, const std::vector<THtTypeStackItem>& AParams,
                           Integer Line, TExItem& Item, THtTypeStackItem& ResType);
  // Adds completion texts for names starting with Filter; whether it did.
  virtual bool GetCompletionList(THtScriptParser* Sender, std::vector<String>& L, const String& Filter);
};
using IScriptMetaClass = std::shared_ptr<TScriptMetaClass>;
// A meta class: makes the meta object of a value of the script class given.
using CScriptMetaClass = IScriptMetaClass (*)(TScriptClass* AClass);

// The members of a native class as its reflection lists them (own and
// inherited methods, properties, indexed properties and public fields): a
// member the script class's tables lack is accepted when the native class has
// it, with the kind and class of its value.
class THtRttiMetaClass : public TScriptMetaClass {
 public:
  THtRttiMetaClass(THtScriptParser* AParser, const TClass* AClass) : FParser(AParser), FClass(AClass) {}
  bool CheckMethod(TScriptExpression* Sender, TScriptFunc* AMethod, const std::vector<THtTypeStackItem>& AParams,
                   Integer Line, TExItem& Item, THtTypeStackItem& ResType) override;

 private:
  THtScriptParser* FParser;
  const TClass* FClass;
};

// A property or field of a script class.
class THtClassProperty : public TObject {
  VM_CLASS(THtClassProperty, TObject)
 public:
  String LName, Name, Declaration;
  std::vector<Integer> IndexTypes;
  Integer ResultType = 0;
  TScriptClass* ResultClass = nullptr;
  TScriptFunc* Getter = nullptr;
  TScriptFunc* Setter = nullptr;
  intptr_t FieldOffset = 0;
  bool IsDefault = false;
  bool IsField = false;
  bool Indexed() const { return !IndexTypes.empty(); }
};

// Properties by lower-case name, each name's entries in insertion order.
class THtClassPropertyList : public TObject {
  VM_CLASS(THtClassPropertyList, TObject)
 public:
  // Adds the entry (owned) unless it is already there.
  void Add(THtClassProperty* P);
  THtClassProperty* Find(const String& Name) const;
  void ToList(std::vector<THtClassProperty*>& L) const;

 private:
  std::vector<std::unique_ptr<THtClassProperty>> FItems;
  std::unordered_map<String, std::vector<THtClassProperty*>> FByName;
};

// The script-side description of a native class, a helper type or a record type:
// its registered methods, properties and fields, its parent's description and an
// optional generic member handler.
class TScriptClass : public TObject {
  VM_CLASS(TScriptClass, TObject)
 public:
  TScriptClass(const String& AName, const TClass* AClassPtr, THtScriptParser* AParser = nullptr);
  ~TScriptClass() override;
  const String& Name() const { return FName; }
  void SetName(const String& AName) { FName = AName; }
  const TClass* ClassPtr;
  // The lower-case key the class table stores it under.
  String Key;
  // The name as registered, letter case kept.
  String Declaration;
  THtGenericMethodHandler fGenericHandler = nullptr;
  THtGenericMethodHandler fInheritedGenericHandler = nullptr;
  std::unique_ptr<THtProcList> Methods;
  std::unique_ptr<THtClassPropertyList> Properties;
  TScriptClass* Parent = nullptr;
  THtScriptParser* fParser = nullptr;
  // A helper or record type: HelperType is its reflected type, ClassPtr nil.
  bool IsOrdinalHelper = false;
  const TRttiType* HelperType = nullptr;
  // The enumerator of for-in loops over the class's instances, or nil.
  CHtScriptEnumerator EnumeratorClass = nullptr;
  // Makes the objects that check calls on this class's values; nil for none.
  CScriptMetaClass FMetaClass = nullptr;
  // This class's meta class, else its parent's (one level only).
  CScriptMetaClass GetMetaClass() const { return FMetaClass ? FMetaClass : Parent ? Parent->FMetaClass : nullptr; }

  // The overload for these argument kinds; the parent is asked only when this
  // class has no method of that name at all.
  TScriptFunc* FindMethod(const String& AName, const std::vector<Integer>& AParamTypes, bool ClassOnly) const;
  TScriptFunc* FindMethod(const String& AName, bool ClassOnly, bool AllowInherited) const;
  THtClassProperty* FindProperty(const String& AName) const;
  THtClassProperty* FindDefaultProperty(Integer DataType) const;
  bool HasMethod(const String& AName) const;
  // Declarations for completion: this class's (and, unless ClassMethods, its
  // properties' and its parents' but the root's), names starting with Filter.
  void GetDeclarations(std::vector<String>& L, bool ClassMethods, const String& Filter) const;
  TScriptFunc* AddRTTIMethod(const TRttiMethod* M);
  void GetClassMethods();
  TScriptFunc* RegisterMethod(const String& ADeclaration, std::function<TValue(TObject*, const TClass*, std::vector<TValue>&)> Addr,
                              bool AutoFreeResult = false);
  void RegisterField(const String& AName, const String& FieldType, intptr_t FieldOffset);
  THtClassProperty* RegisterProperty(const String& AName, const String& PropType,
                                     std::function<TValue(TObject*, const TClass*, std::vector<TValue>&)> Getter,
                                     std::function<TValue(TObject*, const TClass*, std::vector<TValue>&)> Setter,
                                     const String& IndexType = String(), bool IsDefault = false);
  void SetGenericHandler(THtGenericMethodHandler Value);

 private:
  String FName;
  // The native class whose reflection fills the tables (a helper type's holder).
  const TClass* ReflectedClass() const;
  void GetClassProperties();
  TScriptClass* ClassOfType(const TRttiType* T);
};

// The script kind of a reflected type.
Integer ScriptTypeOfRtti(const TRttiType* T);
// Whether an index of kind DataType fits a declared index kind.
bool IndexTypeFits(Integer Declared, Integer DataType);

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
