// Run-time reflection: what C++ does not keep at run time, registered beside
// each class. A class that scripts or the object writer may reach describes its
// fields, properties and methods once, in the .cpp that implements it:
//
//   VM_RTTI(TFoo, u"Foo.Units") {
//     R.Field(u"FCount", &TFoo::FCount);
//     R.Property(u"Count", &TFoo::Count, &TFoo::SetCount, mvPublished);
//     R.Method(u"Add", &TFoo::Add, {u"AValue"});
//     R.Method<Integer(const String&)>(u"Add", &TFoo::Add, {u"S"});   // one overload
//     R.IndexedProperty(u"Items", &TFoo::Items, &TFoo::SetItems, {u"Index"}, true);
//   }
//
// Types come from the C++ declarations (rtti/rttitypes.h), so a member cannot be
// described with a type it does not have; invokers are made from the member
// pointers, and virtual methods dispatch virtually. The block is read on first
// use of the class's reflected type.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/enumnames.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

VM_ENUM(TTypeKind, uint8_t, tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass,
        tkMethod, tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray,
        tkUString, tkClassRef, tkPointer, tkProcedure, tkMRecord)
VM_ENUM(TFloatType, uint8_t, ftSingle, ftDouble, ftExtended, ftComp, ftCurr)
VM_ENUM(TOrdType, uint8_t, otSByte, otUByte, otSWord, otUWord, otSLong, otULong)
VM_ENUM(TMemberVisibility, uint8_t, mvPrivate, mvProtected, mvPublic, mvPublished)
VM_ENUM(TMethodKind, uint8_t, mkProcedure, mkFunction, mkConstructor, mkDestructor, mkClassProcedure,
        mkClassFunction, mkClassConstructor, mkClassDestructor, mkOperatorOverload, mkSafeProcedure,
        mkSafeFunction)
VM_ENUM(TCallConv, uint8_t, ccReg, ccCdecl, ccPascal, ccStdCall, ccSafeCall)
VM_ENUM(TParamFlag, uint8_t, pfVar, pfConst, pfArray, pfAddress, pfReference, pfOut)
using TParamFlags = TSet<TParamFlag, 8>;

VM_EXCEPTION(EPropertyError, Exception)

class TRttiType;
class TRttiField;
class TRttiProperty;
class TRttiIndexedProperty;
class TRttiMethod;

// A typed native value: the value and its type. Numbers are inline, texts and
// objects in their own slots, arrays as element values, records and method
// pointers as the C++ value itself (copied through its own copy operation).
class TValue {
 public:
  TValue() = default;
  const TRttiType* TypeInfo() const { return FType; }
  TTypeKind Kind() const;
  bool IsEmpty() const { return FType == nullptr; }

  static TValue Empty() { return TValue(); }
  static TValue From(Integer v);
  static TValue From(Int64 v);
  static TValue From(bool v);
  static TValue From(double v);
  static TValue From(const String& v);
  static TValue From(TObject* v);
  static TValue FromVariant(const Variant& v);
  static TValue FromOrdinal(const TRttiType* AType, Int64 v);
  static TValue FromFloat(const TRttiType* AType, double v);
  static TValue FromText(const TRttiType* AType, const String& v);
  static TValue FromObject(const TRttiType* AType, TObject* v);
  static TValue FromClass(const TClass* v);
  static TValue FromArray(const TRttiType* AType, std::vector<TValue> Items);
  static TValue FromAny(const TRttiType* AType, std::any v);
  // A value of a type made from a variant; raises EInvalidCast when the variant
  // does not convert.
  static TValue FromVariantAs(const TRttiType* AType, const Variant& v);

  Int64 AsOrdinal() const;
  Integer AsInteger() const { return Integer(AsOrdinal()); }
  Int64 AsInt64() const { return AsOrdinal(); }
  bool AsBoolean() const { return AsOrdinal() != 0; }
  double AsExtended() const;
  double AsDouble() const { return AsExtended(); }
  String AsString() const;
  // The text of a text-kind value, without a copy.
  const String& RawText() const { return FText; }
  TObject* AsObject() const;
  const TClass* AsClass() const;
  Variant AsVariant() const;
  Integer GetArrayLength() const { return Integer(FItems.size()); }
  const TValue& GetArrayElement(Integer i) const;
  const std::vector<TValue>& Items() const { return FItems; }
  const std::any& Any() const { return FAny; }
  template <class T>
  const T* AnyAs() const {
    return std::any_cast<T>(&FAny);
  }
  // Bytes of the value's type.
  Integer DataSize() const;
  // The raw bytes of a record value (nil for other values).
  const void* RecordData() const;
  void* MutableRecordData();

 private:
  const TRttiType* FType = nullptr;
  Int64 FOrd = 0;
  double FFloat = 0;
  String FText;
  TObject* FObject = nullptr;
  const TClass* FClass = nullptr;
  Variant FVariant;
  std::vector<TValue> FItems;
  std::any FAny;
};

// Thunks a record type gets from its C++ type.
struct TRttiRecordOps {
  const void* (*Data)(const std::any&) = nullptr;
  void* (*MutableData)(std::any&) = nullptr;
  std::any (*Make)() = nullptr;
};

class TRttiType {
 public:
  TRttiType(const String& AName, TTypeKind AKind) : FName(AName), FKind(AKind) {}
  virtual ~TRttiType() = default;
  const String& Name() const { return FName; }
  TTypeKind TypeKind() const { return FKind; }
  Integer TypeSize() const { return FSize; }
  bool IsBoolean() const { return FIdentity == 1; }
  bool IsDateTime() const { return FIdentity == 2; }
  bool IsDate() const { return FIdentity == 3; }
  bool IsTime() const { return FIdentity == 4; }
  bool IsNotifyEvent() const { return FIdentity == 5; }
  // Any of the three date types.
  bool IsDateKind() const { return FIdentity >= 2 && FIdentity <= 4; }
  TFloatType FloatType() const { return FFloatType; }
  TOrdType OrdType() const { return FOrdType; }
  // Enumeration member names; nil for other types.
  const TEnumNames* EnumNames() const { return FNames; }
  // Element type of sets, static and dynamic arrays.
  const TRttiType* ElementType() const { return FElement; }
  // The class of class types, nil for others.
  const TClass* MetaclassType() const { return FClass; }
  // Record fields and thunks (records only).
  const std::vector<TRttiField*>& RecordFields() const { return FRecordFields; }
  TRttiField* GetField(const String& Name) const;
  const TRttiRecordOps& RecordOps() const { return FRecordOps; }

  // Set up by the type makers (rtti/rttitypes.h).
  Integer FSize = 0;
  uint8_t FIdentity = 0;
  TFloatType FFloatType = ftDouble;
  TOrdType FOrdType = otSLong;
  const TEnumNames* FNames = nullptr;
  const TRttiType* FElement = nullptr;
  const TClass* FClass = nullptr;
  std::vector<TRttiField*> FRecordFields;
  std::vector<std::unique_ptr<TRttiField>> FOwnedFields;
  TRttiRecordOps FRecordOps;

 private:
  String FName;
  TTypeKind FKind;
};

// A member of a class or record.
class TRttiMember {
 public:
  virtual ~TRttiMember() = default;
  String Name;
  TMemberVisibility Visibility = mvPublic;
  const TRttiType* Parent = nullptr;  // the declaring type
};

class TRttiField : public TRttiMember {
 public:
  const TRttiType* FieldType = nullptr;
  // Instance: the object, or the record's data for record fields.
  std::function<TValue(const void* Instance)> Get;
  std::function<void(void* Instance, const TValue& V)> Set;
  TValue GetValue(const void* Instance) const { return Get(Instance); }
  void SetValue(void* Instance, const TValue& V) const { Set(Instance, V); }
};

class TRttiProperty : public TRttiMember {
 public:
  const TRttiType* PropertyType = nullptr;
  std::function<TValue(TObject*)> Getter;
  std::function<void(TObject*, const TValue&)> Setter;
  bool IsReadable() const { return bool(Getter); }
  bool IsWritable() const { return bool(Setter); }
  TValue GetValue(TObject* Instance) const;
  void SetValue(TObject* Instance, const TValue& V) const;
  // "property Name: Type read write".
  String ToString() const;
};

struct TRttiParameter {
  String Name;
  const TRttiType* ParamType = nullptr;
  TParamFlags Flags;
};

class TRttiMethod : public TRttiMember {
 public:
  TMethodKind MethodKind = mkProcedure;
  bool IsStatic = false;
  TCallConv CallingConvention = ccReg;
  const TRttiType* ReturnType = nullptr;
  std::vector<TRttiParameter> Parameters;
  bool IsConstructor() const { return MethodKind == mkConstructor; }
  bool IsDestructor() const { return MethodKind == mkDestructor; }
  bool IsClassMethod() const { return MethodKind == mkClassProcedure || MethodKind == mkClassFunction; }
  bool HasExtendedInfo() const { return true; }
  // Args: per parameter one value, an open-array parameter two (the array, then
  // its high bound). Instance: the object for instance methods, the class
  // (TValue::FromClass) for constructors, ignored for static ones. Values of var
  // parameters are written back into Args.
  TValue Invoke(const TValue& Instance, std::vector<TValue>& Args) const;
  // The invoker as made from the member pointer: (instance or class, args).
  std::function<TValue(TObject*, const TClass*, std::vector<TValue>&)> Invoker;
  // Direct callers of instance methods of common shapes (nil otherwise): text to
  // text, and integer to object. They check the instance's class like Invoker.
  std::function<String(TObject*, const String&)> FastStringString;
  std::function<TObject*(TObject*, Integer)> FastIntObject;
  // "function Name(const A: string; var B: Integer): Boolean".
  String ToString() const;
};

// One indexed property: Items[Index].
class TRttiIndexedProperty : public TRttiMember {
 public:
  const TRttiType* PropertyType = nullptr;
  bool IsDefault = false;
  TRttiMethod* ReadMethod = nullptr;
  TRttiMethod* WriteMethod = nullptr;
  bool IsReadable() const { return ReadMethod != nullptr; }
  bool IsWritable() const { return WriteMethod != nullptr; }
  TValue GetValue(TObject* Instance, std::vector<TValue> Index) const;
  void SetValue(TObject* Instance, std::vector<TValue> Index, const TValue& V) const;
};

// The reflected type of a registered class.
class TRttiInstanceType : public TRttiType {
 public:
  TRttiInstanceType(const TClass* AClass, const String& AUnitName);
  const String& UnitName() const { return FUnitName; }
  // The reflected type of the nearest registered ancestor.
  TRttiInstanceType* BaseType() const;
  const std::vector<TRttiField*>& GetDeclaredFields() const { return FFieldList; }
  const std::vector<TRttiProperty*>& GetDeclaredProperties() const { return FPropertyList; }
  const std::vector<TRttiIndexedProperty*>& GetDeclaredIndexedProperties() const { return FIndexedList; }
  const std::vector<TRttiMethod*>& GetDeclaredMethods() const { return FMethodList; }
  // Own members first, then each ancestor's, in declaration order.
  std::vector<TRttiMethod*> GetMethods() const;
  std::vector<TRttiMethod*> GetMethods(const String& Name) const;
  std::vector<TRttiIndexedProperty*> GetIndexedProperties() const;
  // By name (case ignored), own then inherited; nil when none.
  TRttiMethod* GetMethod(const String& Name) const;
  TRttiProperty* GetProperty(const String& Name) const;
  TRttiIndexedProperty* GetIndexedProperty(const String& Name) const;
  TRttiField* GetInstanceField(const String& Name) const;
  TRttiIndexedProperty* DefaultIndexedProperty() const;

  // Filled by the registration block.
  std::vector<std::unique_ptr<TRttiMember>> FMembers;
  std::vector<TRttiField*> FFieldList;
  std::vector<TRttiProperty*> FPropertyList;
  std::vector<TRttiIndexedProperty*> FIndexedList;
  std::vector<TRttiMethod*> FMethodList;

 private:
  String FUnitName;
};

using TRttiBuildProc = void (*)(TRttiInstanceType* AType);
// Enters a class's registration block; read on first use.
bool RttiRegisterClass(const TClass* AClass, const char16_t* AUnitName, TRttiBuildProc Build);
// The reflected type of exactly that class; nil when it registers none.
TRttiInstanceType* RttiFindType(const TClass* AClass);
// Every registered class.
std::vector<const TClass*> RttiRegisteredClasses();

// The reflection context of a user (a script parser keeps one): a view of the
// registry that answers lookups by class and name.
class TRttiContext {
 public:
  // The registered type of the class or of its nearest registered ancestor
  // when Inherit; nil when none.
  TRttiInstanceType* GetType(const TClass* AClass, bool Inherit = false) const;
  TRttiInstanceType* FindType(const String& QualifiedName) const;
};

// Published access by name (the classic interface of the property system).
TRttiProperty* GetPropInfo(TObject* Instance, const String& PropName);
Variant GetPropValue(TObject* Instance, const String& PropName);
void SetPropValue(TObject* Instance, const String& PropName, const Variant& Value);
Int64 GetOrdProp(TObject* Instance, TRttiProperty* Prop);
void SetOrdProp(TObject* Instance, TRttiProperty* Prop, Int64 Value);
TObject* GetObjectProp(TObject* Instance, TRttiProperty* Prop);
// Raises EInvalidCast when the object is not of the property's class.
void SetObjectProp(TObject* Instance, TRttiProperty* Prop, TObject* Value);
TValue GetMethodProp(TObject* Instance, TRttiProperty* Prop);
void SetMethodProp(TObject* Instance, TRttiProperty* Prop, const TValue& Value);
String GetEnumName(const TRttiType* AType, Integer Value);
Integer GetEnumValue(const TRttiType* AType, const String& Name);
// A published method of the instance's class or an ancestor; nil when none.
TRttiMethod* FindPublishedMethod(TObject* Instance, const String& Name);
// Calls a method with variants converted to its parameter types.
Variant InvokeWithVariants(TObject* Instance, TRttiMethod* Method, const std::vector<Variant>& Args);

// Objects in variants made here travel as handles (rtl/objecthandles.h).
Variant VariantOfValue(const TValue& V);
