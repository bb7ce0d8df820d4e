// The parser's debugging control: the debugger mode, the stepping commands,
// breakpoints, the step check before each expression and the wait while paused.
#include "rtl/threads.h"
#include "rtl/timing.h"
#include "script/scriptexpression.h"
#include "script/scriptparser.h"

// Takes ownership of the new hook and deletes the one it replaces. The atomic exchange hands each
// old pointer to one caller only, so two callers cannot both delete it. Setting the current hook
// again must not delete it, hence the comparison.
void SetScriptDebugger(THtScriptDebugger* ADebugger) {
  THtScriptDebugger* old = scriptdebug_detail::gHook.exchange(ADebugger, std::memory_order_acq_rel);
  if (old != ADebugger) delete old;
}

// ---- The hook's operations that a debugger provides ------------------------------

bool THtScriptDebugger::Paused() { throw EAbstractError(); }
std::vector<Byte> THtScriptDebugger::GetLinesAttributes(const String&) { throw EAbstractError(); }
void THtScriptDebugger::ToggleBreakpoint(const String&, Integer) { throw EAbstractError(); }
THtXMLNode* THtScriptDebugger::GetBreakpoints() { throw EAbstractError(); }
void THtScriptDebugger::SetBreakpoint(const String&, Integer, Integer, const String&, const String&) {
  throw EAbstractError();
}
String THtScriptDebugger::GetDebugVariable(const String&) { throw EAbstractError(); }
String THtScriptDebugger::GetDebugObject(Int64, Integer) { throw EAbstractError(); }
void THtScriptDebugger::ContinueExecution() { throw EAbstractError(); }
void THtScriptDebugger::RuntoCursor(const String&, Integer) { throw EAbstractError(); }
void THtScriptDebugger::RunUntilReturn() { throw EAbstractError(); }
void THtScriptDebugger::StepOver() { throw EAbstractError(); }
void THtScriptDebugger::TraceInto() { throw EAbstractError(); }
String THtScriptDebugger::Evaluate(const String&) { throw EAbstractError(); }
void THtScriptDebugger::GetStack(TStrings*) { throw EAbstractError(); }

// ---- Mode and stepping commands --------------------------------------------------

void THtScriptParser::SetDebuggerMode(THtScriptDebuggerMode Value) {
  // The exchange returns the mode that was replaced, so the hook hears only of real changes: going
  // from sdmStepOver to sdmPaused calls OnPause, while setting sdmPaused twice calls it once. The
  // mode changes even when there is no hook.
  const THtScriptDebuggerMode old = fDebuggerMode.exchange(Value, std::memory_order_acq_rel);
  THtScriptDebugger* d = ScriptDebugger();
  if (!d) return;
  if (Value == sdmPaused && old != sdmPaused) d->OnPause(this);
  else if (old == sdmPaused && Value != sdmPaused) d->OnResume(this);
}

// Position and call depth are stored before the mode is switched, because DebugCheckHooked
// compares against them as soon as it sees the new mode.
void THtScriptParser::StepOver() {
  fDebugLastExecutedLine = CurrentLine();
  fDebugLastExecutedPos = CurrentPos();
  fDebugLastStackCount = fCallDepth.load();
  SetDebuggerMode(sdmStepOver);
}

// Stores the unit instead of the depth: a step may enter a call, and the same line number in
// another unit must count as a new place.
void THtScriptParser::TraceInto() {
  fDebugLastExecutedLine = CurrentLine();
  fDebugLastExecutedPos = CurrentPos();
  fDebugLastExecutedUnit = CurrentUnit();
  SetDebuggerMode(sdmTraceInto);
}

// The step check compares units by pointer, so the name is turned into its unit object here.
void THtScriptParser::RuntoCursor(const String& AUnitName, Integer ALine) {
  fDebugRuntoUnit = GetOrCreateUnit(AUnitName);
  fDebugRuntoLine = ALine;
  SetDebuggerMode(sdmGotoLine);
}

// Has no effect while debugging is disabled; otherwise the next step check pauses, whatever its
// line.
void THtScriptParser::RuntoFirstLine() {
  if (DebuggerMode() != sdmDisabled) SetDebuggerMode(sdmGotoFirstLine);
}

void THtScriptParser::RunUntilReturn() {
  fDebugLastExecutedLine = CurrentLine();
  fDebugLastExecutedPos = CurrentPos();
  fDebugLastExecutedUnit = CurrentUnit();
  fDebugLastStackCount = fCallDepth.load();
  SetDebuggerMode(sdmUntilReturn);
}

// ---- Breakpoints -----------------------------------------------------------------

THtBreakpoint* THtScriptParser::AddBreakPoint(const String& AUnitName, Integer ALine, Integer APassCount,
                                              const String& ACondition) {
  return GetOrCreateUnit(AUnitName)->AddBreakPoint(ALine, APassCount, ACondition);
}

void THtScriptParser::ToggleBreakpoint(const String& AUnitName, Integer ALine) {
  GetOrCreateUnit(AUnitName)->ToggleBreakpoint(ALine);
}

bool THtScriptParser::HasCodeAt(const String& AUnitName, Integer ALine) {
  return GetOrCreateUnit(AUnitName)->HasCodeAt(ALine);
}

void THtScriptParser::RemoveBreakpoint(const String& AUnitName, Integer ALine) {
  GetOrCreateUnit(AUnitName)->RemoveBreakpoint(ALine);
}

// The counter rises on each arrival, before the condition is looked at. With PassCount 3 the first
// two arrivals run on, and the third and later ones stop if the condition agrees. A PassCount of 0
// or 1 holds nothing back.
bool THtScriptParser::BreakpointHit(THtBreakpoint* B) {
  ++B->Counter;
  if (B->Counter < B->PassCount) return false;
  if (B->Condition.empty()) return true;
  // A condition that does not parse or fails stops nothing: a debugger's typo
  // must not end the script it watches.
  try {
    const Variant v = Evaluate(B->Condition);
    // Only a boolean true stops the script; a condition that yields the number 1 does not.
    return v.VType() == varBoolean && v.AsBoolean();
  } catch (Exception&) {
    return false;
  }
}

// Searches the call frames from the innermost outwards, then the locals of RaisingFunc, then the
// parser's own lookup, so an inner local hides an outer variable of the same name.
TExVariable* THtScriptParser::GetDebugVariable(const String& Name) {
  for (size_t i = DebugStack.size(); i-- > 0;)
    if (TExVariables* locals = DebugStack[i]->LocalVars.get())
      if (TExVariable* v = locals->GetVariable(Name, false)) return v;
  if (RaisingFunc && RaisingFunc->LocalVars)
    if (TExVariable* v = RaisingFunc->LocalVars->GetVariable(Name, false)) return v;
  return FindVariable(Name, false);
}

// ---- The step check --------------------------------------------------------------

void THtScriptParser::DebugCheckHooked() {
  // The mode is read once, so the whole pause decision rests on one value even if another thread
  // changes it meanwhile.
  const THtScriptDebuggerMode mode = DebuggerMode();
  if (mode == sdmDisabled) return;
  const auto* e = static_cast<const TScriptExpression*>(CurrentExpression.load(std::memory_order_relaxed));
  const Integer line = e ? e->Line : -1;
  const Integer pos = e ? e->ScriptPos : -1;
  THtScriptUnit* unit = e && e->ScriptUnit ? e->ScriptUnit : MainUnit;
  bool pause = false;
  switch (mode) {
    case sdmStepOver: {
      // Deeper calls run through; a return to the caller stops there.
      const Integer depth = fDebugLastStackCount;
      pause = !((line == fDebugLastExecutedLine && pos < fDebugLastExecutedPos) ||
                (depth >= 0 && fCallDepth.load(std::memory_order_relaxed) > depth));
      break;
    }
    case sdmTraceInto:
      pause = line != fDebugLastExecutedLine || unit != fDebugLastExecutedUnit || pos >= fDebugLastExecutedPos;
      break;
    case sdmGotoLine: pause = line == fDebugRuntoLine && unit == fDebugRuntoUnit; break;
    case sdmGotoFirstLine: pause = true; break;
    // Strictly less: a command given at depth 3 pauses at the first expression checked at depth 2
    // or below.
    case sdmUntilReturn: pause = fCallDepth.load(std::memory_order_relaxed) < fDebugLastStackCount; break;
    default: break;
  }
  // A hook that raises must not leave the parser paused for good (it could
  // never be freed).
  try {
    // A breakpoint is counted once per pass over its line. Going from position 100 to 110 on the
    // same line is still the same pass, but a position that does not advance, as when a loop comes
    // round, counts as a new arrival.
    if (pause) SetDebuggerMode(sdmPaused);
    else if (mode != sdmPaused && unit && unit->MayBreakAt(line) &&
             (line != fDebugBreakLine || unit != fDebugBreakUnit || pos <= fDebugBreakPos))
      if (THtBreakpoint* b = unit->GetBreakpointAt(line))
        if (BreakpointHit(b)) SetDebuggerMode(sdmPaused);
    fDebugBreakLine = line;
    fDebugBreakPos = pos;
    fDebugBreakUnit = unit;
    // The hook is fetched again on each turn because it can be replaced or removed during the
    // pause. The halted case goes through SetDebuggerMode so that the hook gets OnResume; without
    // a hook there is nobody to tell, so the mode is stored directly.
    while (DebuggerMode() == sdmPaused) {
      THtScriptDebugger* d = ScriptDebugger();
      // Without a hook nothing could end the pause; a halted script stops.
      if (!d) {
        fDebuggerMode = sdmNone;
        break;
      }
      if (Halted()) {
        SetDebuggerMode(sdmNone);
        break;
      }
      // The main thread must keep handling messages, or a command that ends the pause could not be
      // delivered through them. Other threads just poll the mode.
      if (IsMainThread()) d->ProcessMessages(this);
      else Sleep(10);
    }
  } catch (...) {
    // Stored directly, since SetDebuggerMode would call OnResume on the hook and could raise again
    // inside this handler.
    fDebuggerMode = sdmNone;
    throw;
  }
}
