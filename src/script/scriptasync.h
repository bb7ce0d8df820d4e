// Asynchronous calls of scripts: Async runs a function and hands its result to
// another, SetTimeout calls a function once after a delay, ClearInterval cancels
// that. Each call is one worker thread that its parser lists until it ends.
#pragma once

#include <vector>

#include "rtl/threads.h"
#include "rtl/variant.h"

class THtScriptParser;
class TScriptFunc;

class THtAsync : public TThread {
  VM_CLASS(THtAsync, TThread)
 public:
  // Suspended, freeing itself when it ends, with ExecAfter as its end handler.
  explicit THtAsync(THtScriptParser* AParser);

  // Only the main thread reads and writes these (the script functions run there).
  Variant Res;
  THtScriptParser* Parser;
  std::vector<Variant> Params;
  // The functions as handles, so a function freed meanwhile is not called.
  Int64 Func = 0;
  Int64 After = 0;
  Integer SleepTime = 0;
  bool Cleared = false;
  // Ends a delay early (cancelled, or the parser went).
  TEvent Event{true, false};

  // On the main thread after Execute: leaves the parser's list and calls After
  // unless cancelled.
  void ExecAfter(TObject* Sender);

 protected:
  void Execute() override;
};

// "Async", "SetTimeout" and "ClearInterval" in the shared library.
void RegisterAsyncFunctions(THtScriptParser* Global);
