/*
 * Gives scripts a console object whose members are matched by name when a call arrives. The
 * handler reads the arguments from the parser's stack and passes them to the timer map or, as text
 * with a level, to the debugger hook. A timer is kept under its label until timeEnd removes it, so
 * time has to run first for timeEnd to report anything.
 */
#include "script/scriptconsole.h"

#include <chrono>

#include "script/scriptparser.h"

VM_IMPLEMENT_CLASS(THtConsole)
VM_IMPLEMENT_CLASS(TTimeObject)

Int64 THtConsole::GetTicks() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void THtConsole::Time(const String& Label) {
  if (!FTimes.count(Label)) FTimes.emplace(Label, std::make_unique<TTimeObject>(GetTicks()));
}

Int64 THtConsole::TimeEnd(const String& Label) {
  auto it = FTimes.find(Label);
  if (it == FTimes.end()) return -1;
  const Int64 elapsed = GetTicks() - it->second->Ticks;
  FTimes.erase(it);
  return elapsed;
}

// A negative type becomes 0 and one above cmtError becomes cmtError, so the cast yields a level
// within the range.
void THtConsole::Log(Integer MessageType, const String& Text) {
  if (THtScriptDebugger* d = ScriptDebugger())
    d->OnConsoleLog(FParser, THtConsoleMessageType(std::clamp(MessageType, 0, Integer(cmtError))), Text);
}

namespace {

// The members of the console object; other names resolve as usual.
bool ConsoleMember(THtScriptParser* Sender, TObject* Instance, const String& MethodName, TScriptStack& Params,
                   Integer StackTop, Integer AParamCount, bool IsSetter, Variant& Res) {
  if (IsSetter) return false;
  auto* c = static_cast<THtConsole*>(Instance);
  // The arguments fill the top AParamCount slots: with StackTop 5 and two arguments, arg(0) is
  // slot 4 and arg(1) is slot 5. A missing argument reads as an empty variant.
  auto arg = [&](Integer i) { return i < AParamCount ? Params[size_t(StackTop - AParamCount + 1 + i)]->GetValue() : Variant(); };
  const String name = LowerCase(MethodName);
  const Variant last = AParamCount > 0 ? arg(AParamCount - 1) : Variant();
  if (name == u"assert") {
    const Variant cond = arg(0);
    // Only a false boolean or a numeric zero fails the assertion; a value that is neither passes.
    const bool isFalse = cond.VType() == varBoolean ? !cond.RawBoolean() : VarIsNumeric(cond) && cond.AsDouble() == 0;
    if (isFalse) {
      const String msg = VarToStr(arg(1));
      c->Log(cmtError, msg);
      Sender->RuntimeError(u"Assertion failed: " + msg);
    }
    return true;
  }
  if (name == u"time") {
    c->Time(VarToStr(arg(0)));
    return true;
  }
  if (name == u"timeend") {
    const String label = VarToStr(arg(0));
    const Int64 ms = c->TimeEnd(label);
    // A label without a running timer gives -1 and logs nothing.
    if (ms >= 0) c->Log(cmtInfo, label + u": " + IntToStr(ms) + u"ms");
    return true;
  }
  static const struct {
    const char16_t* Name;
    THtConsoleMessageType Level;
  } levels[] = {{u"log", cmtLog}, {u"info", cmtInfo}, {u"warn", cmtWarn}, {u"error", cmtError}};
  for (const auto& l : levels)
    if (name == l.Name) {
      // Only the last argument is written: log("a", "b") logs "b".
      c->Log(l.Level, VarToStr(last));
      return true;
    }
  return false;
}

}  // namespace

void RegisterConsoleClass(THtScriptGlobal* Global) {
  Global->RegisterClass(u"Create()", CreateThroughClass, &THtConsole::ClassInfo())->SetGenericHandler(ConsoleMember);
}
