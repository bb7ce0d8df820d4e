// The script console: millisecond timing and logging for scripts, one per
// parser, seen by scripts as the variable "console".
#pragma once

#include <memory>
#include <unordered_map>

#include "rtl/sysutils.h"

class THtScriptParser;
class THtScriptGlobal;

// The start of one running timer.
class TTimeObject : public TObject {
  VM_CLASS(TTimeObject, TObject)
 public:
  explicit TTimeObject(Int64 ATicks = 0) : Ticks(ATicks) {}
  Int64 Ticks;
};

class THtConsole : public TObject {
  VM_CLASS(THtConsole, TObject)
 public:
  explicit THtConsole(THtScriptParser* AParser = nullptr) : FParser(AParser) {}
  // Milliseconds of a monotonic clock.
  Int64 GetTicks() const;
  // Starts the timer of a label; a running one keeps its start.
  void Time(const String& Label);
  // Milliseconds since the label's Time, removing the timer; -1 when none runs.
  Int64 TimeEnd(const String& Label);
  // Hands a message to the debugger hook (nothing happens without one).
  void Log(Integer MessageType, const String& Text);
  Integer TimerCount() const { return Integer(FTimes.size()); }

 private:
  THtScriptParser* FParser;
  std::unordered_map<String, std::unique_ptr<TTimeObject>> FTimes;
};

// Registers THtConsole in the library with the members scripts call on it:
// assert, time, timeEnd, log, info, warn and error.
void RegisterConsoleClass(THtScriptGlobal* Global);
