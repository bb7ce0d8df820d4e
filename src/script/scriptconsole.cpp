#include "script/scriptconsole.h"

#include <chrono>

#include "script/scriptparser.h"

VM_IMPLEMENT_CLASS(THtConsole)

Int64 THtConsole::GetTicks() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void THtConsole::Time(const String& Label) { FTimes.emplace(Label, GetTicks()); }

Int64 THtConsole::TimeEnd(const String& Label) {
  auto it = FTimes.find(Label);
  if (it == FTimes.end()) return -1;
  const Int64 elapsed = GetTicks() - it->second;
  FTimes.erase(it);
  return elapsed;
}

void THtConsole::Log(Integer MessageType, const String& Text) {
  if (THtScriptDebugger* d = ScriptDebugger())
    d->OnConsoleLog(FParser, THtConsoleMessageType(std::clamp(MessageType, 0, Integer(cmtError))), Text);
}
