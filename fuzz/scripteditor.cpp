// Editor and debugger requests over arbitrary script text: the text (up to the
// first zero byte) is parsed, tolerant or strict by the flag byte; the next
// part (up to a second zero byte) is a breakpoint condition set on every line
// with code and tested once; every two bytes after it are a position asked for
// completion, variable completion, a call hint, the token and the expression.
// A watchdog halts conditions that call script code that does not end.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "script/script_init.h"
#include "script/scriptexpression.h"
#include "script/scriptparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  InitializeScript();
  const bool tolerant = data[0] & 1;
  size_t i = 1;
  String text, condition;
  for (; i < size && data[i]; ++i) text += Char(data[i]);
  for (++i; i < size && data[i]; ++i) condition += Char(data[i]);
  ++i;
  THtScriptParser p(text);
  p.TolerantMode = tolerant;
  try {
    p.Parse();
  } catch (const Exception&) {
  }
  THtScriptUnit* u = p.MainUnit;
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    const auto start = std::chrono::steady_clock::now();
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(20)) p.Halt();
    }
  });
  for (Integer line = -1; line <= Integer(text.size()) + 1; ++line)
    if (THtBreakpoint* b = p.AddBreakPoint(u"program", line, line % 3, condition)) (void)p.BreakpointHit(b);
  done = true;
  watchdog.join();
  p.ToggleBreakpoint(u"Program", 0);
  p.RemoveBreakpoint(u"unknown", 1);
  (void)u->GetLinesAttributes();
  const Integer span = Integer(text.size()) + 3;
  for (; i + 1 < size; i += 2) {
    const Integer pos = Integer(data[i] | (data[i + 1] << 8)) % span;
    std::vector<String> l;
    p.GetCompletionAt(u, pos, l, pos % 3 ? String() : u"a");
    p.GetVariableCompletionAt(u, pos, l, String());
    (void)p.GetFunctionHintAt(u, pos);
    (void)p.GetTokenAt(u, pos);
    TScriptExpression* ex = nullptr;
    Integer item = 0;
    if (p.GetExpressionAt(u, pos, ex, item) && (item < 0 || item >= ex->ItemsCount())) __builtin_trap();
    TScriptFunc* f = nullptr;
    p.GetFunctionAt(u, pos, f);
  }
  return 0;
}
