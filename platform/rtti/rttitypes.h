// Reflected types of C++ types, the conversions between C++ values and TValue,
// and the registration block that describes a class (VM_RTTI).
#pragma once

#include <tuple>
#include <type_traits>

#include "rtl/datetime.h"
#include "rtl/lists.h"
#include "rtti/rtti.h"
#include "rtti/rttievent.h"

// A record type that reflection may carry: declare its fields once with
// VM_RTTI_RECORD(TName) { R.Field(u"X", &TName::X); ... } in a .cpp.
template <class T>
struct TRttiRecordTraits {
  // TypeOf checks this flag once no built-in form has matched, so a type that nobody declared with
  // VM_RTTI_RECORD_DECLARE stops the build instead of getting an invented type. The declaring
  // specialization must be visible before the first TypeOf of that type, because that use would
  // otherwise settle on this primary template.
  static constexpr bool Registered = false;
};

namespace rtti_detail {

// Types made once and kept for the process.
TRttiType* KeepType(std::unique_ptr<TRttiType> T);
// TypeOf calls these makers on each use and keeps no pointer of its own, unlike its branch for
// std::function, which holds the finished type in a static.
const TRttiType* OrdinalType(const char16_t* Name, TTypeKind Kind, TOrdType Ord, Integer Size);
const TRttiType* EnumType(const TEnumNames& Names, Integer Size);
const TRttiType* SetType(const TRttiType* Element, Integer Size);
const TRttiType* InstanceTypeOf(const TClass* C);
const TRttiType* ArrayType(const TRttiType* Element);
const TRttiType* NamedType(const char16_t* Name, TTypeKind Kind, Integer Size);

// Matches a vector with any allocator and exposes its element type for the recursive conversions.
// A std::vector<TVarRec> matches as well, so code that treats it apart has to test for it first or
// exclude it, as TypeOf and ToValue do.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};

template <class T>
struct IsSet : std::false_type {};
template <class E, size_t N>
struct IsSet<TSet<E, N>> : std::true_type {
  using Element = E;
};

template <class T>
struct IsFunction : std::false_type {};
template <class R, class... A>
struct IsFunction<std::function<R(A...)>> : std::true_type {};

// Tells whether an enum has names by trying to compile a call. If EnumNamesOf(E*) is not a valid
// expression, the specialization below drops out and this false answer remains, so that TypeOf can
// report it with a readable message.
template <class E, class = void>
struct HasEnumNames : std::false_type {};
// The null pointer serves as a tag that carries the type E. Being a pointer to E, it also lets
// argument-dependent lookup find an EnumNamesOf declared in the namespace of the enum.
template <class E>
struct HasEnumNames<E, std::void_t<decltype(EnumNamesOf(static_cast<E*>(nullptr)))>> : std::true_type {};

}  // namespace rtti_detail

// The reflected type of a C++ type.
template <class T>
const TRttiType* TypeOf() {
  using namespace rtti_detail;
  using U = std::remove_cv_t<std::remove_reference_t<T>>;
  // References and const are stripped first, so const String& and String get the same description.
  // The first matching branch wins, and the order matters: std::vector<TVarRec> has to come before
  // the general vector branch, and the record branch takes whatever is left. A void result gives
  // nullptr, which is how a missing type is expressed.
  if constexpr (std::is_same_v<U, void>) return nullptr;
  else if constexpr (std::is_same_v<U, bool>) return NamedType(u"Boolean", tkEnumeration, 1);
  else if constexpr (std::is_same_v<U, Char>) return OrdinalType(u"Char", tkWChar, otUWord, 2);
  else if constexpr (std::is_same_v<U, char>) return OrdinalType(u"AnsiChar", tkChar, otUByte, 1);
  else if constexpr (std::is_same_v<U, int8_t>) return OrdinalType(u"ShortInt", tkInteger, otSByte, 1);
  else if constexpr (std::is_same_v<U, uint8_t>) return OrdinalType(u"Byte", tkInteger, otUByte, 1);
  else if constexpr (std::is_same_v<U, int16_t>) return OrdinalType(u"SmallInt", tkInteger, otSWord, 2);
  else if constexpr (std::is_same_v<U, uint16_t>) return OrdinalType(u"Word", tkInteger, otUWord, 2);
  else if constexpr (std::is_same_v<U, int32_t>) return OrdinalType(u"Integer", tkInteger, otSLong, 4);
  else if constexpr (std::is_same_v<U, uint32_t>) return OrdinalType(u"Cardinal", tkInteger, otULong, 4);
  else if constexpr (std::is_same_v<U, int64_t> || std::is_same_v<U, long long>)
    return NamedType(u"Int64", tkInt64, 8);
  else if constexpr (std::is_same_v<U, uint64_t> || std::is_same_v<U, unsigned long long>)
    return NamedType(u"UInt64", tkInt64, 8);
  else if constexpr (std::is_same_v<U, float>) return NamedType(u"Single", tkFloat, 4);
  else if constexpr (std::is_same_v<U, double>) return NamedType(u"Double", tkFloat, 8);
  else if constexpr (std::is_same_v<U, Currency>) return NamedType(u"Currency", tkFloat, 8);
  else if constexpr (std::is_same_v<U, String>) return NamedType(u"string", tkUString, 8);
  else if constexpr (std::is_same_v<U, AnsiString>) return NamedType(u"AnsiString", tkLString, 8);
  else if constexpr (std::is_same_v<U, Variant>) return NamedType(u"Variant", tkVariant, 16);
  else if constexpr (std::is_same_v<U, const TClass*>) return NamedType(u"TClass", tkClassRef, 8);
  else if constexpr (std::is_same_v<U, std::vector<TVarRec>>) return NamedType(u"array of const", tkArray, 16);
  else if constexpr (std::is_same_v<U, void*> || std::is_same_v<U, const void*>) return NamedType(u"Pointer", tkPointer, 8);
  else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<U>>>)
    return InstanceTypeOf(&std::remove_cv_t<std::remove_pointer_t<U>>::ClassInfo());
  else if constexpr (std::is_enum_v<U>) {
    static_assert(HasEnumNames<U>::value, "reflected enumerations are declared with VM_ENUM");
    // The size is that of the C++ enum: one over uint8_t is described with 1 byte, one over a
    // 32-bit type with 4.
    return EnumType(EnumNamesOf(static_cast<U*>(nullptr)), Integer(sizeof(U)));
  } else if constexpr (IsSet<U>::value) {
    // The element type is resolved by recursion, so an enumeration inside a set needs its names
    // declared just as one used directly does.
    return SetType(TypeOf<typename IsSet<U>::Element>(), 4);
  } else if constexpr (IsVector<U>::value) {
    // Nested vectors unfold one level per call: a vector of vectors of int32_t becomes an array
    // type whose element is an array type over Integer.
    return ArrayType(TypeOf<typename IsVector<U>::Element>());
  } else if constexpr (IsFunction<U>::value) {
    // The lambda runs once per instantiation and the static keeps its result. The name is the one
    // registered for the signature, else TNotifyEvent for void(TObject*), else TMethod. Two
    // unnamed signatures therefore share the text TMethod but not the type object. Aliases of one
    // std::function signature are a single C++ type, so just one of them can be given a name.
    static const TRttiType* t = [] {
      constexpr bool notify = std::is_same_v<U, std::function<void(TObject*)>>;
      const char16_t* n = TRttiEventName<U>::Name();
      auto* r = KeepType(std::make_unique<TRttiType>(n ? n : notify ? u"TNotifyEvent" : u"TMethod", tkMethod));
      r->FSize = 16;
      if (notify) r->FIdentity = 5;
      return r;
    }();
    return t;
  } else {
    // Everything that reaches this point must be a declared record. Type() is defined by
    // VM_RTTI_RECORD in some .cpp, so declaring a record without that block compiles but fails at
    // link time.
    static_assert(TRttiRecordTraits<U>::Registered, "this type has no reflected form");
    return TRttiRecordTraits<U>::Type();
  }
}

// The date identities: TDateTime is a double in C++, so members of these types
// name them explicitly.
const TRttiType* DateTimeType();
const TRttiType* DateType();
const TRttiType* TimeType();

// A C++ value as a TValue of its type.
template <class T>
TValue ToValue(const T& v, const TRttiType* AType = nullptr) {
  using namespace rtti_detail;
  using U = std::remove_cv_t<T>;
  // An explicit AType replaces the deduced type without changing how the value is converted. This
  // is how a double becomes a date: with DateTimeType() the same 1.5 goes into FromFloat under the
  // date's identity instead of Double.
  const TRttiType* t = AType ? AType : TypeOf<U>();
  // bool is tested before the integral branch because it is integral itself and should give
  // exactly 0 or 1. Integers and enums pass through Int64, so the largest uint64_t is handed over
  // as -1; the cast back to the unsigned type in FromValue turns -1 into the same largest value
  // again.
  if constexpr (std::is_same_v<U, bool>) return TValue::FromOrdinal(t, v ? 1 : 0);
  else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) return TValue::FromFloat(t, double(v));
  else if constexpr (std::is_same_v<U, Currency>) return TValue::FromFloat(t, Variant(v).AsDouble());
  else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) return TValue::FromOrdinal(t, Int64(v));
  else if constexpr (std::is_same_v<U, String>) return TValue::FromText(t, v);
  else if constexpr (std::is_same_v<U, AnsiString>) return TValue::FromText(t, UTF8ToString(v));
  else if constexpr (std::is_same_v<U, Variant>) return TValue::FromVariantAs(t, v);
  else if constexpr (std::is_same_v<U, const TClass*>) return TValue::FromClass(v);
  else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<U>>>)
    return TValue::FromObject(t, const_cast<TObject*>(static_cast<const TObject*>(v)));
  else if constexpr (std::is_pointer_v<U>) return TValue::FromOrdinal(t, Int64(reinterpret_cast<intptr_t>(v)));
  else if constexpr (IsSet<U>::value) return TValue::FromOrdinal(t, Int64(v.AsBits()));
  else if constexpr (IsVector<U>::value && !std::is_same_v<U, std::vector<TVarRec>>) {
    // Each element is converted by its own C++ type; AType describes the array as a whole and is
    // not passed down. An empty vector gives an array value with no items but still with its type.
    std::vector<TValue> items;
    items.reserve(v.size());
    for (const auto& e : v) items.push_back(ToValue(e));
    return TValue::FromArray(t, std::move(items));
  } else return TValue::FromAny(t, std::any(v));
}

// A TValue as a C++ value; raises EInvalidCast when it is not one.
template <class T>
T FromValue(const TValue& v) {
  using namespace rtti_detail;
  using U = std::remove_cv_t<std::remove_reference_t<T>>;
  // The branches mirror those of ToValue and must stay in step with them, since a value packed by
  // one is unpacked by the other. An AnsiString is taken as UTF-8 in both directions.
  if constexpr (std::is_same_v<U, bool>) return v.AsBoolean();
  else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) return U(v.AsExtended());
  else if constexpr (std::is_same_v<U, Currency>) return Variant(v.AsExtended()).AsCurrency();
  else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) return static_cast<U>(v.AsOrdinal());
  else if constexpr (std::is_same_v<U, String>) return v.AsString();
  else if constexpr (std::is_same_v<U, AnsiString>) return StringToUTF8(v.AsString());
  else if constexpr (std::is_same_v<U, Variant>) return v.AsVariant();
  else if constexpr (std::is_same_v<U, const TClass*>) return v.AsClass();
  else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<U>>>) {
    using C = std::remove_cv_t<std::remove_pointer_t<U>>;
    // A null object passes as a null pointer of the wanted class. Any other object must descend
    // from C before the downcast, because static_cast does no check itself. The outer cast puts
    // back the const when U is a pointer to a const class.
    TObject* o = v.AsObject();
    if (o && !o->InheritsFrom(&C::ClassInfo())) throw EInvalidCast(u"Invalid class typecast");
    return static_cast<U>(static_cast<C*>(o));
  } else if constexpr (std::is_pointer_v<U>) return reinterpret_cast<U>(intptr_t(v.AsOrdinal()));
  else if constexpr (IsSet<U>::value) return U::FromBits(uint64_t(v.AsOrdinal()));
  else if constexpr (IsVector<U>::value) {
    // A value that holds this very vector type, as ToValue makes for std::vector<TVarRec>, is
    // copied whole. Otherwise the items are converted one at a time, and the first item that does
    // not fit ends the conversion with its exception.
    if (const U* a = v.template AnyAs<U>()) return *a;
    U r;
    r.reserve(v.Items().size());
    for (const TValue& e : v.Items()) r.push_back(FromValue<typename IsVector<U>::Element>(e));
    return r;
  } else {
    // Records, std::function values and other types carried in a std::any arrive here. The exact
    // C++ type must match; an empty value counts as a default-made one, so it can clear an event,
    // and anything else raises.
    if (const U* a = v.template AnyAs<U>()) return *a;
    if (v.IsEmpty()) return U();
    throw EInvalidCast(u"Invalid class typecast");
  }
}

namespace rtti_detail {

// A vector parameter counts as an open array whether it is taken by value, by reference or by
// const reference.
template <class T>
constexpr bool IsOpenArray = IsVector<std::remove_cv_t<std::remove_reference_t<T>>>::value;

// Derives a parameter's description from its C++ form: a plain reference is a var parameter, a
// const reference a const one, and by value sets neither flag. For example, const
// std::vector<String>& gets pfConst and pfArray together.
template <class A>
TRttiParameter ParamOf(const char16_t* Name) {
  TRttiParameter p;
  // A missing name is stored as empty text, which AddParams later replaces by a numbered one.
  p.Name = Name ? Name : u"";
  p.ParamType = TypeOf<A>();
  if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>) p.Flags.Include(pfVar);
  if constexpr (std::is_lvalue_reference_v<A> && std::is_const_v<std::remove_reference_t<A>>) p.Flags.Include(pfConst);
  if constexpr (IsOpenArray<A>) p.Flags.Include(pfArray);
  return p;
}

// Reads the argument values for the parameters A..., an open array taking two
// values (the array, then its high bound, which C++ does not need).
template <class... A>
struct TArgs {
  using Storage = std::tuple<std::remove_cv_t<std::remove_reference_t<A>>...>;
  // The number of values a caller must pass, not the number of C++ parameters. For (Integer, const
  // std::vector<String>&, Integer) it is 1 + 2 + 1 = 4.
  static constexpr size_t Count() { return (size_t(0) + ... + (IsOpenArray<A> ? 2 : 1)); }
  template <size_t... I>
  static Storage Read(std::vector<TValue>& Args, std::index_sequence<I...>) {
    // Unused when the method takes no parameters.
    [[maybe_unused]] size_t pos[sizeof...(A) + 1] = {};
    // The positions are worked out before anything is read, because the order in which the
    // function arguments below are evaluated is unspecified. The comma fold does run left to
    // right: for (Integer, vector, Integer) it gives 0, 1 and 3, and slot 2, the high bound, is
    // skipped.
    [[maybe_unused]] size_t at = 0;
    ((pos[I] = at, at += IsOpenArray<A> ? 2 : 1), ...);
    return Storage(FromValue<std::tuple_element_t<I, Storage>>(Args[pos[I]])...);
  }
  // Copies the var parameters back after the call, so that the caller's values show what the
  // routine assigned. Passing the old value's TypeInfo keeps the argument's identity, for instance
  // a date that C++ saw as a plain double.
  template <size_t... I>
  static void WriteBack(Storage& S, std::vector<TValue>& Args, std::index_sequence<I...>) {
    [[maybe_unused]] size_t at = 0;
    (
        [&] {
          if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
            Args[at] = ToValue(std::get<I>(S), Args[at].TypeInfo());
          // The step must match the one in Read, also for parameters that are not written back;
          // otherwise a var parameter after an open array would land in the wrong slot.
          at += IsOpenArray<A> ? 2 : 1;
        }(),
        ...);
  }
};

void CheckArgCount(size_t Given, size_t Wanted);

// The common path of the reflected calls: check the count, unpack the values into a tuple, call,
// then pack the result and the var parameters. Call receives the tuple's elements as lvalues, so a
// routine taking a reference changes the tuple, which WriteBack then reads.
template <class R, class... A, class F>
TValue CallWith(F&& Call, std::vector<TValue>& Args) {
  using Arg = TArgs<A...>;
  // This has to come first, since Read and WriteBack index Args without checking.
  CheckArgCount(Args.size(), Arg::Count());
  auto seq = std::index_sequence_for<A...>{};
  auto s = Arg::Read(Args, seq);
  if constexpr (std::is_void_v<R>) {
    std::apply(Call, s);
    Arg::WriteBack(s, Args, seq);
    return TValue();
  } else {
    // The result is converted to a value while s is still alive, so a routine may return a
    // reference to one of its arguments. If the call or a conversion throws, WriteBack is not
    // reached and Args keeps its old values.
    TValue r = ToValue<std::remove_cv_t<std::remove_reference_t<R>>>(std::apply(Call, s));
    Arg::WriteBack(s, Args, seq);
    return r;
  }
}

}  // namespace rtti_detail

// The registration block's builder for class T.
template <class T>
class TRttiClassBuilder {
 public:
  using Names = std::initializer_list<const char16_t*>;

 private:
  using NameVector = std::vector<const char16_t*>;
  static NameVector NameList(Names N) { return NameVector(N); }

  // Turns a plain signature into the matching member pointer types. Sig cannot be deduced through
  // it, so the caller must spell it out, and that is what selects one overload of an overloaded
  // member.
  template <class Sig>
  struct MemberOf;
  template <class R, class... A>
  struct MemberOf<R(A...)> {
    using Mut = R (T::*)(A...);
    using Const = R (T::*)(A...) const;
  };

 public:
  explicit TRttiClassBuilder(TRttiInstanceType* AType) : FType(AType) {}

  // Describes a data member and captures the member pointer in a reader and a writer. FFieldList
  // holds a bare pointer for listing, while Keep hands ownership to the type; moving the
  // unique_ptr does not move the field, so the bare pointer stays valid.
  template <class V>
  TRttiField* Field(const char16_t* Name, V T::*Member, TMemberVisibility Vis = mvPublic,
                    const TRttiType* AType = nullptr) {
    auto f = std::make_unique<TRttiField>();
    Init(f.get(), Name, Vis);
    f->FieldType = AType ? AType : TypeOf<V>();
    const TRttiType* ft = f->FieldType;
    // The untyped pointer must have been made from a TObject*. It is therefore cast back to
    // TObject first and to T after that, which lets the compiler apply any offset between the two.
    f->Get = [Member, ft](const void* I) { return ToValue<V>(static_cast<const T*>(static_cast<const TObject*>(I))->*Member, ft); };
    f->Set = [Member](void* I, const TValue& v) { static_cast<T*>(static_cast<TObject*>(I))->*Member = FromValue<V>(v); };
    FType->FFieldList.push_back(f.get());
    return Keep(std::move(f));
  }

  // A property read and written through a field.
  template <class V>
  TRttiProperty* Property(const char16_t* Name, V T::*Member, TMemberVisibility Vis = mvPublished,
                          const TRttiType* AType = nullptr) {
    // The property type is copied into the getter, so that a property declared with a date type
    // yields values of that type and not of the bare C++ type.
    TRttiProperty* p = NewProperty(Name, Vis, AType ? AType : TypeOf<V>());
    const TRttiType* pt = p->PropertyType;
    p->Getter = [Member, pt](TObject* I) { return ToValue<V>(static_cast<T*>(I)->*Member, pt); };
    p->Setter = [Member](TObject* I, const TValue& v) { static_cast<T*>(I)->*Member = FromValue<V>(v); };
    return p;
  }
  // A property with a getter and an optional setter.
  template <class G, class S = std::nullptr_t>
  TRttiProperty* Property(const char16_t* Name, G (T::*Get)() const, S Set = nullptr,
                          TMemberVisibility Vis = mvPublished, const TRttiType* AType = nullptr) {
    using V = std::remove_cv_t<std::remove_reference_t<G>>;
    TRttiProperty* p = NewProperty(Name, Vis, AType ? AType : TypeOf<V>());
    const TRttiType* pt = p->PropertyType;
    p->Getter = [Get, pt](TObject* I) { return ToValue<V>((static_cast<T*>(I)->*Get)(), pt); };
    // Without a setter the Setter stays unset and the property has no way to write. The test is
    // made at compile time because a nullptr_t could not be called as a member function.
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      p->Setter = [Set](TObject* I, const TValue& v) { (static_cast<T*>(I)->*Set)(FromValue<V>(v)); };
    return p;
  }

  // A property read (and written) through routines of the instance, for members
  // whose C++ shape differs from the property's (getters that are not const,
  // texts taken as views, owned pointers).
  template <class V>
  TRttiProperty* Property(const char16_t* Name, V (*Get)(T*), void (*Set)(T*, const V&) = nullptr,
                          TMemberVisibility Vis = mvPublished) {
    TRttiProperty* p = NewProperty(Name, Vis, TypeOf<V>());
    const TRttiType* pt = p->PropertyType;
    p->Getter = [Get, pt](TObject* I) { return ToValue<V>(Get(static_cast<T*>(I)), pt); };
    if (Set) p->Setter = [Set](TObject* I, const TValue& v) { Set(static_cast<T*>(I), FromValue<V>(v)); };
    return p;
  }
  // An instance method written as a routine of the instance: Fn(Self, args...).
  template <class R, class... A>
  TRttiMethod* InstanceMethod(const char16_t* Name, R (*Fn)(T*, A...), Names ParamNames = {},
                              TMemberVisibility Vis = mvPublic) {
    // The routine is wrapped so that it takes the same path as a real member function. The
    // arguments are forwarded as lvalues on purpose: a parameter declared as a reference can then
    // bind to the unpacked argument and change it.
    return MakeInstanceMethod<R, A...>(
        Name, [Fn](T* I, auto&&... a) -> decltype(auto) { return Fn(I, a...); }, NameList(ParamNames), Vis);
  }

  // Any member function or static routine.
  template <class F>
  TRttiMethod* Method(const char16_t* Name, F Fn, Names ParamNames = {}, TMemberVisibility Vis = mvPublic) {
    // The MakeMethod overloads choose by the kind of pointer: member function, const member
    // function or free function. A lambda has to be turned into a function pointer first, by a
    // leading plus, since no overload accepts a closure.
    return MakeMethod(Name, Fn, NameList(ParamNames), Vis);
  }
  // One overload, picked by its signature: Method<Integer(const String&)>(...).
  template <class Sig>
  TRttiMethod* Method(const char16_t* Name, typename MemberOf<Sig>::Mut Fn, Names ParamNames = {},
                      TMemberVisibility Vis = mvPublic) {
    return MakeMethod(Name, Fn, NameList(ParamNames), Vis);
  }
  template <class Sig>
  TRttiMethod* Method(const char16_t* Name, typename MemberOf<Sig>::Const Fn, Names ParamNames = {},
                      TMemberVisibility Vis = mvPublic) {
    return MakeMethod(Name, Fn, NameList(ParamNames), Vis);
  }

  // A constructor through the class reference: without arguments the virtual
  // CreateObject, so a derived class named at the call is the one made.
  TRttiMethod* Constructor(const char16_t* Name = u"Create", TMemberVisibility Vis = mvPublic) {
    // The invoker ignores the instance and uses the class given at the call, or T's own when that
    // is null. ReturnType names T even where a derived class is made.
    TRttiMethod* m = NewMethod(Name, Vis, mkConstructor);
    m->ReturnType = TypeOf<T*>();
    m->Invoker = [](TObject*, const TClass* C, std::vector<TValue>& Args) {
      rtti_detail::CheckArgCount(Args.size(), 0);
      return TValue::FromObject(TypeOf<T*>(), (C ? C : &T::ClassInfo())->CreateObject());
    };
    return m;
  }
  // A constructor with arguments: Make(class, args...) builds the object, through
  // the family's virtual constructor when it has one.
  template <class... A>
  TRttiMethod* Constructor(const char16_t* Name, TObject* (*Make)(const TClass*, A...), Names ParamNames = {},
                           TMemberVisibility Vis = mvPublic) {
    TRttiMethod* m = NewMethod(Name, Vis, mkConstructor);
    m->ReturnType = TypeOf<T*>();
    AddParams<A...>(m, NameList(ParamNames));
    // Make is captured by value because the invoker outlives this call, whereas the inner lambda
    // can capture by reference as CallWith runs it at once.
    m->Invoker = [Make](TObject*, const TClass* C, std::vector<TValue>& Args) {
      const TClass* cls = C ? C : &T::ClassInfo();
      return rtti_detail::CallWith<TObject*, A...>([&](auto&&... a) { return Make(cls, a...); }, Args);
    };
    return m;
  }

  // The destructor: frees the instance.
  TRttiMethod* Destructor(const char16_t* Name = u"Destroy", TMemberVisibility Vis = mvPublic) {
    TRttiMethod* m = NewMethod(Name, Vis, mkDestructor);
    // After this call each pointer to the object that the caller still holds is invalid. A null
    // instance does nothing, as delete ignores null.
    m->Invoker = [](TObject* I, const TClass*, std::vector<TValue>& Args) {
      rtti_detail::CheckArgCount(Args.size(), 0);
      delete I;
      return TValue();
    };
    return m;
  }

  // Builds the property from two hidden methods. The lambdas capture by reference, which holds
  // because NewIndexedProperty calls them before it returns; the accessors are made mvPrivate so
  // that they do not show up among the class's methods.
  template <class R, class I, class S = std::nullptr_t>
  TRttiIndexedProperty* IndexedProperty(const char16_t* Name, R (T::*Get)(I) const, S Set = nullptr,
                                        Names IndexNames = {}, bool IsDefault = false,
                                        TMemberVisibility Vis = mvPublic) {
    return NewIndexedProperty<R>(
        Name, IndexNames, IsDefault, Vis,
        [&](const char16_t* N, const NameVector& P) { return MakeMethod(N, Get, P, mvPrivate); },
        [&](const char16_t* N, const NameVector& P) -> TRttiMethod* {
          if constexpr (std::is_same_v<S, std::nullptr_t>) return nullptr;
          else return MakeMethod(N, Set, P, mvPrivate);
        });
  }

  // An indexed property read (and written) through routines of the instance, for
  // items whose C++ form differs from the one scripts see.
  template <class R, class I>
  TRttiIndexedProperty* IndexedProperty(const char16_t* Name, R (*Get)(T*, I), void (*Set)(T*, I, R) = nullptr,
                                        Names IndexNames = {}, bool IsDefault = false,
                                        TMemberVisibility Vis = mvPublic) {
    return NewIndexedProperty<R>(
        Name, IndexNames, IsDefault, Vis,
        [&](const char16_t* N, const NameVector& P) {
          // Get is copied into this inner lambda, since it is stored in the method's invoker and
          // used long after the registration has ended.
          return MakeInstanceMethod<R, I>(N, [Get](T* Self, auto&&... a) -> decltype(auto) { return Get(Self, a...); },
                                          P, mvPrivate);
        },
        [&](const char16_t* N, const NameVector& P) -> TRttiMethod* {
          if (!Set) return nullptr;
          // The writer takes the index and then the value, in the same order as the parameter
          // names that NewIndexedProperty passes.
          return MakeInstanceMethod<void, I, R>(N, [Set](T* Self, auto&&... a) { Set(Self, a...); }, P, mvPrivate);
        });
  }

  // The last method's result type given explicitly (for the date identities).
  void ResultAs(TRttiMethod* M, const TRttiType* AType) {
    // For a type that is not a float this line is the whole effect. For a float type the values
    // themselves must change too, or they would still announce themselves as Double.
    M->ReturnType = AType;
    if (AType->TypeKind() != tkFloat) return;
    // The invoker's value carries the C++ type (a double); it becomes the named one.
    M->Invoker = [Inner = std::move(M->Invoker), AType](TObject* I, const TClass* C, std::vector<TValue>& Args) {
      const TValue r = Inner(I, C, Args);
      return r.Kind() == tkFloat ? TValue::FromFloat(AType, r.AsExtended()) : r;
    };
  }

 private:
  TRttiInstanceType* FType;

  // Guards the instance methods: null or an object of an unrelated class raises here, before the
  // downcast could give a wrong pointer. The fast forms below go through it as well.
  static T* Self(TObject* I) {
    if (!I || !I->InheritsFrom(&T::ClassInfo())) throw EInvalidCast(u"Invalid class typecast");
    return static_cast<T*>(I);
  }
  void Init(TRttiMember* M, const char16_t* Name, TMemberVisibility Vis) {
    M->Name = Name;
    M->Visibility = Vis;
    M->Parent = FType;
  }
  // The type owns its members through FMembers. The bare pointer is taken before the move, because
  // afterwards m is null; it lives as long as the type keeps the member.
  template <class M>
  M* Keep(std::unique_ptr<M> m) {
    M* r = m.get();
    FType->FMembers.push_back(std::move(m));
    return r;
  }
  TRttiProperty* NewProperty(const char16_t* Name, TMemberVisibility Vis, const TRttiType* AType) {
    auto p = std::make_unique<TRttiProperty>();
    Init(p.get(), Name, Vis);
    p->PropertyType = AType;
    FType->FPropertyList.push_back(p.get());
    return Keep(std::move(p));
  }
  // The property with its reader ("Get" + Name, taking the index) and writer
  // ("Set" + Name, the index and "Value"; nil for a read-only one).
  template <class R, class MakeRead, class MakeWrite>
  TRttiIndexedProperty* NewIndexedProperty(const char16_t* Name, Names IndexNames, bool IsDefault,
                                           TMemberVisibility Vis, MakeRead Read, MakeWrite Write) {
    // For a property Items with the index name Index, the reader becomes GetItems(Index) and the
    // writer SetItems(Index, Value). "Value" is appended last because the setter's final parameter
    // is the new item.
    auto p = std::make_unique<TRttiIndexedProperty>();
    Init(p.get(), Name, Vis);
    p->PropertyType = TypeOf<R>();
    p->IsDefault = IsDefault;
    const String getName = u"Get" + String(Name), setName = u"Set" + String(Name);
    p->ReadMethod = Read(getName.c_str(), NameList(IndexNames));
    NameVector names(IndexNames);
    names.push_back(u"Value");
    p->WriteMethod = Write(setName.c_str(), names);
    FType->FIndexedList.push_back(p.get());
    return Keep(std::move(p));
  }
  TRttiMethod* NewMethod(const char16_t* Name, TMemberVisibility Vis, TMethodKind Kind) {
    auto m = std::make_unique<TRttiMethod>();
    Init(m.get(), Name, Vis);
    m->MethodKind = Kind;
    // A private method is still owned by the type and can be called through its pointer, but it is
    // left out of the list. The accessors of indexed properties depend on this.
    if (Vis != mvPrivate) FType->FMethodList.push_back(m.get());
    return Keep(std::move(m));
  }
  // Names are handed out left to right, which the comma fold guarantees. Too few names are allowed
  // and surplus ones are ignored: three parameters with the single name Index end up as Index, A2
  // and A3.
  template <class... A>
  static void AddParams(TRttiMethod* M, const NameVector& ParamNames) {
    auto it = ParamNames.begin();
    [[maybe_unused]] auto next = [&]() -> const char16_t* { return it != ParamNames.end() ? *it++ : nullptr; };
    (M->Parameters.push_back(rtti_detail::ParamOf<A>(next())), ...);
    for (size_t i = 0; i < M->Parameters.size(); ++i)
      if (M->Parameters[i].Name.empty()) M->Parameters[i].Name = u"A" + IntToStr(Integer(i + 1));
  }
  // Sets the parameters and the result type. For a void routine ReturnType is left untouched, in
  // line with TypeOf<void> giving no type.
  template <class R, class... A>
  static void Shape(TRttiMethod* M, const NameVector& ParamNames) {
    AddParams<A...>(M, ParamNames);
    if constexpr (!std::is_void_v<R>) M->ReturnType = TypeOf<R>();
  }

  // C is deduced apart from T, so a member function inherited from a base class can be registered
  // for T as well; calling it through a T* converts the pointer.
  template <class R, class C, class... A>
  TRttiMethod* MakeMethod(const char16_t* Name, R (C::*Fn)(A...), const NameVector& ParamNames, TMemberVisibility Vis) {
    return MakeInstanceMethod<R, A...>(Name, [Fn](T* I, auto&&... a) -> decltype(auto) { return (I->*Fn)(a...); },
                                       ParamNames, Vis);
  }
  template <class R, class C, class... A>
  TRttiMethod* MakeMethod(const char16_t* Name, R (C::*Fn)(A...) const, const NameVector& ParamNames, TMemberVisibility Vis) {
    return MakeInstanceMethod<R, A...>(Name, [Fn](T* I, auto&&... a) -> decltype(auto) { return (I->*Fn)(a...); },
                                       ParamNames, Vis);
  }
  // A static routine is a class method without instance.
  template <class R, class... A>
  TRttiMethod* MakeMethod(const char16_t* Name, R (*Fn)(A...), const NameVector& ParamNames, TMemberVisibility Vis) {
    TRttiMethod* m = NewMethod(Name, Vis, std::is_void_v<R> ? mkClassProcedure : mkClassFunction);
    m->IsStatic = true;
    Shape<R, A...>(m, ParamNames);
    // Instance and class are ignored, so this can be called without an object and makes no Self
    // check.
    m->Invoker = [Fn](TObject*, const TClass*, std::vector<TValue>& Args) {
      return rtti_detail::CallWith<R, A...>([&](auto&&... a) -> decltype(auto) { return Fn(a...); }, Args);
    };
    return m;
  }
  // Member functions and instance routines both end here. The invoker checks the object through
  // Self and unpacks the arguments; where the shape allows, a fast form is stored beside it that
  // does the same work without building an argument list.
  template <class R, class... A, class Call>
  TRttiMethod* MakeInstanceMethod(const char16_t* Name, Call C, const NameVector& ParamNames, TMemberVisibility Vis) {
    TRttiMethod* m = NewMethod(Name, Vis, std::is_void_v<R> ? mkProcedure : mkFunction);
    Shape<R, A...>(m, ParamNames);
    m->Invoker = [C](TObject* I, const TClass*, std::vector<TValue>& Args) {
      return rtti_detail::CallWith<R, A...>([&](auto&&... a) -> decltype(auto) { return C(Self(I), a...); }, Args);
    };
    using Plain = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (sizeof...(A) == 1) {
      using A0 = std::remove_cv_t<std::remove_reference_t<std::tuple_element_t<0, std::tuple<A...>>>>;
      // A String& parameter gets no fast form: the text arrives const there and nothing would be
      // written back. By value or by const reference has no such need.
      constexpr bool byValueOrConst = !std::is_lvalue_reference_v<std::tuple_element_t<0, std::tuple<A...>>> ||
                                      std::is_const_v<std::remove_reference_t<std::tuple_element_t<0, std::tuple<A...>>>>;
      if constexpr (byValueOrConst && std::is_same_v<A0, String> && std::is_same_v<Plain, String>)
        m->FastStringString = [C](TObject* I, const String& S) -> String { return C(Self(I), S); };
      // For routines that take one Integer and return an object, such as an item getter. The
      // result is widened to TObject*, and a const on it is dropped because the fast form has one
      // fixed signature.
      if constexpr (std::is_same_v<A0, Integer> && std::is_pointer_v<Plain> &&
                    std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<Plain>>>)
        m->FastIntObject = [C](TObject* I, Integer N) -> TObject* {
          return const_cast<TObject*>(static_cast<const TObject*>(C(Self(I), N)));
        };
    }
    return m;
  }
};

// Two steps are needed because ## does not expand its operands; the outer macro expands them
// first. The class name is pasted into an identifier, VmRttiBuild_TStringHelper for example, so
// the registration macros need a plain name without a scope or template arguments.
#define VM_RTTI_CAT2_(a, b) a##b
#define VM_RTTI_CAT_(a, b) VM_RTTI_CAT2_(a, b)

// The registration block of class T (in the .cpp that implements T).
#define VM_RTTI(T, UnitName)                                                                  \
  static void VM_RTTI_CAT_(VmRttiBuild_, T)(TRttiClassBuilder<T> & R);                        \
  [[maybe_unused]] static const bool VM_RTTI_CAT_(vmRttiRegistered_, T) = RttiRegisterClass( \
      &T::ClassInfo(), UnitName, [](TRttiInstanceType* AType) {                                \
        TRttiClassBuilder<T> b(AType);                                                        \
        VM_RTTI_CAT_(VmRttiBuild_, T)(b);                                                     \
      });                                                                                     \
  static void VM_RTTI_CAT_(VmRttiBuild_, T)([[maybe_unused]] TRttiClassBuilder<T> & R)

// Record types: the declaration in a header, the fields in a .cpp.
template <class T>
class TRttiRecordBuilder {
 public:
  explicit TRttiRecordBuilder(TRttiType* AType) : FType(AType) {}
  template <class V>
  void Field(const char16_t* Name, V T::*Member, const TRttiType* AType = nullptr) {
    // Works like a class field, except that the record's own address is passed: no TObject lies
    // between, so the untyped pointer is cast straight to T. The bare pointer must be listed
    // before ownership moves to FOwnedFields, as f is null after that.
    auto f = std::make_unique<TRttiField>();
    f->Name = Name;
    f->Parent = FType;
    f->FieldType = AType ? AType : TypeOf<V>();
    const TRttiType* ft = f->FieldType;
    f->Get = [Member, ft](const void* I) { return ToValue<V>(static_cast<const T*>(I)->*Member, ft); };
    f->Set = [Member](void* I, const TValue& v) { static_cast<T*>(I)->*Member = FromValue<V>(v); };
    FType->FRecordFields.push_back(f.get());
    FType->FOwnedFields.push_back(std::move(f));
  }

 private:
  TRttiType* FType;
};

namespace rtti_detail {
// Describes a record that is carried in a std::any. T has to be copyable for std::any and
// default-constructible for Make. The pointer form of any_cast returns null, and does not throw,
// when the any holds another type.
template <class T>
const TRttiType* MakeRecordType(const char16_t* Name, void (*Build)(TRttiRecordBuilder<T>&)) {
  auto t = std::make_unique<TRttiType>(Name, tkRecord);
  t->FSize = Integer(sizeof(T));
  t->FRecordOps.Data = [](const std::any& a) -> const void* { return std::any_cast<T>(&a); };
  t->FRecordOps.MutableData = [](std::any& a) -> void* { return std::any_cast<T>(&a); };
  t->FRecordOps.Make = [] { return std::any(T()); };
  // The type is stored for good before its fields are built, because each field keeps r as its
  // parent.
  TRttiType* r = KeepType(std::move(t));
  TRttiRecordBuilder<T> b(r);
  Build(b);
  return r;
}
}  // namespace rtti_detail

// In a header after the record: VM_RTTI_RECORD_DECLARE(TPoint); in one .cpp:
// VM_RTTI_RECORD(TPoint) { R.Field(u"X", &TPoint::X); R.Field(u"Y", &TPoint::Y); }
#define VM_RTTI_RECORD_DECLARE(T)                  \
  template <>                                      \
  struct TRttiRecordTraits<T> {                    \
    static constexpr bool Registered = true;       \
    static const TRttiType* Type();                \
  };
// The static makes the type on first use and once per process. Its fields are built during that
// initialisation, so no field's type may lead back to the record itself, which would enter the
// same initialisation again. The block's body follows the macro, hence the forward declaration.
#define VM_RTTI_RECORD(T)                                                                             \
  static void VM_RTTI_CAT_(VmRttiRecord_, T)(TRttiRecordBuilder<T> & R);                             \
  const TRttiType* TRttiRecordTraits<T>::Type() {                                                    \
    static const TRttiType* t = rtti_detail::MakeRecordType<T>(u"" #T, &VM_RTTI_CAT_(VmRttiRecord_, T)); \
    return t;                                                                                        \
  }                                                                                                  \
  static void VM_RTTI_CAT_(VmRttiRecord_, T)([[maybe_unused]] TRttiRecordBuilder<T> & R)
