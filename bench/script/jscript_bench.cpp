// JavaScript output of a generated program of N functions (5,000 and 10,000:
// twice the program should take about twice the time), and the strict and the
// tolerant parse of the 5,000-function program. tools/check/script_jscript_speed.sh
// puts node --check of the same output beside it.
#include <benchmark/benchmark.h>

#include "script/script_init.h"
#include "script/scriptparser.h"

namespace {

// The same text as tools/check/script_jscript_speed.sh generates.
String GeneratedProgram(Integer N) {
  String t;
  for (Integer i = 0; i < N; ++i) {
    const String n = IntToStr(i);
    t += u"function f" + n + u"(a, b: integer): integer;\nvar k: integer;\nbegin\n  k := a * 2 + b;\n" +
         u"  if k > 10 then result := k - " + n + u" else result := k + " + n + u";\n" +
         u"  while k > 0 do k := k div 2;\nend;\n";
  }
  t += u"var s: integer;\nbegin\n  s := 0;\n";
  for (Integer i = 0; i < N; i += 100) t += u"  s := s + f" + IntToStr(i) + u"(1, 2);\n";
  return t + u"end;\n";
}

void BM_JscriptEmit(benchmark::State& state) {
  InitializeScript();
  THtScriptParser p(GeneratedProgram(Integer(state.range(0))));
  p.Parse();
  size_t size = 0;
  for (auto _ : state) size = p.AsJScript().size();
  state.counters["chars"] = double(size);
}
BENCHMARK(BM_JscriptEmit)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_JscriptParse(benchmark::State& state) {
  InitializeScript();
  GetScriptGlobal();  // the library is built once, outside the timing
  const String text = GeneratedProgram(5000);
  for (auto _ : state) {
    THtScriptParser p(text);
    p.TolerantMode = state.range(0) != 0;
    p.Parse();
  }
  state.SetLabel(state.range(0) ? "tolerant" : "strict");
}
BENCHMARK(BM_JscriptParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
