// The script console: millisecond timing and logging for scripts, one per
// parser, seen by scripts as the variable "console".
#pragma once

#include <unordered_map>

#include "rtl/sysutils.h"

class THtScriptParser;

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
  std::unordered_map<String, Int64> FTimes;
};
