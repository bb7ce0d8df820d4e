/*
 * Describes types, classes and members at run time and carries values between C++ code, TValue and
 * script Variants. A class registers a build routine; its description is built at the first lookup
 * and kept for the process, and lookups by name climb from a class to its ancestors. A call with
 * Variants converts each argument to its parameter's type, runs the member's invoker and converts
 * the result back. The type cache and the class registry have separate locks. The registrations at
 * the end cover the root class, exceptions, string lists and lists, whose script objects are held
 * as handles.
 */
#include "rtti/rtti.h"

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "rtl/objecthandles.h"
#include "rtl/stringlist.h"
#include "rtti/iohelpers.h"
#include "rtti/rttitypes.h"

// ---- Types kept for the process ---------------------------------------------------

namespace rtti_detail {

namespace {
// Guards KeptTypes and TypeCache. The three are local statics, made on first use, so that static
// initialisers of other source files can ask for types whatever order they run in.
std::mutex& TypesLock() {
  static std::mutex m;
  return m;
}
// Owns the type descriptions. The vector is allocated and not destroyed, so plain pointers to
// types stay valid even while other statics are torn down at exit.
std::vector<std::unique_ptr<TRttiType>>& KeptTypes() {
  static auto* v = new std::vector<std::unique_ptr<TRttiType>>();
  return *v;
}
// Types by a key of their making, so each is made once.
std::map<std::pair<const void*, Integer>, const TRttiType*>& TypeCache() {
  // The number in the key keeps apart types made from the same address: a set and a dynamic array
  // over one element type share the pointer but use 3 and 5. The address must stay taken for the
  // process, since a reused one would find the old type.
  static auto* m = new std::map<std::pair<const void*, Integer>, const TRttiType*>();
  return *m;
}
// Finds the type for a key or makes it with M. M runs without the lock, because the mutex is not
// recursive and a maker that asked for another cached type would otherwise block itself.
template <class Make>
const TRttiType* Cached(const void* Key, Integer Sub, Make M) {
  {
    std::lock_guard<std::mutex> g(TypesLock());
    auto it = TypeCache().find({Key, Sub});
    if (it != TypeCache().end()) return it->second;
  }
  std::unique_ptr<TRttiType> t = M();
  std::lock_guard<std::mutex> g(TypesLock());
  // Looked up again because another thread may have stored the same key while M ran. The late copy
  // is then dropped and the first one returned, so a key keeps one pointer and types can be
  // compared by address.
  auto it = TypeCache().find({Key, Sub});
  if (it != TypeCache().end()) return it->second;
  const TRttiType* r = t.get();
  KeptTypes().push_back(std::move(t));
  TypeCache()[{Key, Sub}] = r;
  return r;
}
}  // namespace

// For types made outside the cache: each call stores another description, so the caller has to
// make its type once and remember the pointer.
TRttiType* KeepType(std::unique_ptr<TRttiType> T) {
  TRttiType* r = T.get();
  std::lock_guard<std::mutex> g(TypesLock());
  KeptTypes().push_back(std::move(T));
  return r;
}

const TRttiType* OrdinalType(const char16_t* Name, TTypeKind Kind, TOrdType Ord, Integer Size) {
  return Cached(Name, 0, [&] {
    auto t = std::make_unique<TRttiType>(Name, Kind);
    t->FOrdType = Ord;
    t->FSize = Size;
    return t;
  });
}

const TRttiType* NamedType(const char16_t* Name, TTypeKind Kind, Integer Size) {
  return Cached(Name, 1, [&] {
    auto t = std::make_unique<TRttiType>(Name, Kind);
    t->FSize = Size;
    // FNames stays unset here, which is why the functions on enumeration names ask IsBoolean
    // before they look at EnumNames.
    if (Kind == tkEnumeration) {
      t->FIdentity = 1;  // Boolean, the only enumeration made by name
      t->FOrdType = otUByte;
    }
    if (Kind == tkFloat) {
      const String n = Name;
      // Names other than Single and Currency are stored as doubles, the date types among them.
      // FIdentity is what tells a TDateTime, TDate or TTime from a plain number.
      t->FFloatType = n == u"Single" ? ftSingle : n == u"Currency" ? ftCurr : ftDouble;
      if (n == u"TDateTime") t->FIdentity = 2;
      if (n == u"TDate") t->FIdentity = 3;
      if (n == u"TTime") t->FIdentity = 4;
    }
    return t;
  });
}

// Both the cache key and FNames are the address of Names, so the table has to live as long as the
// process.
const TRttiType* EnumType(const TEnumNames& Names, Integer Size) {
  return Cached(&Names, 2, [&] {
    auto t = std::make_unique<TRttiType>(Names.TypeName(), tkEnumeration);
    t->FNames = &Names;
    t->FSize = Size;
    t->FOrdType = Size == 1 ? otUByte : Size == 2 ? otUWord : otULong;
    return t;
  });
}

const TRttiType* SetType(const TRttiType* Element, Integer Size) {
  return Cached(Element, 3, [&] {
    auto t = std::make_unique<TRttiType>(u"set of " + Element->Name(), tkSet);
    t->FElement = Element;
    // Sets of up to 8, 16, 32 members fit a byte, a word, a double word.
    const Integer n = Element->EnumNames() ? Element->EnumNames()->Count() : 32;
    // An enumeration of 10 names gives 2 bytes and otUWord. An element type without a name table
    // counts as 32 members and gives 4 bytes.
    t->FSize = n <= 8 ? 1 : n <= 16 ? 2 : n <= 32 ? 4 : 8;
    t->FOrdType = t->FSize == 1 ? otUByte : t->FSize == 2 ? otUWord : otULong;
    (void)Size;
    return t;
  });
}

// A light description that carries the class for cast checks but no members; those are in the
// TRttiInstanceType that RttiFindType returns.
const TRttiType* InstanceTypeOf(const TClass* C) {
  return Cached(C, 4, [&] {
    auto t = std::make_unique<TRttiType>(C->ClassName(), tkClass);
    t->FClass = C;
    t->FSize = 8;
    return t;
  });
}

const TRttiType* ArrayType(const TRttiType* Element) {
  return Cached(Element, 5, [&] {
    // Element may be null, which gives the name "TArray<>"; elements converted for such a type
    // keep the type of their Variant.
    auto t = std::make_unique<TRttiType>(u"TArray<" + (Element ? Element->Name() : String()) + u">", tkDynArray);
    t->FElement = Element;
    t->FSize = 8;
    return t;
  });
}

void CheckArgCount(size_t Given, size_t Wanted) {
  if (Given != Wanted) throw EInvalidCast(u"Parameter count mismatch");
}

}  // namespace rtti_detail

// Each date type is asked for through one function with one literal, so the address that serves as
// its cache key is the same at each call.
const TRttiType* DateTimeType() { return rtti_detail::NamedType(u"TDateTime", tkFloat, 8); }
const TRttiType* DateType() { return rtti_detail::NamedType(u"TDate", tkFloat, 8); }
const TRttiType* TimeType() { return rtti_detail::NamedType(u"TTime", tkFloat, 8); }

TRttiField* TRttiType::GetField(const String& Name) const {
  for (TRttiField* f : FRecordFields)
    if (SameText(f->Name, Name)) return f;
  return nullptr;
}

// ---- TValue ------------------------------------------------------------------------

TTypeKind TValue::Kind() const { return FType ? FType->TypeKind() : tkUnknown; }

// The C++ type of the argument picks the type description. For another type with the same storage,
// such as a date or an enumeration, use the factories below that take AType.
TValue TValue::From(Integer v) { return FromOrdinal(TypeOf<Integer>(), v); }
TValue TValue::From(Int64 v) { return FromOrdinal(TypeOf<Int64>(), v); }
TValue TValue::From(bool v) { return FromOrdinal(TypeOf<bool>(), v ? 1 : 0); }
TValue TValue::From(double v) { return FromFloat(TypeOf<double>(), v); }
TValue TValue::From(const String& v) { return FromText(TypeOf<String>(), v); }
TValue TValue::From(TObject* v) { return FromObject(TypeOf<TObject*>(), v); }

// Each factory fills the one field that suits its kind of type, and the As methods choose the
// field to read by Kind(). AType must therefore fit the factory: a float type given here would be
// read from FFloat, which was not set.
TValue TValue::FromOrdinal(const TRttiType* AType, Int64 v) {
  TValue r;
  r.FType = AType;
  r.FOrd = v;
  return r;
}

TValue TValue::FromFloat(const TRttiType* AType, double v) {
  TValue r;
  r.FType = AType;
  r.FFloat = v;
  return r;
}

TValue TValue::FromText(const TRttiType* AType, const String& v) {
  TValue r;
  r.FType = AType;
  r.FText = v;
  return r;
}

TValue TValue::FromObject(const TRttiType* AType, TObject* v) {
  TValue r;
  r.FType = AType;
  r.FObject = v;
  return r;
}

TValue TValue::FromClass(const TClass* v) {
  TValue r;
  r.FType = TypeOf<const TClass*>();
  r.FClass = v;
  return r;
}

TValue TValue::FromArray(const TRttiType* AType, std::vector<TValue> Items) {
  TValue r;
  r.FType = AType;
  r.FItems = std::move(Items);
  return r;
}

// Used for values kept whole in a std::any; RecordData reaches a record in it through the type's
// RecordOps.
TValue TValue::FromAny(const TRttiType* AType, std::any v) {
  TValue r;
  r.FType = AType;
  r.FAny = std::move(v);
  return r;
}

// Gives the value the type that the Variant has by itself, for use where no declared type is
// known.
TValue TValue::FromVariant(const Variant& v) {
  if (v.IsArray()) {
    std::vector<TValue> items;
    const Integer lo = VarArrayLowBound(v, 1), hi = VarArrayHighBound(v, 1);
    // Walks the first dimension with the array's own bounds, while the items restart at 0: bounds
    // 1 to 3 become items 0 to 2.
    for (Integer i = lo; i <= hi; ++i) items.push_back(FromVariant(v.GetElement({i})));
    return FromArray(TypeOf<std::vector<Variant>>(), std::move(items));
  }
  switch (v.VType()) {
    case varEmpty: return TValue();
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
      return From(v.AsInteger());
    // Taken through Int64 because the upper half of the unsigned range, such as 4000000000, does
    // not fit an Integer.
    case varLongWord: return FromOrdinal(TypeOf<Cardinal>(), v.AsInt64());
    case varInt64: case varUInt64: return From(v.AsInt64());
    case varSingle: return FromFloat(TypeOf<float>(), v.AsDouble());
    case varDouble: return From(v.AsDouble());
    case varCurrency: return FromFloat(TypeOf<Currency>(), v.AsDouble());
    case varDate: return FromFloat(DateTimeType(), v.AsDouble());
    case varBoolean: return From(v.AsBoolean());
    case varOleStr: case varString: case varUString: return From(v.AsString());
    // The Variant holds a handle, so an object freed in the meantime comes out as nil.
    case varObject: return From(HandleToObject(v.RawInt64()));
    // Other kinds, Null among them, are kept as the Variant itself, so nothing is lost on the way
    // back through AsVariant.
    default: {
      TValue r;
      r.FType = TypeOf<Variant>();
      r.FVariant = v;
      return r;
    }
  }
}

// Converts to a declared type, as property writes and calls by name need it. A Variant that does
// not fit raises, here or in the Variant's own conversion.
TValue TValue::FromVariantAs(const TRttiType* AType, const Variant& v) {
  if (!AType) return FromVariant(v);
  switch (AType->TypeKind()) {
    case tkInteger: case tkInt64: case tkSet: case tkPointer:
      return FromOrdinal(AType, v.AsInt64());
    case tkChar: case tkWChar:
      // Text gives its first character and empty text gives 0, while a number is taken as the
      // character code: "A" and 65 give the same value.
      if (v.VType() == varUString || v.VType() == varOleStr || v.VType() == varString) {
        const String s = v.AsString();
        return FromOrdinal(AType, s.empty() ? 0 : s[0]);
      }
      return FromOrdinal(AType, v.AsInt64());
    case tkEnumeration:
      // A Boolean goes through AsBoolean so that the stored ordinal is 0 or 1, whatever number the
      // Variant held.
      return FromOrdinal(AType, AType->IsBoolean() ? Int64(v.AsBoolean()) : v.AsInt64());
    case tkFloat: return FromFloat(AType, v.AsDouble());
    case tkString: case tkLString: case tkWString: case tkUString: return FromText(AType, v.AsString());
    case tkClass: {
      // o stays nil for Empty, for Null and for the handle of a freed object; each of these is
      // accepted as a nil reference.
      TObject* o = nullptr;
      if (v.VType() == varObject) o = HandleToObject(v.RawInt64());
      else if (!v.IsEmpty() && !v.IsNull()) throw EInvalidCast(u"Invalid class typecast");
      // A live object must descend from the declared class. A nil reference passes, and so does
      // any object when the type names no class.
      if (o && AType->MetaclassType() && !o->InheritsFrom(AType->MetaclassType()))
        throw EInvalidCast(u"Invalid class typecast");
      return FromObject(AType, o);
    }
    case tkVariant: {
      TValue r;
      r.FType = AType;
      r.FVariant = v;
      return r;
    }
    case tkDynArray: case tkArray: {
      if (!v.IsArray()) throw EInvalidCast(u"Invalid class typecast");
      std::vector<TValue> items;
      const Integer lo = VarArrayLowBound(v, 1), hi = VarArrayHighBound(v, 1);
      // Items are converted one by one to the element type, so an array of arrays works by
      // recursion and one bad item fails the whole conversion.
      for (Integer i = lo; i <= hi; ++i) items.push_back(FromVariantAs(AType->ElementType(), v.GetElement({i})));
      return FromArray(AType, std::move(items));
    }
    // Records and the kinds not named above cannot be read from a Variant. They accept Empty or
    // Null and raise on anything else.
    default:
      if (v.IsEmpty() || v.IsNull()) {
        TValue r;
        r.FType = AType;
        // A record gets a fresh instance from its type, so RecordData has something to point at
        // instead of an empty FAny.
        if (AType->TypeKind() == tkRecord && AType->RecordOps().Make) r.FAny = AType->RecordOps().Make();
        return r;
      }
      throw EInvalidCast(u"Invalid class typecast");
  }
}

// A float raises rather than being rounded without notice. An object answers its handle, the same
// number that AsVariant puts into a Variant.
Int64 TValue::AsOrdinal() const {
  switch (Kind()) {
    case tkUnknown: return 0;
    case tkFloat: throw EInvalidCast(u"Invalid class typecast");
    case tkVariant: return FVariant.AsInt64();
    case tkClass: return ObjectToHandle(FObject);
    case tkString: case tkLString: case tkWString: case tkUString: return Variant(FText).AsInt64();
    default: return FOrd;
  }
}

double TValue::AsExtended() const {
  switch (Kind()) {
    case tkUnknown: return 0;
    case tkFloat: return FFloat;
    // Sets and pointers also keep their value in FOrd, but they are no numbers here and fall to
    // the raise below.
    case tkInteger: case tkInt64: case tkChar: case tkWChar: case tkEnumeration: return double(FOrd);
    case tkVariant: return FVariant.AsDouble();
    case tkString: case tkLString: case tkWString: case tkUString: return Variant(FText).AsDouble();
    default: throw EInvalidCast(u"Invalid class typecast");
  }
}

String TValue::AsString() const {
  switch (Kind()) {
    case tkUnknown: return String();
    case tkString: case tkLString: case tkWString: case tkUString: return FText;
    // A character becomes text of length 1. Numbers are not formatted: they raise, and a caller
    // that wants digits goes through AsVariant.
    case tkChar: case tkWChar: return String(1, Char(FOrd));
    case tkVariant: return FVariant.AsString();
    default: throw EInvalidCast(u"Invalid class typecast");
  }
}

TObject* TValue::AsObject() const {
  switch (Kind()) {
    case tkUnknown: return nullptr;
    case tkClass: return FObject;
    case tkVariant:
      // A Variant that holds something other than an object falls through to the raise, so a wrong
      // type is not mistaken for nil.
      if (FVariant.VType() == varObject) return HandleToObject(FVariant.RawInt64());
      [[fallthrough]];
    default: throw EInvalidCast(u"Invalid class typecast");
  }
}

const TClass* TValue::AsClass() const {
  // A value without a type reads as nil, as it does in AsObject; other kinds than a class
  // reference raise.
  if (Kind() == tkUnknown) return nullptr;
  if (Kind() != tkClassRef) throw EInvalidCast(u"Invalid class typecast");
  return FClass;
}

// The way back to scripts: each kind takes the Variant type that FromVariant reads as the same
// kind where there is one. Enumerations and sets go out as plain integers.
Variant TValue::AsVariant() const {
  switch (Kind()) {
    case tkUnknown: return Variant();
    case tkEnumeration:
      if (FType->IsBoolean()) return Variant(FOrd != 0);
      return Variant(Integer(FOrd));
    case tkInteger:
      // Unsigned 32-bit values keep their own Variant type; cast to Integer, 4000000000 would turn
      // negative.
      if (FType->OrdType() == otULong) return Variant::FromInt(FOrd, varLongWord);
      return Variant(Integer(FOrd));
    case tkChar: case tkWChar: return Variant(String(1, Char(FOrd)));
    case tkSet: return Variant(Integer(FOrd));
    case tkInt64: case tkPointer: return Variant(FOrd);
    case tkFloat:
      if (FType->IsDateKind()) return Variant::FromDate(FFloat);
      // Currency counts in steps of 1/10000, so 12.34 becomes raw 123400. llround is needed
      // because the product can land just under the whole number, where a plain cast would lose a
      // step.
      if (FType->FloatType() == ftCurr) return Variant(Currency::FromRaw(std::llround(FFloat * 10000)));
      return Variant(FFloat);
    case tkString: case tkLString: case tkWString: case tkUString: return Variant(FText);
    // The handle goes out, not the address, so a Variant that outlives the object reads as nil
    // later.
    case tkClass: return Variant::FromInt(ObjectToHandle(FObject), varObject);
    case tkVariant: return FVariant;
    case tkDynArray: case tkArray: {
      if (FItems.empty()) return VarArrayCreate({0, -1}, varVariant);
      // The bounds include both ends: three items give 0 to 2. An empty array is 0 to -1.
      Variant a = VarArrayCreate({0, Integer(FItems.size()) - 1}, varVariant);
      for (size_t i = 0; i < FItems.size(); ++i) a.PutElement({Integer(i)}, FItems[i].AsVariant());
      return a;
    }
    // Records and class references have no Variant form here and come out as Empty, without an
    // error.
    default: return Variant();
  }
}

// Counts from 0, whatever the lower bound of the source array was. The reference points into this
// value and is good while the value is alive and unchanged.
const TValue& TValue::GetArrayElement(Integer i) const {
  if (i < 0 || size_t(i) >= FItems.size()) throw ERangeError(u"Range check error");
  return FItems[size_t(i)];
}

Integer TValue::DataSize() const { return FType ? FType->TypeSize() : 0; }

// Null when the value is not a record or its type gives no access, so callers have to test the
// result.
const void* TValue::RecordData() const {
  if (Kind() != tkRecord || !FType->RecordOps().Data) return nullptr;
  return FType->RecordOps().Data(FAny);
}

void* TValue::MutableRecordData() {
  if (Kind() != tkRecord || !FType->RecordOps().MutableData) return nullptr;
  return FType->RecordOps().MutableData(FAny);
}

Variant VariantOfValue(const TValue& V) { return V.AsVariant(); }

// ---- Members --------------------------------------------------------------------------

TValue TRttiProperty::GetValue(TObject* Instance) const {
  // An absent Getter or Setter is what marks a property as write-only or read-only, and ToString
  // prints the same two tests as "read" and "write".
  if (!Getter) throw EPropertyError(u"Property %s is write-only", {Name});
  return Getter(Instance);
}

void TRttiProperty::SetValue(TObject* Instance, const TValue& V) const {
  if (!Setter) throw EPropertyError(u"Property %s is read-only", {Name});
  Setter(Instance, V);
}

String TRttiProperty::ToString() const {
  String s = u"property " + Name + u": " + (PropertyType ? PropertyType->Name() : String());
  if (Getter) s += u" read";
  if (Setter) s += u" write";
  return s;
}

// Runs the invoker in one of three ways: a constructor gets a class and no instance, a static
// method gets neither, and an instance method gets its object.
TValue TRttiMethod::Invoke(const TValue& Instance, std::vector<TValue>& Args) const {
  if (IsConstructor()) {
    const TClass* c = Instance.Kind() == tkClassRef ? Instance.AsClass() : nullptr;
    // An existing object given to a constructor lends its class alone; the object itself is not
    // passed on.
    if (!c && Instance.Kind() == tkClass && Instance.AsObject()) c = Instance.AsObject()->ClassType();
    return Invoker(nullptr, c, Args);
  }
  if (IsStatic) return Invoker(nullptr, nullptr, Args);
  TObject* o = Instance.AsObject();
  // Checked here because a nil object, or a value without a type, would otherwise reach the
  // invoker as the instance.
  if (!o) throw EInvalidCast(u"Invalid class typecast");
  return Invoker(o, nullptr, Args);
}

// Writes the declaration in Pascal form, such as "procedure Delete(Index: Integer)". Parameters
// are separated by "; " and the brackets are left out when there are none.
String TRttiMethod::ToString() const {
  String s;
  if (IsClassMethod()) s += u"class ";
  switch (MethodKind) {
    case mkConstructor: s += u"constructor "; break;
    case mkDestructor: s += u"destructor "; break;
    case mkFunction: case mkClassFunction: s += u"function "; break;
    default: s += u"procedure ";
  }
  s += Name;
  if (!Parameters.empty()) {
    s += u"(";
    for (size_t i = 0; i < Parameters.size(); ++i) {
      const TRttiParameter& p = Parameters[i];
      if (i) s += u"; ";
      if (p.Flags.Contains(pfVar)) s += u"var ";
      else if (p.Flags.Contains(pfOut)) s += u"out ";
      else if (p.Flags.Contains(pfConst)) s += u"const ";
      s += p.Name;
      if (p.ParamType) {
        s += u": ";
        // An open array is shown by its element type, "array of Integer", instead of the name of
        // the array type that carries it.
        if (p.Flags.Contains(pfArray) && p.ParamType->ElementType())
          s += u"array of " + p.ParamType->ElementType()->Name();
        else s += p.ParamType->Name();
      }
    }
    s += u")";
  }
  // A constructor can have a ReturnType as well, but Pascal declarations do not show it.
  if (ReturnType && MethodKind != mkConstructor) s += u": " + ReturnType->Name();
  return s;
}

TValue TRttiIndexedProperty::GetValue(TObject* Instance, std::vector<TValue> Index) const {
  if (!ReadMethod) throw EPropertyError(u"Property %s is write-only", {Name});
  return ReadMethod->Invoke(TValue::From(Instance), Index);
}

void TRttiIndexedProperty::SetValue(TObject* Instance, std::vector<TValue> Index, const TValue& V) const {
  if (!WriteMethod) throw EPropertyError(u"Property %s is read-only", {Name});
  // The write method takes the new value after the indexes: storing X at index 2 calls it with 2
  // and X. Index is this method's own copy, so the caller's vector does not grow.
  Index.push_back(V);
  WriteMethod->Invoke(TValue::From(Instance), Index);
}

// ---- Class types and the registry ---------------------------------------------------------

namespace {

// One registered class. Type stays empty until the first lookup, and Building is set while Build
// runs.
struct TRegistration {
  String UnitName;
  TRttiBuildProc Build = nullptr;
  std::unique_ptr<TRttiInstanceType> Type;
  bool Building = false;
};

// Recursive because Build runs under the lock and may look up other classes, or its own, on the
// same thread.
std::recursive_mutex& RegistryLock() {
  static std::recursive_mutex m;
  return m;
}

// The map is not destroyed, so lookups during exit still work. References to its entries survive
// later insertions, which RttiFindType relies on when a build routine leads to another
// registration.
std::unordered_map<const TClass*, TRegistration>& Registry() {
  static auto* r = new std::unordered_map<const TClass*, TRegistration>();
  return *r;
}

}  // namespace

// Stores the routine without running it, so registration is cheap and needs no other class to be
// registered yet. Registering again replaces the unit name and routine, but a description already
// built stays in use.
bool RttiRegisterClass(const TClass* AClass, const char16_t* AUnitName, TRttiBuildProc Build) {
  std::lock_guard<std::recursive_mutex> g(RegistryLock());
  TRegistration& r = Registry()[AClass];
  r.UnitName = AUnitName;
  r.Build = Build;
  return true;
}

// Answers null for a class that is not registered; the ancestors are not tried, which is what
// BaseType and TRttiContext::GetType add.
TRttiInstanceType* RttiFindType(const TClass* AClass) {
  if (!AClass) return nullptr;
  std::lock_guard<std::recursive_mutex> g(RegistryLock());
  auto it = Registry().find(AClass);
  if (it == Registry().end()) return nullptr;
  TRegistration& r = it->second;
  // Building stops endless recursion: a build routine that looks up its own class gets null, as
  // Type is set after Build returns.
  if (!r.Type && !r.Building) {
    r.Building = true;
    auto t = std::make_unique<TRttiInstanceType>(AClass, r.UnitName);
    r.Build(t.get());
    r.Type = std::move(t);
    r.Building = false;
  }
  return r.Type.get();
}

// Returns a copy, so the caller can go through it without the lock. The order is that of the hash
// map and means nothing.
std::vector<const TClass*> RttiRegisteredClasses() {
  std::lock_guard<std::recursive_mutex> g(RegistryLock());
  std::vector<const TClass*> r;
  for (auto& [c, reg] : Registry()) r.push_back(c);
  return r;
}

TRttiInstanceType::TRttiInstanceType(const TClass* AClass, const String& AUnitName)
    : TRttiType(AClass->ClassName(), tkClass), FUnitName(AUnitName) {
  FClass = AClass;
  FSize = 8;
}

TRttiInstanceType* TRttiInstanceType::BaseType() const {
  // Skips ancestors that are not registered: when C descends from B and B from A, and B has no
  // registration, the base type of C is A.
  for (const TClass* c = FClass->ClassParent(); c; c = c->ClassParent())
    if (TRttiInstanceType* t = RttiFindType(c)) return t;
  return nullptr;
}

// The class's own methods come first, then those of each ancestor. A method registered again in a
// descendant appears once for each class that lists it.
std::vector<TRttiMethod*> TRttiInstanceType::GetMethods() const {
  std::vector<TRttiMethod*> r;
  for (const TRttiInstanceType* t = this; t; t = t->BaseType())
    r.insert(r.end(), t->FMethodList.begin(), t->FMethodList.end());
  return r;
}

// Collects overloads, nearest class first, where GetMethod stops at the first match.
std::vector<TRttiMethod*> TRttiInstanceType::GetMethods(const String& Name) const {
  std::vector<TRttiMethod*> r;
  for (const TRttiInstanceType* t = this; t; t = t->BaseType())
    for (TRttiMethod* m : t->FMethodList)
      if (SameText(m->Name, Name)) r.push_back(m);
  return r;
}

std::vector<TRttiIndexedProperty*> TRttiInstanceType::GetIndexedProperties() const {
  std::vector<TRttiIndexedProperty*> r;
  for (const TRttiInstanceType* t = this; t; t = t->BaseType())
    r.insert(r.end(), t->FIndexedList.begin(), t->FIndexedList.end());
  return r;
}

namespace {
// One search for four kinds of member; the pointer to a list member says which list to read. The
// nearest class wins, so a descendant hides an ancestor's member of the same name, and letter case
// is ignored.
template <class M>
M* FindIn(const TRttiInstanceType* T, const String& Name, std::vector<M*> TRttiInstanceType::*List) {
  for (; T; T = T->BaseType())
    for (M* m : T->*List)
      if (SameText(m->Name, Name)) return m;
  return nullptr;
}
}  // namespace

TRttiMethod* TRttiInstanceType::GetMethod(const String& Name) const {
  return FindIn(this, Name, &TRttiInstanceType::FMethodList);
}
TRttiProperty* TRttiInstanceType::GetProperty(const String& Name) const {
  return FindIn(this, Name, &TRttiInstanceType::FPropertyList);
}
TRttiIndexedProperty* TRttiInstanceType::GetIndexedProperty(const String& Name) const {
  return FindIn(this, Name, &TRttiInstanceType::FIndexedList);
}
TRttiField* TRttiInstanceType::GetInstanceField(const String& Name) const {
  return FindIn(this, Name, &TRttiInstanceType::FFieldList);
}

// A default property in a descendant comes before one further up, because its class is visited
// first.
TRttiIndexedProperty* TRttiInstanceType::DefaultIndexedProperty() const {
  for (const TRttiInstanceType* t = this; t; t = t->BaseType())
    for (TRttiIndexedProperty* p : t->FIndexedList)
      if (p->IsDefault) return p;
  return nullptr;
}

TRttiInstanceType* TRttiContext::GetType(const TClass* AClass, bool Inherit) const {
  // Without Inherit the loop ends after AClass itself.
  for (const TClass* c = AClass; c; c = Inherit ? c->ClassParent() : nullptr)
    if (TRttiInstanceType* t = RttiFindType(c)) return t;
  return nullptr;
}

TRttiInstanceType* TRttiContext::FindType(const String& QualifiedName) const {
  // Accepts "TFile" as well as "System.IOUtils.TFile". Descriptions are built on the way as they
  // are met. When two units share a class name, the short form gives whichever comes first in the
  // hash map, so the full form is the one to rely on.
  for (const TClass* c : RttiRegisteredClasses()) {
    TRttiInstanceType* t = RttiFindType(c);
    if (SameText(t->Name(), QualifiedName) || SameText(t->UnitName() + u"." + t->Name(), QualifiedName)) return t;
  }
  return nullptr;
}

// ---- Published access ------------------------------------------------------------------------

TRttiProperty* GetPropInfo(TObject* Instance, const String& PropName) {
  // Published members alone are visible here: Count of TStrings is registered as mvPublic, so this
  // finds nothing while TRttiInstanceType::GetProperty finds it. The search starts at the nearest
  // registered ancestor when the object's own class is not registered.
  if (!Instance) return nullptr;
  for (TRttiInstanceType* t = TRttiContext().GetType(Instance->ClassType(), true); t; t = t->BaseType())
    for (TRttiProperty* p : t->FPropertyList)
      if (p->Visibility == mvPublished && SameText(p->Name, PropName)) return p;
  return nullptr;
}

namespace {
// For access by name, where a missing property is an error; GetPropInfo answers null instead.
TRttiProperty* NeedProp(TObject* Instance, const String& PropName) {
  TRttiProperty* p = GetPropInfo(Instance, PropName);
  if (!p) throw EPropertyError(u"Unknown property: \"%s\"", {PropName});
  return p;
}
}  // namespace

Variant GetPropValue(TObject* Instance, const String& PropName) {
  return NeedProp(Instance, PropName)->GetValue(Instance).AsVariant();
}

void SetPropValue(TObject* Instance, const String& PropName, const Variant& Value) {
  TRttiProperty* p = NeedProp(Instance, PropName);
  // The declared type decides the conversion, so a Variant with the number 1 can set a Boolean, an
  // enumeration or a float property.
  p->SetValue(Instance, TValue::FromVariantAs(p->PropertyType, Value));
}

Int64 GetOrdProp(TObject* Instance, TRttiProperty* Prop) { return Prop->GetValue(Instance).AsOrdinal(); }

void SetOrdProp(TObject* Instance, TRttiProperty* Prop, Int64 Value) {
  // The value is labelled with the property's own type, so the setter sees an enumeration or set
  // and not a bare Int64.
  Prop->SetValue(Instance, TValue::FromOrdinal(Prop->PropertyType, Value));
}

TObject* GetObjectProp(TObject* Instance, TRttiProperty* Prop) { return Prop->GetValue(Instance).AsObject(); }

void SetObjectProp(TObject* Instance, TRttiProperty* Prop, TObject* Value) {
  const TClass* c = Prop->PropertyType ? Prop->PropertyType->MetaclassType() : nullptr;
  // nil may be stored without a check. A live object needs a property of a class type, and it must
  // descend from that class.
  if (Value && (!c || !Value->InheritsFrom(c))) throw EInvalidCast(u"Invalid class typecast");
  Prop->SetValue(Instance, TValue::FromObject(Prop->PropertyType, Value));
}

TValue GetMethodProp(TObject* Instance, TRttiProperty* Prop) { return Prop->GetValue(Instance); }

void SetMethodProp(TObject* Instance, TRttiProperty* Prop, const TValue& Value) { Prop->SetValue(Instance, Value); }

String GetEnumName(const TRttiType* AType, Integer Value) {
  if (!AType) return String();
  // Boolean is asked first, since its type has no name table and would otherwise give an empty
  // name. Integer types answer the digits.
  if (AType->IsBoolean()) return Value ? u"True" : u"False";
  if (AType->TypeKind() == tkInteger) return IntToStr(Value);
  return AType->EnumNames() ? AType->EnumNames()->Name(Value) : String();
}

Integer GetEnumValue(const TRttiType* AType, const String& Name) {
  if (!AType) return -1;
  // -1 means no such name, for Boolean as for the rest, so callers must not treat the result as a
  // value before testing it.
  if (AType->IsBoolean()) return SameText(Name, u"True") ? 1 : SameText(Name, u"False") ? 0 : -1;
  return AType->EnumNames() ? AType->EnumNames()->IndexOf(Name) : -1;
}

// The method counterpart of GetPropInfo: published ones alone, nearest class first, null when
// there is none.
TRttiMethod* FindPublishedMethod(TObject* Instance, const String& Name) {
  if (!Instance) return nullptr;
  for (TRttiInstanceType* t = TRttiContext().GetType(Instance->ClassType(), true); t; t = t->BaseType())
    for (TRttiMethod* m : t->FMethodList)
      if (m->Visibility == mvPublished && SameText(m->Name, Name)) return m;
  return nullptr;
}

Variant InvokeWithVariants(TObject* Instance, TRttiMethod* Method, const std::vector<Variant>& Args) {
  // Counts the declared parameters, before open arrays add their extra values below, so a script
  // passes one argument for each parameter.
  if (Args.size() != Method->Parameters.size()) throw EInvalidCast(u"Parameter count mismatch");
  std::vector<TValue> values;
  for (size_t i = 0; i < Args.size(); ++i) {
    const TRttiParameter& p = Method->Parameters[i];
    values.push_back(TValue::FromVariantAs(p.ParamType, Args[i]));
    // An open array takes two values in the call, the array and its highest index: 3 items add a
    // 2, an empty array adds -1.
    if (p.Flags.Contains(pfArray)) values.push_back(TValue::From(Integer(values.back().GetArrayLength() - 1)));
  }
  // A nil Instance is enough for a static method; an instance method raises in Invoke.
  return Method->Invoke(TValue::From(Instance), values).AsVariant();
}

VM_IMPLEMENT_CLASS(EPropertyError)

// The root class: made through the class reference, freed, and named.
VM_RTTI(TObject, u"System") {
  R.Constructor();
  R.Destructor(u"Free");
  R.Method<String()>(u"ClassName", &TObject::ClassName);
}

VM_RTTI(Exception, u"System") {
  R.Property(u"Message", &Exception::Message, &Exception::SetMessage, mvPublic);
}

// String lists and lists as scripts fill, read and enumerate them. Objects that
// scripts put in are held as handles (HeldPointer), so one freed while held reads
// as nil; files are reached only through the host's gate for file access.
namespace {

// Turns an object into what a list slot may hold. The result is a handle in the shape of a
// pointer: it must be read back with HeldObject and not followed as an address. nil is accepted by
// an owning list too.
TObject* HeldSlot(TStrings* L, TObject* O) {
  // A list that frees its objects would free a handle: scripts fill only lists that do not.
  if (const auto* sl = dynamic_cast<TStringList*>(L); sl && sl->OwnsObjects() && O)
    throw EStringListError(u"Objects of a list that owns them cannot be set here");
  return static_cast<TObject*>(HeldPointer(O));
}

// The index of an object in a list that scripts fill; nil also finds the objects
// freed while held, which read as nil.
Integer HeldIndex(const TList* L, TObject* O) {
  // Slots are turned back into objects before the comparison, as the raw slot value is a handle
  // and would not equal O.
  for (Integer i = 0; i < L->Count(); ++i)
    if (HeldObject(L->Items(i)) == O) return i;
  return -1;
}

}  // namespace

VM_RTTI(TStrings, u"System.Classes") {
  using L = TStrings;
  R.Method(u"Add", &L::Add, {u"S"});
  R.Method(u"Append", &L::Append, {u"S"});
  // Registered through a lambda because the object has to pass HeldSlot first; registering
  // AddObject itself would store the bare address.
  R.InstanceMethod(
      u"AddObject", +[](L* I, const String& S, TObject* O) { return I->AddObject(S, HeldSlot(I, O)); },
      {u"S", u"AObject"});
  R.Method(u"Insert", &L::Insert, {u"Index", u"S"});
  R.InstanceMethod(
      u"InsertObject", +[](L* I, Integer Index, const String& S, TObject* O) { I->InsertObject(Index, S, HeldSlot(I, O)); },
      {u"Index", u"S", u"AObject"});
  R.Method(u"Delete", &L::Delete, {u"Index"});
  R.Method(u"Clear", &L::Clear);
  R.Method(u"IndexOf", &L::IndexOf, {u"S"});
  R.Method(u"IndexOfName", &L::IndexOfName, {u"Name"});
  R.Method(u"Exchange", &L::Exchange, {u"Index1", u"Index2"});
  R.Method(u"Move", &L::Move, {u"CurIndex", u"NewIndex"});
  R.InstanceMethod(u"Assign", +[](L* I, TStrings* Source) { I->Assign(Source); }, {u"Source"});
  R.InstanceMethod(u"AddStrings", +[](L* I, TStrings* Strings) { I->AddStrings(Strings); }, {u"Strings"});
  R.Method(u"BeginUpdate", &L::BeginUpdate);
  R.Method(u"EndUpdate", &L::EndUpdate);
  R.InstanceMethod(
      u"LoadFromFile", +[](L* I, const String& FileName) {
        // Asked before the list touches the file: the gate refuses by raising, and then the list
        // keeps its contents. The name it gets is the TStringList one for other TStrings
        // descendants too.
        CheckFileAccess(u"TStringList.LoadFromFile");
        I->LoadFromFile(FileName);
      },
      {u"FileName"});
  R.InstanceMethod(
      u"SaveToFile", +[](L* I, const String& FileName) {
        // The gate comes first here as well, so a refused save leaves the file on disk as it was.
        CheckFileAccess(u"TStringList.SaveToFile");
        I->SaveToFile(FileName);
      },
      {u"FileName"});
  R.Property(u"Count", &L::Count, nullptr, mvPublic);
  R.Property<String>(
      u"Text", +[](L* I) { return I->Text(); }, +[](L* I, const String& V) { I->SetText(StringView(V)); }, mvPublic);
  R.Property<String>(
      u"CommaText", +[](L* I) { return I->CommaText(); }, +[](L* I, const String& V) { I->SetCommaText(V); },
      mvPublic);
  R.Property<String>(
      u"DelimitedText", +[](L* I) { return I->DelimitedText(); },
      +[](L* I, const String& V) { I->SetDelimitedText(V); }, mvPublic);
  R.Property(u"Delimiter", &L::Delimiter, &L::SetDelimiter, mvPublic);
  R.Property(u"QuoteChar", &L::QuoteChar, &L::SetQuoteChar, mvPublic);
  R.Property(u"NameValueSeparator", &L::NameValueSeparator, &L::SetNameValueSeparator, mvPublic);
  R.Property(u"StrictDelimiter", &L::StrictDelimiter, &L::SetStrictDelimiter, mvPublic);
  R.Property<String>(
      u"LineBreak", +[](L* I) { return I->LineBreak(); }, +[](L* I, const String& V) { I->SetLineBreak(V); },
      mvPublic);
  R.IndexedProperty(u"Strings", &L::Strings, &L::SetStrings, {u"Index"}, true);
  R.IndexedProperty(u"Names", &L::Names, nullptr, {u"Index"});
  R.IndexedProperty(u"Values", &L::Values, &L::SetValues, {u"Name"});
  R.IndexedProperty(u"ValueFromIndex", &L::ValueFromIndex, &L::SetValueFromIndex, {u"Index"});
  // Reading and writing must stay a pair: HeldSlot stores the handle and HeldObject resolves it,
  // giving nil for an object freed in between.
  R.IndexedProperty<TObject*, Integer>(
      u"Objects", +[](L* I, Integer Index) { return HeldObject(I->Objects(Index)); },
      +[](L* I, Integer Index, TObject* O) { I->SetObjects(Index, HeldSlot(I, O)); }, {u"Index"});
}

VM_RTTI(TStringList, u"System.Classes") {
  using L = TStringList;
  R.Method(u"Sort", &L::Sort);
  R.Method(u"Find", &L::Find, {u"S", u"Index"});
  R.Property(u"Sorted", &L::Sorted, &L::SetSorted, mvPublic);
  R.Property(u"CaseSensitive", &L::CaseSensitive, &L::SetCaseSensitive, mvPublic);
  R.Property<Integer>(
      u"Duplicates", +[](L* I) { return Integer(I->Duplicates()); },
      +[](L* I, const Integer& V) {
        // Checked before the cast, because the script passes a plain integer and a TDuplicates
        // outside its three values would match none of the list's cases.
        if (V < dupIgnore || V > dupError) throw EArgumentOutOfRangeException(u"Invalid duplicates value %d", {V});
        I->SetDuplicates(TDuplicates(V));
      },
      mvPublic);
}

VM_RTTI(TList, u"System.Classes") {
  using L = TList;
  // The methods of this class that take or return an item go through HeldPointer, HeldObject or
  // HeldIndex; one registered directly would show scripts a handle as if it were an object.
  R.InstanceMethod(u"Add", +[](L* I, TObject* Item) { return I->Add(HeldPointer(Item)); }, {u"Item"});
  R.InstanceMethod(
      u"Insert", +[](L* I, Integer Index, TObject* Item) { I->Insert(Index, HeldPointer(Item)); }, {u"Index", u"Item"});
  R.Method(u"Delete", &L::Delete, {u"Index"});
  R.Method(u"Clear", &L::Clear);
  R.InstanceMethod(u"IndexOf", +[](L* I, TObject* Item) { return HeldIndex(I, Item); }, {u"Item"});
  R.InstanceMethod(
      u"Remove", +[](L* I, TObject* Item) {
        // Answers the former index or -1, so a script can tell whether anything was removed.
        const Integer i = HeldIndex(I, Item);
        if (i >= 0) I->Delete(i);
        return i;
      },
      {u"Item"});
  R.InstanceMethod(
      u"Extract", +[](L* I, TObject* Item) {
        const Integer i = HeldIndex(I, Item);
        // The cast gives both returns the type TObject*, which the lambda needs to have one return
        // type. Extracting nil answers nil whether or not a slot was taken out.
        if (i < 0) return static_cast<TObject*>(nullptr);
        I->Delete(i);
        return Item;
      },
      {u"Item"});
  // The stored handle is resolved on the way out, so a first or last item that was freed reads as
  // nil.
  R.InstanceMethod(u"First", +[](L* I) { return HeldObject(I->First()); });
  R.InstanceMethod(u"Last", +[](L* I) { return HeldObject(I->Last()); });
  R.Method(u"Exchange", &L::Exchange, {u"Index1", u"Index2"});
  R.Method(u"Move", &L::Move, {u"CurIndex", u"NewIndex"});
  R.Method(u"Pack", &L::Pack);
  R.Property(u"Count", &L::Count, nullptr, mvPublic);
  R.IndexedProperty<TObject*, Integer>(
      u"Items", +[](L* I, Integer Index) { return HeldObject(I->Items(Index)); },
      +[](L* I, Integer Index, TObject* O) { I->SetItems(Index, HeldPointer(O)); }, {u"Index"}, true);
}
