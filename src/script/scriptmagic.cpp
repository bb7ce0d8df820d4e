// The built-in functions that work on the run stack itself: they change the
// caller's variables, take any number of arguments, look at an argument's kind
// or reach the parser.
#include "script/scriptmagic.h"

#include <limits>

#include "core/htmlnode.h"
#include "core/nodelist.h"
#include "script/scriptasync.h"
#include "script/scriptexpression.h"
#include "script/scriptparser.h"

namespace {

// The I-th of the N arguments ending at Top.
TExVariable* Arg(TScriptStack& S, Integer Top, Integer N, Integer I) { return S[size_t(Top - N + 1 + I)]; }

// A temporary on the stack is a literal or a calculated value with no variable of the caller
// behind it, so a change to it would be lost. That is why a call such as Inc(5) is refused.
TExVariable* RequireVariable(THtScriptParser* P, TExVariable* V, const char16_t* Routine) {
  if (V->IsTemp()) P->RuntimeErrorFmt(u"Variable required for %s procedure", {Routine});
  return V;
}

bool IsSmallInteger(TVarType t) { return t == varSmallint || t == varInteger || t == varWord || t == varLongWord; }

// Wider than IsSmallInteger, as it takes the 64-bit kinds too. The range test relies on the kind
// codes from varShortInt to varUInt64 being consecutive.
bool IsIntegerKind(TVarType t) {
  return t == varSmallint || t == varInteger || (t >= varShortInt && t <= varUInt64);
}

// The detour through unsigned types makes the cut keep the low 32 bits: 2147483648 becomes
// -2147483648.
Integer Wrap32(Int64 v) { return Integer(uint32_t(uint64_t(v))); }

// A stored value of a declared kind keeps that kind; undeclared ones take it as
// it comes.
void StoreRaw(TExVariable* V, Variant&& Value) {
  V->FValue = V->DataType() ? ConvertToDeclaredKind(Value, V->DataType()) : std::move(Value);
}

// Takes the object out of the parser's ownership and returns the same reference, so the caller has
// to see to its lifetime from then on. An object the parser did not own is no error here, unlike
// in FreeAndNilFunc.
void ReleaseObjectFunc(THtScriptParser* P, TScriptStack& S, Integer Top, Integer N, Variant& Res) {
  if (N < 1) P->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {u"ReleaseObject"});
  Res = S[size_t(Top)]->GetValue();
  bool isRef;
  TObject* o = ReferencedObject(Res, isRef);
  // Both a value that is no object reference and a reference without an object are refused.
  if (!isRef || !o) P->RuntimeError(ScriptMessage(smObjectInstanceExpected));
  P->ReleaseObject(o);
}

// The first argument is the query or a node, the last of two is the context. With one argument the
// variable "document" serves as context, and its absence is an error.
void JQueryFunc(THtScriptParser* P, TScriptStack& S, Integer Top, Integer N, Variant& Res) {
  if (N < 1) P->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {u"$"});
  TObject* context;
  if (N == 1) {
    TExVariable* doc = P->FindVariable(u"document", false);
    if (!doc) P->RuntimeError(u"JQuery $() function is available only inside HTML document");
    context = doc->GetAsObject();
  } else {
    context = S[size_t(Top)]->GetAsObject();
  }
  auto* html = dynamic_cast<THtmlNode*>(context);
  // The context has to be a THtmlNode even when the first argument is a node and no query is run;
  // a null context ends here as well.
  if (!html) throw EInvalidCast(u"Invalid class typecast");
  const Variant first = Arg(S, Top, N, 0)->GetValue();
  bool isRef = false;
  TObject* o = first.VType() == varObject ? ReferencedObject(first, isRef) : nullptr;
  THtNodeList* list;
  if (auto* node = dynamic_cast<THtNode*>(o)) {
    // A node passed in place of a query is wrapped in a list of one, so the script gets a
    // THtNodeList either way.
    list = new THtNodeList(false, false);
    list->Add(node);
  } else {
    list = html->GetJQueryList(first.AsString(), false);
  }
  // The new list is handed to the parser before the script gets its reference, so that it has an
  // owner.
  P->CreateObject(list);
  Res = VariantFromObject(list);
}

// Units of a text, bytes of an 8-bit text.
Integer TextLength(const Variant& V) {
  return Integer(V.VType() == varString ? V.RawBytes().size() : V.RawText().size());
}

void HighFunc(THtScriptParser*, TScriptStack& S, Integer Top, Integer, Variant& Res) {
  const Variant v = S[size_t(Top)]->GetValue();
  if (v.IsArray()) {
    Res = Variant(VarArrayHighBound(v, 1));
  } else if (IsIntegerKind(v.VType())) {
    // A type name used as a value is its kind code.
    switch (v.AsInt64()) {
      case varSmallint: Res = Variant(int16_t(32767)); break;
      case varInteger: Res = Variant(Integer(2147483647)); break;
      case varByte: Res = Variant(uint8_t(255)); break;
      case varWord: Res = Variant(uint16_t(65535)); break;
      case varLongWord: Res = Variant(uint32_t(4294967295u)); break;
      case varInt64: Res = Variant(std::numeric_limits<Int64>::max()); break;
      case varUInt64: Res = Variant(std::numeric_limits<UInt64>::max()); break;
      default: break;
    }
  } else if (v.VType() == varUString || v.VType() == varString) {
    // Text positions count from 1, so the highest one equals the length.
    Res = Variant(TextLength(v));
  } else {
    Res = Variant(Integer(-1));
  }
}

void LengthFunc(THtScriptParser*, TScriptStack& S, Integer Top, Integer, Variant& Res) {
  const Variant v = S[size_t(Top)]->GetValue();
  // The length comes from the high bound alone, which is the element count of an array starting at
  // 0: bounds 0..4 give 5.
  if (v.IsArray()) Res = Variant(VarArrayHighBound(v, 1) + 1);
  else if (v.VType() == varUString || v.VType() == varString) Res = Variant(TextLength(v));
  else Res = Variant(Integer(-1));
}

void IifFunc(THtScriptParser*, TScriptStack& S, Integer Top, Integer, Variant& Res) {
  // Only the chosen one of the two values is read from its stack entry.
  Res = S[size_t(Top - 2)]->GetValue().AsBoolean() ? S[size_t(Top - 1)]->GetValue() : S[size_t(Top)]->GetValue();
}

void DecodeFunc(THtScriptParser*, TScriptStack& S, Integer Top, Integer N, Variant& Res) {
  if (N < 1) {
    Res = NullVariant();
    return;
  }
  const Variant x = Arg(S, Top, N, 0)->GetValue();
  // Compares the first argument with the first of each following pair and returns the second of
  // the first pair that matches. With 6 arguments, (6 - 1) / 2 gives 2 pairs, at 1-2 and 3-4, and
  // argument 5 is left over.
  for (Integer i = 1; i <= (N - 1) / 2; ++i)
    if (Arg(S, Top, N, 2 * i - 1)->GetValue() == x) {
      Res = Arg(S, Top, N, 2 * i)->GetValue();
      return;
    }
  // An even count means one argument is left without a partner, and it is the default; an odd
  // count has no default and gives null.
  Res = N % 2 == 0 ? S[size_t(Top)]->GetValue() : NullVariant();
}

void DeleteFunc(THtScriptParser* P, TScriptStack& S, Integer Top, Integer, Variant&) {
  TExVariable* v = RequireVariable(P, S[size_t(Top - 2)], u"Delete");
  // The text is changed in a copy and stored through SetValue, so the variable changes only after
  // all arguments have been read.
  String s = v->GetValue().AsString();
  Delete(s, S[size_t(Top - 1)]->GetValue().AsInteger(), S[size_t(Top)]->GetValue().AsInteger());
  v->SetValue(Variant(std::move(s)));
}

void InsertFunc(THtScriptParser* P, TScriptStack& S, Integer Top, Integer, Variant&) {
  // Here the variable is the second argument, not the first as in DeleteFunc: the source text
  // comes before it and the position after it.
  TExVariable* v = RequireVariable(P, S[size_t(Top - 1)], u"Insert");
  String s = v->GetValue().AsString();
  Insert(S[size_t(Top - 2)]->GetValue().AsString(), s, S[size_t(Top)]->GetValue().AsInteger());
  v->SetValue(Variant(std::move(s)));
}

void IncFunc(THtScriptParser* P, TScriptStack& S, Integer Top, Integer N, Variant& Res) {
  if (N < 1 || N > 2) P->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {u"Inc"});
  TExVariable* v = RequireVariable(P, Arg(S, Top, N, 0), u"Inc");
  // The code below works on FValue directly rather than through GetValue and SetValue, so the
  // value has to be refreshed first and NotifySet called after the change.
  v->Refresh();
  Variant& x = v->FValue;
  // An Int64 (held, or declared and holding a smaller integer) steps in 64 bits.
  if (x.VType() == varInt64 || (v->DataType() == varInt64 && x.VType() == varInteger)) {
    const Int64 by = N == 1 ? 1 : Arg(S, Top, N, 1)->GetValue().AsInt64();
    // Adding as unsigned makes the highest Int64 wrap to the lowest instead of being a signed
    // overflow, which C++ leaves undefined.
    StoreRaw(v, Variant(Int64(uint64_t(x.AsInt64()) + uint64_t(by))));
    v->NotifySet();
    Res = x;
    return;
  }
  if (N == 1) {
    // An integer is stepped in place and wraps at 32 bits: 2147483647 becomes -2147483648. Other
    // kinds step from their integer value and are stored through StoreRaw, which keeps a declared
    // kind.
    if (x.VType() == varInteger) x.SetInteger(Wrap32(x.RawInt64() + 1));
    else StoreRaw(v, Variant(Wrap32(Int64(x.AsInteger()) + 1)));
  } else {
    const Variant d = Arg(S, Top, N, 1)->GetValue();
    // With a given step, a variable that holds no varInteger uses variant addition, so 1.5 stepped
    // by 2 becomes 3.5 and is not cut to an integer first.
    if (x.VType() == varInteger) x.SetInteger(Wrap32(x.RawInt64() + d.AsInteger()));
    else StoreRaw(v, x + d);
  }
  v->NotifySet();
  // The function's result is an integer even where the variable keeps another kind; only the
  // 64-bit branch returns the value as held.
  Res = Variant(x.AsInteger());
}

void DecFunc(THtScriptParser* P, TScriptStack& S, Integer Top, Integer N, Variant& Res) {
  if (N < 1 || N > 2) P->RuntimeErrorFmt(u"Parameter count mismatch for function %s", {u"Dec"});
  TExVariable* v = RequireVariable(P, Arg(S, Top, N, 0), u"Dec");
  // Uses variant subtraction for all kinds and has none of IncFunc's wrapping. The result is the
  // difference as calculated, before SetValue stores it.
  Res = v->GetValue() - (N == 2 ? Arg(S, Top, N, 1)->GetValue() : Variant(Integer(1)));
  v->SetValue(Res);
}

void AssignedFunc(THtScriptParser*, TScriptStack& S, Integer Top, Integer, Variant& Res) {
  TExVariable* v = S[size_t(Top)];
  v->Refresh();
  const Variant& x = v->FValue;
  const TVarType t = x.VType();
  // For these kinds the raw value decides, so an integer 0 or a nil object counts as not assigned.
  // Other kinds count as assigned unless empty or null, so a Double holding 0.0 is assigned.
  if (t == varInteger || t == varObject || t == 257) Res = Variant(x.RawInt64() != 0);
  else Res = Variant(!x.IsEmpty() && !x.IsNull());
}

// Both bounds belong to the range: with 3 and 5, the values 3 and 5 are inside.
void InRangeFunc(THtScriptParser*, TScriptStack& S, Integer Top, Integer, Variant& Res) {
  const Variant v = S[size_t(Top - 2)]->GetValue();
  // The upper bound is read only when the lower one holds.
  Res = Variant(v >= S[size_t(Top - 1)]->GetValue() && v <= S[size_t(Top)]->GetValue());
}

void MinMax(TScriptStack& S, Integer Top, Variant& Res, bool Max) {
  TExVariable* a = S[size_t(Top - 1)];
  TExVariable* b = S[size_t(Top)];
  a->Refresh();
  b->Refresh();
  // Two small integer kinds are compared without variant operators and always give an Integer.
  // Otherwise the winning value is returned with its own kind, so Max(2, 2.5) gives 2.5.
  if (IsSmallInteger(a->FValue.VType()) && IsSmallInteger(b->FValue.VType())) {
    const Integer x = Wrap32(a->FValue.RawInt64()), y = Wrap32(b->FValue.RawInt64());
    Res = Variant(Max ? std::max(x, y) : std::min(x, y));
    return;
  }
  // Equal values give B.
  Res = (Max ? a->FValue > b->FValue : a->FValue < b->FValue) ? a->FValue : b->FValue;
}

void MaxFunc(THtScriptParser*, TScriptStack& S, Integer Top, Integer, Variant& Res) { MinMax(S, Top, Res, true); }
void MinFunc(THtScriptParser*, TScriptStack& S, Integer Top, Integer, Variant& Res) { MinMax(S, Top, Res, false); }

void StrInFunc(THtScriptParser*, TScriptStack& S, Integer Top, Integer N, Variant& Res) {
  Res = Variant(false);
  if (N < 1) return;
  const Variant s = Arg(S, Top, N, 0)->GetValue();
  // Starts at 1, since argument 0 is the text looked for; a call with that argument alone gives
  // false.
  for (Integer i = 1; i < N; ++i)
    if (Arg(S, Top, N, i)->GetValue() == s) {
      Res = Variant(true);
      return;
    }
}

void FormatFunc(THtScriptParser*, TScriptStack& S, Integer Top, Integer, Variant& Res) {
  const Variant values = S[size_t(Top)]->GetValue();
  // Even a single value has to come in an array; a bare one, as in Format('%d', 5), ends in this
  // error.
  if (!values.IsArray()) throw EVariantTypeCastError(u"Could not convert variant to an array");
  Res = Variant(Format(S[size_t(Top - 1)]->GetValue().AsString(), VariantToVarRecs(values)));
}

void ExceptionMessageFunc(THtScriptParser* P, TScriptStack&, Integer, Integer, Variant& Res) {
  // The exception the innermost running except part handles.
  auto* e = dynamic_cast<Exception*>(P->ExceptionObject);
  // With no exception being handled the result is an empty text, not an error.
  Res = Variant(e ? e->Message() : String());
}

void EvalFunc(THtScriptParser* P, TScriptStack& S, Integer Top, Integer, Variant& Res) {
  Res = P->Evaluate(S[size_t(Top)]->GetValue().AsString());
}

void SetLengthFunc(THtScriptParser* P, TScriptStack& S, Integer Top, Integer, Variant&) {
  TExVariable* v = S[size_t(Top - 1)];
  // Read in 64 bits so that the range test sees the true number; cut to 32 bits first, 4294967297
  // would pass as 1.
  const Int64 n = S[size_t(Top)]->GetValue().AsInt64();
  v->Refresh();
  Variant& x = v->FValue;
  // The new element count (a 0-based array's high bound becomes len - 1).
  if (n < 0 || n > MaxScriptLength) P->RuntimeErrorFmt(u"SetLength: length %d out of range", {n});
  const Integer len = Integer(n);
  if (x.IsArray()) {
    // The low bound is kept: length 5 gives bounds 0..4 or 1..5. Length 0 puts the high bound one
    // below the low one.
    VarArrayRedim(x, VarArrayLowBound(x, 1) + len - 1);
    return;
  }
  // The variable is declared as an array but holds none yet, so there is nothing to resize and a
  // new array from 0 to len - 1 is created.
  if (v->DataType() & varArray) {
    TVarType e = TVarType(v->DataType() & varTypeMask);
    // Texts, characters and objects are held as variants (a character as its
    // one-character text, an object as its reference).
    if (e == varUString || e == varOleStr || e == varString || e == varWord || e == varObject) e = varVariant;
    v->SetValue(VarArrayCreate({0, len - 1}, e));
    return;
  }
  // Turned into the varUString kind first, so that the next branch can resize it.
  if (x.VType() == varOleStr) x = Variant(String(x.RawText()));
  if (x.VType() == varUString) {
    // Added characters are #0, never what the memory held.
    String s = x.RawText();
    s.resize(size_t(len), u'\0');
    x.SetText(s);
  } else if (x.VType() == varString) {
    AnsiString s = x.RawBytes();
    s.resize(size_t(len), '\0');
    x = Variant::FromAnsi(s);
  } else {
    P->RuntimeError(u"SetLength works for string or array variables only");
  }
}

void FreeAndNilFunc(THtScriptParser* P, TScriptStack& S, Integer Top, Integer, Variant&) {
  TExVariable* v = RequireVariable(P, S[size_t(Top)], u"FreeAndNil");
  // The stored value: a declared object variable never set is empty, not an error.
  v->Refresh();
  const Variant x = v->FValue;
  // A variable that is already nil is left alone, so a second call on it does nothing.
  if (x.IsEmpty() || x.IsNull()) return;
  bool isRef;
  TObject* o = ReferencedObject(x, isRef);
  if (!isRef) P->RuntimeError(ScriptMessage(smObjectInstanceExpected));
  if (o) {
    // Only what the script owns: the host's objects stay the host's.
    if (!P->ReleaseObject(o)) P->RuntimeErrorFmt(u"Object of class %s is not owned by the script", {o->ClassName()});
    // The parser has just given the object up, so it will not free it a second time.
    delete o;
  }
  // Also reached when the reference leads to no object: nothing is deleted, but the variable still
  // becomes null.
  v->SetValue(NullVariant());
}

}  // namespace

void RegisterMagicFunctions(THtScriptGlobal* G) {
  // Registers one routine and sets its result type on the entry that comes back. A Count of -1
  // leaves the number of arguments open, so those functions test N themselves; the ones with a
  // fixed Count read entries such as S[Top - 2] without a test and depend on the number given
  // here.
  auto reg = [G](const char16_t* Name, TMagicFunc F, Integer Count, const char16_t* Decl, TVarType Result) {
    G->RegisterMagicFunc(Name, F, Count, Decl)->ResultType = Result;
  };
  reg(u"makearray", MakeArrayFunc, -1, u"function MakeArray(item1, ..itemN): array", varArray);
  reg(u"releaseobject", ReleaseObjectFunc, -1, u"function ReleaseObject(Object: TObject)", 0);
  // Has to be registered before FindFunction can lower its minimum count. JQueryFunc then gets one
  // or two arguments.
  reg(u"jquery", JQueryFunc, 2, u"function JQuery([Node: THtmlNode,] Query: string): THtNodeList", varObject);
  // The context node is optional.
  G->FindFunction(u"jquery")->MinParamCount = 1;
  reg(u"high", HighFunc, 1, u"function High(Value): integer", varInteger);
  reg(u"length", LengthFunc, 1, u"function Length(Variable: array or string): integer", varInteger);
  // Iif and IfThen are two names for the same function.
  reg(u"Iif", IifFunc, 3, u"function Iif(Condition: boolean; ValueYes, ValueNo): variant", varVariant);
  reg(u"IfThen", IifFunc, 3, u"function IfThen(Condition: boolean; ValueYes, ValueNo): variant", varVariant);
  reg(u"Decode", DecodeFunc, -1, u"function Decode(Value1, Result1, [ValueN, ResultN,] [Result]): variant",
      varVariant);
  reg(u"Delete", DeleteFunc, 3, u"procedure Delete(var s: string; Start, Count: integer)", 0);
  reg(u"Insert", InsertFunc, 3, u"procedure Insert(Source: string; var Dest: sttring; Index: integer)", 0);
  reg(u"Inc", IncFunc, -1, u"function Inc(var X): integer", varInteger);
  reg(u"Dec", DecFunc, -1, u"function Dec(var X): integer", varInteger);
  reg(u"Assigned", AssignedFunc, 1, u"function Assigned(X): boolean", varBoolean);
  reg(u"InRange", InRangeFunc, 3, u"function InRange(Value, MinMax: integer): boolean", varBoolean);
  reg(u"Max", MaxFunc, 2, u"function Max(A, B: variant): variant", varVariant);
  reg(u"Min", MinFunc, 2, u"function Min(A, B: variant): variant", varVariant);
  reg(u"StrIn", StrInFunc, -1, u"function StrIn(s: string; a1, .. aN: string): boolean", varUString);
  reg(u"Format", FormatFunc, 2, u"function Format(AFormat: string; Values: array of variant]): string", varUString);
  RegisterAsyncFunctions(G);
  reg(u"ExceptionMessage", ExceptionMessageFunc, 0, u"function ExceptionMessage: string", varUString);
  reg(u"Eval", EvalFunc, 1, u"function Eval(Expression: string): variant", varVariant);
  reg(u"SetLength", SetLengthFunc, 2, u"procedure SetLength(a: array or string; NewLength: integer)", 0);
  reg(u"FreeAndNil", FreeAndNilFunc, 1, u"procedure FreeAndNil(var X: TObject)", 0);
}
