#include "script/scriptasync.h"

#include <algorithm>

#include "rtl/objecthandles.h"
#include "script/scriptparser.h"

VM_IMPLEMENT_CLASS(THtAsync)

THtAsync::THtAsync(THtScriptParser* AParser) : Res(NullVariant()), Parser(AParser) {
  SetFreeOnTerminate(true);
  OnTerminate = [this](TObject* Sender) { ExecAfter(Sender); };
}

void THtAsync::Execute() {
  if (!Func) {
    Event.WaitFor(Cardinal(std::max(SleepTime, 0)));
    return;
  }
  // A script's functions, variables and run stacks belong to its parser and take
  // no lock, so the function runs on the main thread between the main thread's
  // own script work, while this thread waits for it.
  Synchronize([this] {
    auto* f = dynamic_cast<TScriptFunc*>(HandleToObject(Func));
    if (!Parser || !f) return;
    try {
      Res = Parser->RunFunction(f, Params);
    } catch (const Exception&) {
      // A failing function ends the call: Res stays null, so After is not called.
    }
  });
}

void THtAsync::ExecAfter(TObject*) {
  if (!Parser) return;
  Parser->RemoveThread(this);
  auto* after = dynamic_cast<TScriptFunc*>(HandleToObject(After));
  if (!after || Cleared) return;
  if (Func) {
    // A procedure, or a function that gave nothing, never triggers After.
    if (Res.IsEmpty() || Res.IsNull()) return;
    Params.push_back(Res);
    Parser->RunFunction(after, Params);
  } else {
    Parser->RunFunction(after, {});
  }
}

// ---- The parser's thread list -----------------------------------------------------------

void THtScriptParser::AddThread(THtAsync* AThread) {
  // A newer call with the same After function replaces the pending ones.
  for (THtAsync* t : fThreads)
    if (t->After == AThread->After && !t->Cleared) {
      t->Cleared = true;
      t->Event.SetEvent();
    }
  fThreads.push_back(AThread);
}

void THtScriptParser::RemoveThread(THtAsync* AThread) { std::erase(fThreads, AThread); }

void THtScriptParser::ReleaseThreads() {
  // The threads end on their own; they must not reach this parser any more.
  for (THtAsync* t : fThreads) {
    t->Parser = nullptr;
    t->Event.SetEvent();
  }
  fThreads.clear();
}

// ---- The script functions ------------------------------------------------------------------

namespace {

TScriptFunc* FunctionArgument(TExVariable* V) {
  TObject* o = V->GetAsObject();
  auto* f = dynamic_cast<TScriptFunc*>(o);
  if (!f) throw EInvalidCast(u"Invalid class typecast");
  return f;
}

void CheckCount(THtScriptParser* Sender, const char16_t* Name, Integer ParamCount, Integer Min) {
  if (ParamCount < Min) Sender->RuntimeErrorFmt(ScriptMessage(smParamCountMismatch), {String(Name)});
}

void Start(THtScriptParser* Sender, THtAsync* T) {
  Sender->AddThread(T);
  T->Start();
}

// Async(AsyncFunction, AfterFunction[, Params]): the last argument gives the
// parameters, an array by its elements.
void AsyncFunc(THtScriptParser* Sender, TScriptStack& S, Integer Top, Integer N, Variant&) {
  CheckCount(Sender, u"Async", N, 2);
  const Integer first = Top - N + 1;
  auto t = std::make_unique<THtAsync>(Sender);
  t->Func = ObjectToHandle(FunctionArgument(S[size_t(first)]));
  t->After = ObjectToHandle(FunctionArgument(S[size_t(first + 1)]));
  if (N > 2) {
    const Variant p = S[size_t(Top)]->GetValue();
    if (p.IsArray())
      for (Integer i = VarArrayLowBound(p, 1), h = VarArrayHighBound(p, 1); i <= h; ++i)
        t->Params.push_back(p.GetElement({i}));
    else
      t->Params.push_back(p);
  }
  Start(Sender, t.release());
}

// SetTimeout(AFunction, TimeOut): the call's object, for ClearInterval.
void SetTimeoutFunc(THtScriptParser* Sender, TScriptStack& S, Integer Top, Integer N, Variant& Res) {
  CheckCount(Sender, u"SetTimeout", N, 2);
  const Integer first = Top - N + 1;
  auto t = std::make_unique<THtAsync>(Sender);
  t->After = ObjectToHandle(FunctionArgument(S[size_t(first)]));
  t->SleepTime = S[size_t(first + 1)]->GetValue().AsInteger();
  Res = VariantFromObject(t.get());
  Start(Sender, t.release());
}

void ClearIntervalFunc(THtScriptParser* Sender, TScriptStack& S, Integer Top, Integer N, Variant&) {
  CheckCount(Sender, u"ClearInterval", N, 1);
  const Variant v = S[size_t(Top - N + 1)]->GetValue();
  // Empty and nil do nothing; any other value that names no object raises.
  bool isRef;
  TObject* o = ReferencedObject(v, isRef);
  if (!isRef) VariantHasObject(v);
  else if (o) Sender->ClearThread(o);
}

}  // namespace

void THtScriptParser::ClearThread(TObject* AThread) {
  for (THtAsync* t : fThreads)
    if (t == AThread) {
      t->Cleared = true;
      t->Event.SetEvent();
    }
}

void RegisterAsyncFunctions(THtScriptParser* Global) {
  Global->RegisterMagicFunc(u"Async", AsyncFunc, 3,
                            u"procedure Async(AsyncFunction, AfterFunction: TObject; Params: Variant)")
      ->MinParamCount = 2;
  Global->RegisterMagicFunc(u"SetTimeout", SetTimeoutFunc, 2,
                            u"function SetTimeout(AFunction: TObject; TimeOut: Integer): TObject")
      ->ResultType = varObject;
  Global->RegisterMagicFunc(u"ClearInterval", ClearIntervalFunc, 1, u"procedure ClearInterval(Timer: TObject)");
}
