// Whole programs from arbitrary text: parsed and compiled, then run while a
// watchdog thread keeps asking the parser to halt, so endless loops end. Every
// text either runs or raises an exception; recursion and nesting are bounded.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "script/script_init.h"
#include "script/scriptparser.h"

namespace {

void Print(THtScriptParser*, TScriptStack& s, Integer top, Integer n, Variant&) {
  for (Integer i = 0; i < n; ++i) (void)VarToStr(s[size_t(top - n + 1 + i)]->GetValue());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  InitializeScript();
  String text;
  for (size_t i = 0; i < size; ++i) text += Char(data[i]);
  THtScriptParser p(text);
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  p.OnGetUnit = [](THtScriptParser*, const String& name, String& unitText) {
    // Units name each other in a ring, so cycles are exercised.
    unitText = u"unit " + name + u"; interface uses u" + IntToStr(Integer(name.size() % 3)) +
               u"; function F" + name + u": integer; implementation function F" + name +
               u": integer; begin Result := 1 end;";
    return name.size() < 4;
  };
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    auto start = std::chrono::steady_clock::now();
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(20)) p.Halt();
    }
  });
  try {
    p.Run();
  } catch (const Exception&) {
  }
  done = true;
  watchdog.join();
  return 0;
}
