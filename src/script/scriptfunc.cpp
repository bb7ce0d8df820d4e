#include "script/scriptfunc.h"

#include <dlfcn.h>

#include <exception>

#include "rtl/objecthandles.h"
#include "script/scriptparser.h"
#include "script/scriptstatements.h"
#include "vcl/controls.h"

VM_IMPLEMENT_CLASS(TScriptFunc)

TScriptFunc::TScriptFunc(bool AIsExternal) : IsExternal(AIsExternal), NativeCaller(NativeCall) {}

TScriptFunc::~TScriptFunc() {
  if (DllInstance) dlclose(DllInstance);
}

void TScriptFunc::SetBody(TScriptStatement* ABody) { fBody.reset(ABody); }

void TScriptFunc::Compile() {
  if (fBody) fBody->Compile();
}

void TScriptFunc::SetName(const String& AName) {
  fName = AName;
  FunName = LowerCase(AName);
}

void TScriptFunc::Run(THtScriptParser* Sender, TObject* AObject, TScriptStack& Stack, Integer StackTop,
                      Integer AParamCount, Variant& Res) {
  // The call is on the parser's debug stacks while it runs, also when it fails:
  // error reports list the active calls from them.
  struct TFrame {
    THtScriptParser* P;
    TScriptFunc* F;
    TFrame(THtScriptParser* p, TScriptFunc* f) : P(p), F(f) {
      if (P->DebugStack.empty()) P->RaisingFunc = nullptr;  // an outermost call: earlier failures are over
      P->DebugStack.push_back(f);
      P->DebugLineStack.push_back(P->CurrentLine());
      P->fCallDepth.store(Integer(P->DebugStack.size()), std::memory_order_relaxed);
    }
    ~TFrame() {
      if (std::uncaught_exceptions() > 0 && !P->RaisingFunc) P->RaisingFunc = F;
      P->DebugStack.pop_back();
      P->DebugLineStack.pop_back();
      P->fCallDepth.store(Integer(P->DebugStack.size()), std::memory_order_relaxed);
    }
  } frame(Sender, this);
  // Script calls nest on the machine stack: past the bound the call fails as a
  // script error instead of overflowing it.
  if (Integer(Sender->DebugStack.size()) > MaxScriptCallDepth)
    Sender->RuntimeErrorFmt(u"Too many nested calls (more than %d) in %s", {MaxScriptCallDepth, fName});
  try {
    if (MagicFunc) {
      MagicFunc(Sender, Stack, StackTop, AParamCount, Res);
      return;
    }
    if (!IsExternal) {
      TScriptFunc* outer = Sender->LocalFunc;
      Sender->LocalFunc = this;
      try {
        RunBody(Sender, Stack, StackTop, AParamCount, Res);
      } catch (...) {
        Sender->LocalFunc = outer;
        throw;
      }
      Sender->LocalFunc = outer;
      return;
    }
    if (!DllName.empty()) {
      RunExternal(Sender, Stack, StackTop, AParamCount, Res);
      return;
    }
    RunNative(Sender, AObject, Stack, StackTop, AParamCount, Res);
  } catch (EHtScriptException& e) {
    if (e.Line == 0) {
      e.Sender = Sender;
      e.Line = Sender->CurrentLine();
      e.SourcePos = Sender->CurrentPos();
      if (THtScriptUnit* u = Sender->CurrentUnit()) e.ScriptUnit = u->UnitName();
    }
    Sender->FillExceptionInfo();
    if (e.LastLineText.empty()) e.LastLineText = Sender->ExceptionLineText;
    if (e.ExceptionStack.empty()) e.ExceptionStack = Sender->ExceptionStack;
    throw;
  } catch (Exception&) {
    Sender->FillExceptionInfo();
    throw;
  }
}

namespace {

bool IsZeroedKind(Integer t) {
  switch (t) {
    case varInteger: case varSingle: case varDouble: case varDate: case varOleStr: case varString: case varUString:
      return true;
    default: return false;
  }
}

Variant ZeroOf(Integer t) {
  switch (t) {
    case varInteger: return Variant(Integer(0));
    case varSingle: return Variant(0.0f);
    case varDouble: return Variant(0.0);
    case varDate: return Variant::FromDate(0);
    case varOleStr: return Variant::FromOleStr(String());
    case varString: return Variant::FromAnsi(AnsiString());
    default: return Variant(String());
  }
}

// The starting value of a local of a declared kind.
Variant InitialOf(Integer t) {
  switch (t) {
    case 2: case 3: case 16: case 17: case 18: case 19: case 20: case 21: return ConvertToDeclaredKind(Variant(Integer(0)), t);
    case 4: case 5: case 10: return ConvertToDeclaredKind(Variant(0.0), t == 10 ? 5 : t);
    case 8: case 256: case 258: return ZeroOf(t);
    default: return NullVariant();
  }
}

}  // namespace

namespace {

// Values of one activation: on the stack for the usual few, on the heap beyond.
template <class T>
class TActivationBuffer {
 public:
  explicit TActivationBuffer(Integer n) {
    if (n > Integer(kInline)) {
      FHeap.resize(size_t(n));
      FData = FHeap.data();
    }
  }
  T& operator[](Integer i) { return FData[i]; }

 private:
  static constexpr size_t kInline = 4;
  T FInline[kInline]{};
  std::vector<T> FHeap;
  T* FData = FInline;
};

}  // namespace

const std::vector<Variant>& TScriptFunc::InitialValues(Integer Count) {
  // Declared kinds and initial values are fixed once the body is parsed; the
  // count is checked so a table that grew is seen.
  if (Integer(fInitialValues.size()) != Count) {
    fInitialValues.assign(size_t(Count), Variant());
    for (Integer i = std::max(ParamCount, 0); i < Count; ++i) {
      if (size_t(i) < LocalVarsValues.size() && !LocalVarsValues[size_t(i)].IsEmpty())
        fInitialValues[size_t(i)] = LocalVarsValues[size_t(i)];
      else
        fInitialValues[size_t(i)] = InitialOf(LocalVars->At(i)->DataType());
    }
  }
  return fInitialValues;
}

void TScriptFunc::RunBody(THtScriptParser* Sender, TScriptStack& Stack, Integer StackTop, Integer AParamCount,
                          Variant& Res) {
  TExVariables* vars = LocalVars.get();
  const Integer nvars = vars ? vars->Count() : 0;
  const Integer nparams = std::max(std::min(ParamCount, nvars), 0);
  const std::vector<Variant>& initials = InitialValues(nvars);
  // Activations share the locals: a nested one moves the caller's values aside
  // and gives them back when it ends. Below them, the arguments: every argument
  // is read before any parameter is bound, as an argument may be a parameter of
  // this same function (a recursive f(b, a)).
  const bool nested = RecursionDepth > 0;
  TActivationBuffer<Variant> values(nparams + (nested ? nvars : 0));
  TActivationBuffer<uint8_t> savedRecords(nested ? nvars : 0);
  for (Integer i = 0; i < nparams; ++i) {
    if (i < AParamCount) values[i] = Stack[size_t(StackTop - AParamCount + 1 + i)]->GetValue();
    else values[i] = Params[i].DefaultValue;
  }
  if (nested)
    for (Integer i = 0; i < nvars; ++i) {
      TExVariable* v = vars->At(i);
      values[nparams + i] = std::move(v->FValue);
      // The record a caller's local owns stays the caller's.
      savedRecords[i] = v->IsRecord;
      v->IsRecord = false;
    }
  auto restore = [&] {
    if (--RecursionDepth > 0 && nested)
      for (Integer i = 0; i < nvars; ++i) {
        TExVariable* v = vars->At(i);
        v->FValue = std::move(values[nparams + i]);
        v->IsRecord = savedRecords[i];
      }
  };
  ++RecursionDepth;
  bool hasVar = false;
  for (Integer i = 0; i < nparams && i < AParamCount; ++i) hasVar = hasVar || Params[i].VarFlag;
  bool anyVar = false;
  try {
    for (Integer i = 0; i < nparams; ++i) {
      Variant& v = values[i];
      const Integer t = Params[i].ParamType;
      if (v.IsEmpty() || v.IsNull()) {
        if (IsZeroedKind(t)) v = ZeroOf(t);
      } else if (IsZeroedKind(t) && v.VType() != t) {
        v = VarAsType(v, TVarType(t));
      }
      TExVariable* pv = vars->At(i);
      pv->ReleaseRecord();
      pv->FValue = std::move(v);
    }
    for (Integer i = std::max(ParamCount, 0); i < nvars; ++i) {
      TExVariable* lv = vars->At(i);
      lv->ReleaseRecord();
      lv->FValue = initials[size_t(i)];
    }
    if (fBody) fBody->Run();
    if (ResultType != 0 && ParamCount < nvars) Res = vars->At(ParamCount)->FValue;
    if (hasVar)
      for (Integer i = 0; i < nparams && i < AParamCount; ++i)
        if (Params[i].VarFlag) {
          values[i] = vars->At(i)->FValue;  // the argument's place, empty since binding
          anyVar = true;
        }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  // Var parameters go back after the caller's locals are restored, so an
  // argument that is one of those locals keeps the change.
  if (anyVar)
    for (Integer i = 0; i < nparams && i < AParamCount; ++i)
      if (Params[i].VarFlag) Stack[size_t(StackTop - AParamCount + 1 + i)]->SetValue(values[i]);
}

void TScriptFunc::RunExternal(THtScriptParser* Sender, TScriptStack& Stack, Integer StackTop, Integer AParamCount,
                              Variant& Res) {
  if (!Sender->AllowExternalRoutines)
    Sender->RuntimeErrorFmt(u"External routine %s of %s is not allowed here", {fName, DllName});
  if (!DllInstance) {
    DllInstance = dlopen(StringToUTF8(DllName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!DllInstance) Sender->RuntimeErrorFmt(u"Can't load library '%s'", {DllName});
  }
  void* sym = dlsym(DllInstance, StringToUTF8(FunName).c_str());
  if (!sym) Sender->RuntimeErrorFmt(u"Function '%s' not found in module '%s'", {FunName, DllName});
  // The C calling convention with up to six integer or pointer arguments, all in
  // registers; texts go as UTF-16 copies that live for the call.
  constexpr Integer kMaxArgs = 6;
  if (ParamCount > kMaxArgs) throw EHtScriptException(ScriptMessage(smIncorrectExternalParamType));
  intptr_t a[kMaxArgs] = {0, 0, 0, 0, 0, 0};
  std::vector<String> texts(size_t(std::max(ParamCount, 0)));
  for (Integer i = 0; i < ParamCount; ++i) {
    const Variant v = i < AParamCount ? Stack[size_t(StackTop - AParamCount + 1 + i)]->GetValue() : Params[i].DefaultValue;
    switch (Params[i].ParamType) {
      case 2: a[i] = intptr_t(uint16_t(v.AsInteger())); break;
      case 3: case 11: case 17: a[i] = intptr_t(v.AsInteger()); break;
      case 8: case 258:
        texts[size_t(i)] = v.AsString();
        a[i] = reinterpret_cast<intptr_t>(texts[size_t(i)].c_str());
        break;
      default: throw EHtScriptException(ScriptMessage(smIncorrectExternalParamType));
    }
  }
  using TFn = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
  const intptr_t r = reinterpret_cast<TFn>(sym)(a[0], a[1], a[2], a[3], a[4], a[5]);
  if (ResultType == varObject) {
    // Only a live handle becomes an object; an address never does.
    Res = VariantFromObject(HandleToObject(Int64(r)));
  } else {
    Res = Variant(Integer(r));
  }
}

// ---- Event adapters ----------------------------------------------------------------

void TScriptFunc::AsNotifyEvent(TObject* Sender) {
  if (Owner) Owner->RunFunction(this, {VariantFromObject(Sender)});
}

void TScriptFunc::AsCloseQueryEvent(TObject* Sender, bool& CanClose) {
  if (!Owner) return;
  std::vector<Variant> params{VariantFromObject(Sender), Variant(CanClose)};
  Owner->RunVarFunction(this, params);
  CanClose = params[1].AsBoolean();
}

// The button as its ordinal (unsigned 8-bit), the shift state as its bits
// (unsigned 16-bit).
void TScriptFunc::AsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Owner)
    Owner->RunFunction(this, {VariantFromObject(Sender), Variant::FromInt(Byte(Button), varByte),
                              Variant::FromInt(Word(Shift.AsBits()), varWord), Variant(X), Variant(Y)});
}

void TScriptFunc::AsMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
  if (Owner)
    Owner->RunFunction(this, {VariantFromObject(Sender), Variant::FromInt(Word(Shift.AsBits()), varWord),
                              Variant(X), Variant(Y)});
}

void TScriptFunc::AsMouseWheel(TObject* Sender, TShiftState Shift, Integer WheelDelta, const TPoint& MousePos,
                               bool& Handled) {
  if (!Owner) return;
  std::vector<Variant> params{VariantFromObject(Sender), Variant::FromInt(Word(Shift.AsBits()), varWord),
                              Variant(WheelDelta), Variant(MousePos.X), Variant(MousePos.Y), Variant(Handled)};
  Owner->RunVarFunction(this, params);
  Handled = params[5].AsBoolean();
}

namespace {

// A handler that runs the function's adapter while the function lives.
template <class... A>
std::function<void(A...)> HandlerOf(TScriptFunc* F, void (TScriptFunc::*Adapter)(A...)) {
  const Int64 h = ObjectToHandle(F);
  return [h, Adapter](A... Args) {
    if (auto* f = static_cast<TScriptFunc*>(HandleToObject(h))) (f->*Adapter)(std::forward<A>(Args)...);
  };
}

}  // namespace

std::function<void(TObject*)> TScriptFunc::NotifyEvent() { return HandlerOf(this, &TScriptFunc::AsNotifyEvent); }

std::function<void(TObject*, bool&)> TScriptFunc::CloseQueryEvent() {
  return HandlerOf(this, &TScriptFunc::AsCloseQueryEvent);
}

std::function<void(TObject*, TMouseButton, TShiftState, Integer, Integer)> TScriptFunc::MouseEvent() {
  return HandlerOf(this, &TScriptFunc::AsMouseDown);
}

std::function<void(TObject*, TShiftState, Integer, Integer)> TScriptFunc::MouseMoveEvent() {
  return HandlerOf(this, &TScriptFunc::AsMouseMove);
}
