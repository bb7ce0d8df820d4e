/*
 * Carries calls from scripts into native code and brings the results back. Registered routines
 * enter through RunNative, which hands the arguments to the caller held in NativeCaller and
 * afterwards settles who owns a returned object; reflected methods enter through DoInvoke, which
 * has a shorter path for plain signatures. Both routes take their arguments from the shared script
 * stack, the last one at StackTop, and refresh a slot before reading its value. Arguments become
 * typed values by declared type, and by-reference arguments are written back to the stack
 * variables after the call. An array argument takes two places in the native list, its items and
 * its high index.
 */
#include "script/scriptnative.h"

#include "rtl/objecthandles.h"
#include "rtti/valuehelpers.h"

VM_IMPLEMENT_CLASS(THtRTTIMethod)

namespace {

// Marked noreturn so that a switch case can end in Fail without a return or break, as the record
// case of ScriptToRtti does.
[[noreturn]] void Fail(const String& Msg) { throw EHtScriptException(Msg); }

// Decides in the character conversions between taking the first character of a text and reading
// the value as a number: "65" as text gives the character 6, the number 65 gives the character
// with that code.
bool IsText(const Variant& v) {
  const TVarType t = v.VType();
  return t == varUString || t == varOleStr || t == varString;
}

// "Empty text": empty and null give the empty text, anything else its text form.
String EmptyText(const Variant& v) { return v.IsEmpty() || v.IsNull() ? String() : v.AsString(); }

// Objects cross only as live handles (or nil).
TObject* ObjectOf(const Variant& v) { return VariantToObjectOrNil(v); }

// Nil passes for a class type, and so does a descendant of the wanted class. The result is typed
// as T rather than as the object's own class, because the native side expects the declared type.
TValue ClassChecked(const Variant& V, const TRttiType* T, const String& MethodName) {
  TObject* o = ObjectOf(V);
  if (o && T->MetaclassType() && !o->InheritsFrom(T->MetaclassType()))
    throw EHtScriptException(ScriptMessage(smCannotCast), {o->ClassName(), T->Name(), MethodName});
  return TValue::FromObject(T, o);
}

}  // namespace

// Elements are read from index 0 up, and one that occurs twice sets the same bit again without
// effect. [1, 3] gives 2 or 8, that is 10. The unsigned cast keeps the shift within 0 to 31 for
// negative elements too: -1 becomes 4294967295, which mod 32 is bit 31. A high bound of -1 skips
// the loop and gives 0.
Cardinal VariantToSet(const Variant& V) {
  if (!V.IsArray()) Fail(ScriptMessage(smSetOfValueExpected));
  Cardinal mask = 0;
  const Integer hi = VarArrayHighBound(V, 1);
  for (Integer i = 0; i <= hi; ++i) mask |= Cardinal(1) << (uint32_t(V.GetElement({i}).AsInteger()) % 32);
  return mask;
}

// The target matters because the same type is read more strictly for a call than for a write: sets
// must come as arrays, and type kinds with no case of their own are refused. With no type at all
// the value passes through untyped. MethodName serves the cast error message.
TValue ScriptToRtti(const Variant& V, const TRttiType* T, TConversionTarget Target, const String& MethodName) {
  if (!T) return TValue::FromVariant(V);
  const bool call = Target == ctMethodArgument || Target == ctHelperArgument;
  // Property and field writes take an object value as that object whatever the kind.
  if ((Target == ctPropertyWrite || Target == ctFieldWrite) && V.VType() == varObject) {
    if (T->TypeKind() == tkClass) return ClassChecked(V, T, MethodName);
    Fail(ScriptMessage(smObjectInstanceExpected));
  }
  switch (T->TypeKind()) {
    case tkInteger: return TValue::FromOrdinal(T, V.AsInteger());
    case tkChar:
      if (IsText(V)) {
        const String s = V.AsString();
        return TValue::FromOrdinal(T, s.empty() ? 0 : s[0]);
      }
      // A call keeps the low 16 bits of a number, so 65601 arrives as 65; a write passes the
      // number on unmasked.
      return TValue::FromOrdinal(T, call ? (V.AsInteger() & 0xFFFF) : V.AsInteger());
    case tkWChar: {
      if (IsText(V)) {
        const String s = V.AsString();
        return TValue::FromOrdinal(T, s.empty() ? 0 : s[0]);
      }
      if (Target == ctHelperArgument) Fail(u"Helper parameter type is not supported");
      return TValue::FromOrdinal(T, call ? 0 : V.AsInteger());
    }
    case tkEnumeration: {
      if (T->IsBoolean()) return TValue::FromOrdinal(T, V.AsBoolean() ? 1 : 0);
      const Integer n = V.AsInteger();
      // Range check for enumerations that know their names: with three names 0 to 2 pass, while -1
      // and 3 raise ERangeError. A type without a name list skips the check.
      if (T->EnumNames() && (n < 0 || n >= T->EnumNames()->Count()))
        throw ERangeError(u"Value %d is out of the range of %s", {n, T->Name()});
      return TValue::FromOrdinal(T, n);
    }
    case tkFloat:
      if (T->FloatType() == ftComp) return TValue();
      return TValue::FromFloat(T, V.AsDouble());
    case tkString: case tkUString: case tkLString: case tkWString:
      // For a method argument a varUString value hands over its text directly; other kinds go
      // through EmptyText, so that null arrives as empty text instead of failing in the
      // conversion.
      if (Target == ctMethodArgument && T->TypeKind() != tkLString)
        return TValue::FromText(T, V.VType() == varUString ? V.RawText() : EmptyText(V));
      return TValue::FromText(T, EmptyText(V));
    case tkSet:
      // Calls and field writes insist on an array, and VariantToSet fails on anything else.
      // Property and indexed writes also accept a ready mask, so there the number 10 stands for
      // the same set as [1, 3].
      if (call || Target == ctFieldWrite || V.IsArray()) return TValue::FromOrdinal(T, VariantToSet(V));
      return TValue::FromOrdinal(T, V.AsInteger());
    case tkClass: return ClassChecked(V, T, MethodName);
    case tkVariant: return TValue::FromVariantAs(T, V);
    case tkInt64: return TValue::FromOrdinal(T, V.AsInt64());
    // The pointer passed is the address of the object behind the handle, widened to Int64; nil
    // gives 0.
    case tkPointer: return TValue::FromOrdinal(T, Int64(reinterpret_cast<intptr_t>(ObjectOf(V))));
    case tkDynArray: return VariantToRttiArray(T->ElementType(), V);
    case tkClassRef: {
      // A class reference travels in a script as a TScriptClass object, and the native side
      // receives its ClassPtr. Empty and null give a nil class, while another kind of object, or a
      // script class without a native one, is refused.
      auto* c = dynamic_cast<TScriptClass*>(ObjectOf(V));
      if (!V.IsEmpty() && !V.IsNull() && (!c || !c->ClassPtr)) Fail(ScriptMessage(smObjectInstanceExpected));
      return TValue::FromClass(c ? c->ClassPtr : nullptr);
    }
    case tkRecord: {
      auto* w = dynamic_cast<THtRecordWrapper*>(ObjectOf(V));
      // The types are compared by identity, so a wrapper of a different record type is refused
      // even if its fields look the same. Empty and null are let through and leave the conversion
      // to FromVariantAs.
      if (w && w->TypeInfo() == T) return w->Value;
      if (!w && (V.IsEmpty() || V.IsNull())) return TValue::FromVariantAs(T, V);
      Fail(Format(u"Record of type %s expected", {T->Name()}));
    }
    default:
      if (Target == ctMethodArgument) Fail(u"Parameter type is not supported");
      if (Target == ctHelperArgument) Fail(u"Helper parameter type is not supported");
      return TValue::FromVariantAs(T, V);
  }
}

// For a record the caller takes over Wrapper and must either delete it or store it with an owner.
// Wrapper is cleared before anything else, so callers can test it whatever kind V has, and need
// not set it beforehand.
Variant RttiToScript(const TValue& V, bool HelperCall, THtRecordWrapper*& Wrapper) {
  Wrapper = nullptr;
  switch (V.Kind()) {
    case tkUnknown: return Variant();
    // An unsigned 32-bit value keeps its range (a Cardinal above MaxInt is no
    // negative number).
    case tkInteger: return V.TypeInfo()->OrdType() == otULong ? V.AsVariant() : Variant(V.AsInteger());
    case tkEnumeration:
      if (V.TypeInfo()->IsBoolean()) return Variant(V.AsBoolean());
      return Variant(V.AsInt64());
    case tkFloat:
      // Outside helper calls a date type stays a date in the script; a helper call gets the plain
      // number.
      if (!HelperCall && V.TypeInfo()->IsDateKind()) return Variant::FromDate(V.AsExtended());
      return V.AsVariant();
    case tkString: case tkUString: case tkLString: case tkWString: return Variant(V.RawText());
    case tkClass: return VariantFromObject(V.AsObject());
    case tkRecord:
      Wrapper = new THtRecordWrapper(V);
      return VariantFromObject(Wrapper);
    case tkDynArray: {
      const Integer n = V.GetArrayLength();
      // An array of length 0 is created with the bounds 0 to -1, so the script receives an empty
      // array rather than an empty value.
      Variant a = VarArrayCreate({0, n - 1}, varVariant);
      for (Integer i = 0; i < n; ++i) {
        THtRecordWrapper* w = nullptr;
        a.PutElement({i}, RttiToScript(V.GetArrayElement(i), HelperCall, w));
        delete w;  // records inside arrays do not cross
      }
      return a;
    }
    case tkClassRef: return Variant();
    default: return V.AsVariant();
  }
}

// ---- Typed arrays ----------------------------------------------------------------------

namespace {

// High index of the passed list, sent along with array arguments. The -1 for a value that is no
// array tells the native side that there are no items.
Integer HighOf(const Variant& V) { return V.IsArray() ? VarArrayHighBound(V, 1) : -1; }

// Collects the items from the variant's own lower bound up, so an array with bounds 1 to 3 becomes
// items 0 to 2. Empty and null count as an array without items; another single value is refused
// rather than wrapped as one item. Convert must return values of ArrayT's element type.
template <class F>
TValue BuildArray(const TRttiType* ArrayT, const Variant& V, F Convert) {
  std::vector<TValue> items;
  if (V.IsArray()) {
    const Integer lo = VarArrayLowBound(V, 1), hi = VarArrayHighBound(V, 1);
    for (Integer i = lo; i <= hi; ++i) items.push_back(Convert(V.GetElement({i})));
  } else if (!V.IsEmpty() && !V.IsNull()) {
    Fail(u"Array expected");
  }
  return TValue::FromArray(ArrayT, std::move(items));
}

}  // namespace

// ElementKind is a variant type code without the array flag. Each case names its own vector type,
// because the native side reads the items with that exact element size. Bytes and words keep their
// low bits: 300 as a byte becomes 44.
TValue VariantToTypedArray(Integer ElementKind, const Variant& V) {
  switch (ElementKind) {
    case 3: return BuildArray(TypeOf<std::vector<Integer>>(), V, [](const Variant& e) { return TValue::From(e.AsInteger()); });
    case 4: return BuildArray(TypeOf<std::vector<float>>(), V, [](const Variant& e) { return TValue::FromFloat(TypeOf<float>(), e.AsDouble()); });
    case 5: return BuildArray(TypeOf<std::vector<double>>(), V, [](const Variant& e) { return TValue::From(e.AsDouble()); });
    case 12: return BuildArray(TypeOf<std::vector<Variant>>(), V, [](const Variant& e) { return TValue::FromVariantAs(TypeOf<Variant>(), e); });
    case 17: return BuildArray(TypeOf<std::vector<Byte>>(), V, [](const Variant& e) { return TValue::FromOrdinal(TypeOf<Byte>(), e.AsInteger() & 0xFF); });
    case 18: return BuildArray(TypeOf<std::vector<Word>>(), V, [](const Variant& e) { return TValue::FromOrdinal(TypeOf<Word>(), e.AsInteger() & 0xFFFF); });
    case 20: return BuildArray(TypeOf<std::vector<Int64>>(), V, [](const Variant& e) { return TValue::From(e.AsInt64()); });
    case 22: return BuildArray(TypeOf<std::vector<TObject*>>(), V, [](const Variant& e) { return TValue::From(VariantToObjectOrNil(e)); });
    case 258: return BuildArray(TypeOf<std::vector<String>>(), V, [](const Variant& e) { return TValue::From(e.AsString()); });
    default: throw EHtScriptException(ScriptMessage(smArrayTypeNotSupported), {IntToStr(ElementKind)});
  }
}

// Translates a reflected element type into the code VariantToTypedArray understands, and falls
// back to variants when the element type is unknown.
TValue VariantToRttiArray(const TRttiType* E, const Variant& V) {
  if (!E) return VariantToTypedArray(12, V);
  switch (E->TypeKind()) {
    case tkInteger: case tkEnumeration: return VariantToTypedArray(3, V);
    case tkChar: case tkWChar:
      // Characters have no code in VariantToTypedArray, so they are built here: the first
      // character of a text, 0 for empty text, else the low 16 bits of the number.
      return BuildArray(TypeOf<std::vector<Char>>(), V, [](const Variant& e) {
        if (IsText(e)) {
          const String s = e.AsString();
          return TValue::FromOrdinal(TypeOf<Char>(), s.empty() ? 0 : s[0]);
        }
        return TValue::FromOrdinal(TypeOf<Char>(), e.AsInteger() & 0xFFFF);
      });
    case tkFloat:
      // Single and double need separate arrays because their items differ in size. Other float
      // types are refused here.
      if (E->FloatType() == ftSingle) return VariantToTypedArray(4, V);
      if (E->FloatType() == ftDouble) return VariantToTypedArray(5, V);
      throw EHtScriptException(ScriptMessage(smArrayTypeNotSupported), {String(u"float")});
    case tkString: case tkWString: case tkUString: return VariantToTypedArray(258, V);
    case tkClass: return VariantToTypedArray(22, V);
    case tkVariant: return VariantToTypedArray(12, V);
    case tkInt64: return VariantToTypedArray(20, V);
    default: throw EHtScriptException(ScriptMessage(smArrayTypeNotSupported), {E->Name()});
  }
}

// ElementKind decides only whether the conversion takes place; the items are converted by the
// types V itself carries. A code outside the list gives an empty variant, so a caller that wants
// an error has to check first, as NativeResult does.
Variant TypedArrayToVariant(Integer ElementKind, const TValue& V) {
  if (ElementKind == 8 || ElementKind == 256 || ElementKind == 258 || ElementKind == 17 || ElementKind == 3 ||
      ElementKind == 5 || ElementKind == 12 || ElementKind == 20 || ElementKind == 22 || ElementKind == 4) {
    THtRecordWrapper* w;
    return RttiToScript(V, true, w);
  }
  return Variant();
}

// A value that is no array yields an empty list without an error, unlike BuildArray, which refuses
// it.
std::vector<TVarRec> VariantToVarRecs(const Variant& V) {
  std::vector<TVarRec> recs;
  if (V.IsArray()) {
    const Integer lo = VarArrayLowBound(V, 1), hi = VarArrayHighBound(V, 1);
    for (Integer i = lo; i <= hi; ++i) recs.push_back(VariantToVarRec(V.GetElement({i})));
  }
  return recs;
}

TValue VariantToConstArray(const Variant& V) {
  return TValue::FromAny(TypeOf<std::vector<TVarRec>>(), std::any(VariantToVarRecs(V)));
}

// ---- Registered native routines ----------------------------------------------------------

namespace {

// Converts one argument by the parameter's variant type code. A code with no case gives an empty
// TValue, not an error.
TValue NativeArgument(const TFuncParam& P, const Variant& Value) {
  Variant v = Value;
  const Integer kind = P.ParamType;
  // An array handed to a parameter that is not declared as one can only be meant as a set, so it
  // is reduced to its mask: [1, 3] goes on as the integer 10.
  if (v.IsArray() && !(kind & varArray)) v = Variant(Integer(VariantToSet(v)));
  if (kind & varArray) {
    const Integer e = kind & varTypeMask;
    // 36 is the element code that ParseTypeName gives to "array of const". An element code of 0
    // names no type, and its items go over as variants.
    if (e == 36) return VariantToConstArray(v);
    return VariantToTypedArray(e == 0 ? 12 : e, v);
  }
  switch (kind) {
    case 2: return TValue::FromOrdinal(TypeOf<int16_t>(), int16_t(v.AsInteger()));
    case 3: return TValue::From(v.AsInteger());
    case 4: case 5: case 10: return TValue::From(v.AsDouble());
    case 6: return TValue::FromFloat(TypeOf<Currency>(), v.AsDouble());
    case 7: return TValue::FromFloat(DateTimeType(), v.AsDouble());
    case 11: return TValue::From(v.AsBoolean());
    case 12: case 0: case 13: return TValue::FromVariantAs(TypeOf<Variant>(), v);
    case 17:
      // Text given to a byte or word parameter goes over as a string of at most one character, not
      // as that character's number; empty text stays empty.
      if (IsText(v)) return TValue::From(v.AsString().substr(0, 1));
      return TValue::FromOrdinal(TypeOf<Byte>(), v.AsInteger() & 0xFF);
    case 18:
      if (IsText(v)) return TValue::From(v.AsString().substr(0, 1));
      return TValue::FromOrdinal(TypeOf<Word>(), v.AsInteger() & 0xFFFF);
    // Cardinal: the low 32 bits, so that $FF112233 and its negative Integer reading agree.
    case 19: return TValue::FromOrdinal(TypeOf<Cardinal>(), Int64(uint32_t(v.AsInt64())));
    case 20: return TValue::From(v.AsInt64());
    case 22: return TValue::From(VariantToObjectOrNil(v));
    case 256: case 258: case 8: return TValue::From(v.AsString());
    default: return TValue();
  }
}

Variant NativeResult(TScriptFunc* F, const TValue& R) {
  const Integer kind = F->ResultType;
  if (kind & varArray) {
    const Integer e = kind & varTypeMask;
    // Checked here because TypedArrayToVariant would answer an unknown element code with an empty
    // variant, and the script would not learn that its result was lost.
    if (e != 3 && e != 4 && e != 5 && e != 12 && e != 17 && e != 20 && e != 22 && e != 258 && e != 8 && e != 256)
      throw EHtScriptException(ScriptMessage(smArrayTypeNotSupported), {IntToStr(e)});
    return TypedArrayToVariant(e, R);
  }
  switch (kind) {
    // A routine without a result type still answers a value, a zero of byte kind.
    case 0: return Variant::FromInt(0, varByte);
    case 7: return Variant::FromDate(R.IsEmpty() ? 0 : R.AsExtended());
    case 11: return Variant(R.AsBoolean());
    case 22: return VariantFromObject(R.IsEmpty() ? nullptr : R.AsObject());
    default: {
      THtRecordWrapper* w = nullptr;
      Variant v = RttiToScript(R, false, w);
      delete w;
      return v;
    }
  }
}

TExVariable* ArgAt(TScriptStack& S, Integer StackTop, Integer AParamCount, Integer I) {
  return S[size_t(StackTop - AParamCount + 1 + I)];
}

}  // namespace

// General caller for registered routines: it converts, calls, writes var parameters back and
// converts the result. Parameters the script left out take their declared defaults.
void NativeCall(TScriptFunc* F, TObject* AObject, TScriptStack& Params, Integer StackTop, Integer AParamCount,
                Variant& Res) {
  if (!F->FuncPtr) throw EHtScriptException(u"Function %s has no native routine", {F->Name()});
  TObject* instance = AObject ? AObject : F->ObjectPtr;
  std::vector<TValue> args;
  // Remembers where each parameter starts in args, since an array parameter fills two places. With
  // an array first and a var integer second, at holds 0 and 2, and the write-back below finds the
  // integer at args[2] instead of the array's high index.
  std::vector<Integer> at(size_t(std::max(F->ParamCount, 0)), -1);
  for (Integer i = 0; i < F->ParamCount; ++i) {
    Variant value;
    if (i < AParamCount) {
      TExVariable* v = ArgAt(Params, StackTop, AParamCount, i);
      v->Refresh();
      value = v->FValue;
    } else {
      value = F->Params[i].DefaultValue;
    }
    at[size_t(i)] = Integer(args.size());
    args.push_back(NativeArgument(F->Params[i], value));
    if (F->Params[i].ParamType & varArray) args.push_back(TValue::From(HighOf(value)));
  }
  // A constructor has no instance yet and gets the class to create; other routines get the
  // instance and no class.
  const TValue r = F->FuncPtr(F->IsConstructor ? nullptr : instance, F->IsConstructor ? F->ClassPtr : nullptr, args);
  // Var parameters: what the routine wrote goes back into the script variable.
  for (Integer i = 0; i < F->ParamCount && i < AParamCount; ++i)
    if (F->Params[i].VarFlag) {
      THtRecordWrapper* w = nullptr;
      const Variant back = RttiToScript(args[size_t(at[size_t(i)])], false, w);
      delete w;
      ArgAt(Params, StackTop, AParamCount, i)->SetValue(back);
    }
  Res = NativeResult(F, r);
}

namespace {

// Direct callers for common shapes: the arguments as native values, one call.
template <class A, class B = void>
void CallDirect(TScriptFunc* F, TObject* AObject, TScriptStack& Params, Integer StackTop, Integer AParamCount,
                Variant& Res) {
  // One type argument means one parameter, two mean two; a void B stands for no second parameter.
  constexpr Integer n = std::is_void_v<B> ? 1 : 2;
  // Only a call with exactly the declared arguments: defaults need the general caller.
  if (AParamCount != n) return NativeCall(F, AObject, Params, StackTop, AParamCount, Res);
  auto read = [&](Integer i) {
    TExVariable* v = ArgAt(Params, StackTop, n, i);
    v->Refresh();
    return v;
  };
  std::vector<TValue> args;
  // The tag's value is ignored; its type picks the conversion at compile time. Null is turned into
  // empty text before it is read as a String.
  auto conv = [&](TExVariable* v, auto tag) {
    using T = decltype(tag);
    if constexpr (std::is_same_v<T, String>) {
      if (v->FValue.IsNull()) v->FValue = Variant(String());
      return TValue::From(v->FValue.AsString());
    } else if constexpr (std::is_same_v<T, Integer>) {
      return TValue::From(v->FValue.AsInteger());
    } else {
      return TValue::From(v->FValue.AsDouble());
    }
  };
  args.push_back(conv(read(0), A()));
  if constexpr (!std::is_void_v<B>) args.push_back(conv(read(1), B()));
  // Neither instance nor class is passed, which is right only because SelectFastCaller keeps
  // methods, constructors and routines of a class away from this path.
  Res = NativeResult(F, F->FuncPtr(nullptr, nullptr, args));
}

}  // namespace

// Needs the parameters, the result type and the flags to be final, since the choice is made from
// them once. Routines with var parameters are left out because CallDirect writes nothing back.
// When no shape matches, NativeCaller keeps the value it had.
void TScriptFunc::SelectFastCaller() {
  if (ClassPtr || IsConstructor || IsDestructor || IsMethod) return;
  for (Integer i = 0; i < ParamCount; ++i)
    if (Params[i].VarFlag) return;
  auto p = [&](Integer i) { return Integer(Params[i].ParamType); };
  // Code 10 is read as a double, just as NativeArgument reads it, so both callers pass the same
  // value to the routine.
  if (ResultType == 10 && ParamCount == 1 && p(0) == 10) NativeCaller = CallDirect<double>;
  else if (ResultType == 258 && ParamCount == 1 && p(0) == 3) NativeCaller = CallDirect<Integer>;
  else if (ResultType == 258 && ParamCount == 1 && p(0) == 258) NativeCaller = CallDirect<String>;
  else if (ResultType == 3 && ParamCount == 2 && p(0) == 258 && p(1) == 258) NativeCaller = CallDirect<String, String>;
  else if (ResultType == 3 && ParamCount == 1 && p(0) == 5) NativeCaller = CallDirect<double>;
}

namespace {
// Kept per thread, so parsers running on different threads do not see each other's calls.
thread_local THtScriptParser* gNativeCallParser = nullptr;

// Reads the Owner property through reflection, so it works for classes unknown here. No type
// information, no such property, an unreadable one or a nil owner all answer false.
bool HasOwner(TObject* O) {
  if (TRttiInstanceType* t = TRttiContext().GetType(O->ClassType(), true))
    if (TRttiProperty* owner = t->GetProperty(u"Owner")) return owner->IsReadable() && owner->GetValue(O).AsObject();
  return false;
}
}  // namespace

// Set for the duration of RunNative on the calling thread; a native routine uses it to reach the
// parser that called it. Outside such a call it is null unless RunNative was itself given null.
THtScriptParser* NativeCallParser() { return gNativeCallParser; }

void TScriptFunc::RunNative(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, Integer StackTop,
                            Integer AParamCount, Variant& Res) {
  // Saved is filled before the constructor body replaces the parser, and the destructor puts it
  // back even when the routine throws. A routine that runs another script therefore finds its own
  // parser again afterwards.
  struct TCallScope {
    THtScriptParser* Saved = gNativeCallParser;
    explicit TCallScope(THtScriptParser* P) { gNativeCallParser = P; }
    ~TCallScope() { gNativeCallParser = Saved; }
  } scope(Sender);
  // Too many arguments are refused here; too few go on, and NativeCall fills the gap with
  // defaults.
  if (AParamCount > ParamCount)
    Sender->RuntimeErrorFmt(u"Parameter count mismatch for function %s\r\n%s", {FunName, Declaration});
  TObject* target = AObject ? AObject : ObjectPtr;
  // A destructor frees only what the script owns.
  if (IsDestructor && target && !Sender->ReleaseObject(target))
    Sender->RuntimeErrorFmt(u"Object of class %s is not owned by the script", {target->ClassName()});
  NativeCaller(this, AObject, Stack, StackTop, AParamCount, Res);
  if ((IsConstructor || AutoFreeResult) && Res.VType() == varObject)
    if (TObject* o = VariantToObjectOrNil(Res)) {
      // Exception objects too: a raise takes them over from the parser.
      // A component made with an owner belongs to that owner; when the script
      // frees such components too, the owner may still free one first.
      if (IsConstructor && HasOwner(o)) {
        if (Sender->Options().Contains(soAutoFreeComponents)) Sender->CreateSharedObject(o);
        return;
      }
      // A routine may answer an object the script already owns (ObjecttoXML gives
      // back the node it was handed): owning it twice would free it twice.
      if (!IsConstructor && Sender->OwnsObject(o)) return;
      // Reached by a constructed object without an owner, and by an AutoFreeResult object the
      // script does not own yet.
      Sender->CreateObject(o);
    }
}

// ---- Reflected methods ----------------------------------------------------------------------

THtRTTIMethod::THtRTTIMethod(const TRttiMethod* AMethod)
    : Method(AMethod),
      IsStatic(AMethod->IsStatic),
      IsConstructor(AMethod->IsConstructor()),
      IsClassMethod(AMethod->IsClassMethod()),
      ParamCount(Integer(AMethod->Parameters.size())),
      ReturnType(AMethod->MethodKind == mkProcedure || AMethod->MethodKind == mkDestructor ||
                         AMethod->MethodKind == mkClassProcedure || AMethod->MethodKind == mkSafeProcedure
                     ? nullptr
                     : AMethod->ReturnType),
      ReturnKind(ReturnType ? ReturnType->TypeKind() : tkUnknown),
      CallingConvention(AMethod->CallingConvention) {
  // Marks the signatures DoSimpleCaller can serve. It passes a plain instance and no class, so
  // static methods, class methods and constructors stay with the general path in DoInvoke, as do
  // other calling conventions.
  if (IsStatic || IsConstructor || IsClassMethod || CallingConvention != ccReg) return;
  if (ParamCount == 0) {
    if (!ReturnType) SimpleCallerResult = smProc;
    else switch (ReturnKind) {
        case tkInteger: SimpleCallerResult = smInteger; break;
        // An enumeration other than Boolean keeps smNone, and its result is converted by
        // RttiToScript.
        case tkEnumeration: if (ReturnType->IsBoolean()) SimpleCallerResult = smBoolean; break;
        case tkFloat:
          // Date results are left to the general path, which returns them as dates; the simple
          // path would hand back a bare number.
          if (!ReturnType->IsDateKind()) {
            if (ReturnType->FloatType() == ftSingle) SimpleCallerResult = smSingle;
            else if (ReturnType->FloatType() == ftDouble) SimpleCallerResult = smDouble;
            else if (ReturnType->FloatType() == ftExtended) SimpleCallerResult = smExtended;
          }
          break;
        case tkString: case tkUString: SimpleCallerResult = smString; break;
        case tkClass: SimpleCallerResult = smObject; break;
        case tkInt64: SimpleCallerResult = smInt64; break;
        default: break;
      }
    return;
  }
  if (ParamCount == 1) {
    const TRttiParameter& p = AMethod->Parameters[0];
    // Var and array parameters need the write-back or the extra high index of DoInvoke, which the
    // simple path does not have.
    if (p.Flags.Contains(pfVar) || p.Flags.Contains(pfArray) || !p.ParamType || !ReturnType) return;
    const TTypeKind pk = p.ParamType->TypeKind();
    if (pk == tkInteger && ReturnKind == tkClass) SimpleCallerResult = smIntObject;
    else if ((pk == tkString || pk == tkUString) && (ReturnKind == tkString || ReturnKind == tkUString))
      SimpleCallerResult = smStringString;
  }
}

// Serves the shapes chosen in the constructor, with at most one argument, which then lies at
// StackTop. DoInvoke has already checked the argument count. A direct function pointer is used
// when the method has one; otherwise the call goes through the invoker.
void THtRTTIMethod::DoSimpleCaller(TObject* Obj, TScriptStack& Stack, Integer StackTop, Variant& Res) {
  if (!Obj) Fail(ScriptMessage(smObjectIsNul));
  if (SimpleCallerResult == smStringString && Method->FastStringString) {
    TExVariable* v = Stack[size_t(StackTop)];
    v->Refresh();
    Res = Variant(Method->FastStringString(Obj, v->FValue.VType() == varUString ? v->FValue.RawText() : v->FValue.AsString()));
    return;
  }
  if (SimpleCallerResult == smIntObject && Method->FastIntObject) {
    TExVariable* v = Stack[size_t(StackTop)];
    v->Refresh();
    Res = VariantFromObject(Method->FastIntObject(Obj, v->FValue.AsInteger()));
    return;
  }
  // The shapes here take no var argument, so the invoker has read the list
  // before a nested call of the same method may reuse it.
  std::vector<TValue>& args = FArgs;
  args.clear();
  if (SimpleCallerResult == smIntObject || SimpleCallerResult == smStringString) {
    TExVariable* v = Stack[size_t(StackTop)];
    v->Refresh();
    args.push_back(SimpleCallerResult == smIntObject ? TValue::From(v->FValue.AsInteger())
                                                     : TValue::From(v->FValue.AsString()));
  }
  const TValue r = Method->Invoker(Obj, nullptr, args);
  switch (SimpleCallerResult) {
    // A procedure leaves Res as the caller set it.
    case smProc: break;
    case smInteger: Res = Variant(r.AsInteger()); break;
    case smInt64: Res = Variant(r.AsInt64()); break;
    case smBoolean: Res = Variant(r.AsBoolean()); break;
    case smString: case smStringString: Res = Variant(r.AsString()); break;
    case smSingle: case smDouble: case smExtended: Res = Variant(r.AsExtended()); break;
    case smObject: case smIntObject: Res = VariantFromObject(r.AsObject()); break;
    default: break;
  }
}

void THtRTTIMethod::DoInvoke(TObject* Obj, Integer ArgCount, TScriptStack& Stack, Integer StackTop, Variant& Res,
                             TExVariable* Slot) {
  // Reflected methods know no defaults here, so the count has to match exactly. This check also
  // catches the fallback of FindRttiMethod, which may return a method with another number of
  // parameters.
  if (ParamCount != ArgCount)
    throw EHtScriptException(u"Parameter count mismatch for function %s\r\n%s", {Method->Name, Method->ToString()});
  if (SimpleCallerResult != smNone) return DoSimpleCaller(Obj, Stack, StackTop, Res);
  std::vector<TValue> args;
  for (Integer i = 0; i < ParamCount; ++i) {
    TExVariable* v = Stack[size_t(StackTop - ParamCount + 1 + i)];
    v->Refresh();
    const TRttiParameter& p = Method->Parameters[size_t(i)];
    try {
      // The items go in first and their high index right after, the order the write-back below
      // counts on. A parameter of kind tkArray takes a list of mixed values, other array
      // parameters a typed one.
      if (p.Flags.Contains(pfArray)) {
        args.push_back(p.ParamType && p.ParamType->TypeKind() == tkArray
                           ? VariantToConstArray(v->FValue)
                           : VariantToRttiArray(p.ParamType ? p.ParamType->ElementType() : nullptr, v->FValue));
        args.push_back(TValue::From(HighOf(v->FValue)));
      } else {
        args.push_back(ScriptToRtti(v->FValue, p.ParamType, ctMethodArgument, Method->Name));
      }
    } catch (Exception& e) {
      // Adds the method and the parameter number, counted from 1, to the message and rethrows the
      // same exception, so its class is kept for handlers.
      e.SetMessage(e.Message() + Format(u". Method: %s, parameter: %d", {Method->ToString(), i + 1}));
      throw;
    }
  }
  if (!IsStatic && !IsConstructor && !Obj) Fail(ScriptMessage(smObjectIsNul));
  // For a constructor Obj serves to name the class to create and is not passed as the instance.
  const TValue r = Method->Invoker(IsStatic || IsConstructor ? nullptr : Obj,
                                   IsConstructor && Obj ? Obj->ClassType() : nullptr, args);
  // Var parameters go back to the script variables.
  Integer at = 0;
  for (Integer i = 0; i < ParamCount; ++i) {
    const TRttiParameter& p = Method->Parameters[size_t(i)];
    if (p.Flags.Contains(pfVar) || p.Flags.Contains(pfOut)) {
      THtRecordWrapper* w = nullptr;
      Stack[size_t(StackTop - ParamCount + 1 + i)]->SetValue(RttiToScript(args[size_t(at)], false, w));
      delete w;
    }
    // Steps over the high index of an array parameter. For an array followed by a var parameter,
    // at is 0 and then 2.
    at += p.Flags.Contains(pfArray) ? 2 : 1;
  }
  if (!ReturnType) return;
  THtRecordWrapper* w = nullptr;
  Res = RttiToScript(r, false, w);
  // The slot becomes the owner of a record's wrapper. Without a slot nobody would free it, so it
  // is deleted, and Res is emptied because it would otherwise still refer to the deleted wrapper.
  if (w) {
    if (Slot) Slot->SetAsObject(w);
    else delete w, Res = Variant();
  }
}

// Compares the variant type codes of the arguments with the parameter kinds, without converting
// anything. Returns null when the class has no type information or no method of that name.
const TRttiMethod* FindRttiMethod(TObject* Receiver, const String& Name, TScriptStack& Stack, Integer StackTop,
                                  Integer ArgCount) {
  TRttiInstanceType* t = TRttiContext().GetType(Receiver->ClassType(), true);
  if (!t) return nullptr;
  const TRttiMethod* candidate = nullptr;
  for (const TRttiMethod* m : t->GetMethods(Name)) {
    candidate = m;
    if (Integer(m->Parameters.size()) != ArgCount) continue;
    bool fits = true;
    for (Integer i = 0; i < ArgCount && fits; ++i) {
      const TRttiType* pt = m->Parameters[size_t(i)].ParamType;
      const Integer k = Stack[size_t(StackTop - ArgCount + 1 + i)]->FValue.VType();
      // The tests are loose: an integer argument (code 3) fits an integer parameter and also a
      // string one, so between two such overloads the one listed first wins. A text argument (code
      // 258) is rejected for the integer one and reaches the string one. Kinds without a case
      // accept any argument.
      switch (pt ? pt->TypeKind() : tkUnknown) {
        case tkInteger: case tkInt64: fits = k != 4 && k != 5 && k != 8 && k != 22 && k != 256 && k != 258; break;
        case tkChar: fits = k == 8 || k == 17 || k == 18 || k == 256 || k == 258; break;
        case tkString: case tkUString: fits = k != 4 && k != 5 && k != 7 && k != 22 && !(k & 0x2000); break;
        case tkDynArray: fits = (k & 0x2000) != 0; break;
        case tkClass: fits = k == 22; break;
        default: break;
      }
    }
    if (fits) return m;
  }
  // The fallback lets DoInvoke report the mismatch by the method's name, where null would only say
  // that nothing was found.
  return candidate;
}
