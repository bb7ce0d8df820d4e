// Three whole programs: a while loop over 10,000,000 terms, recursive Fibonacci
// of 30, and 200,000 short literals appended to a growing string. Put beside
// python3 and lua5.4 running the same programs (tools/check/script_program_speed.sh).
#include <benchmark/benchmark.h>

#include "script/script_init.h"
#include "script/scriptparser.h"

namespace {

void RunProgram(benchmark::State& state, const char16_t* text, const char16_t* check, Integer expected) {
  InitializeScript();
  THtScriptParser p(text);
  p.Parse();
  for (auto _ : state) p.Run();
  if (check && p.GetVar(check).AsInteger() != expected) state.SkipWithError("wrong result");
}

void BM_ProgramLoop(benchmark::State& state) {
  RunProgram(state,
             u"var i, s: integer; begin i := 0; s := 0; while i < 10000000 do begin s := s + (i and 7); "
             u"i := i + 1 end end;",
             u"s", 35000000);
}
BENCHMARK(BM_ProgramLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProgramCalls(benchmark::State& state) {
  RunProgram(state,
             u"var r: integer; function Fib(n: integer): integer; begin if n < 2 then Result := n else "
             u"Result := Fib(n - 1) + Fib(n - 2) end; begin r := Fib(30) end;",
             u"r", 832040);
}
BENCHMARK(BM_ProgramCalls)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProgramStrings(benchmark::State& state) {
  RunProgram(state,
             u"var s: string; i, n: integer; begin s := ''; i := 0; while i < 200000 do begin "
             u"s := s + 'ab'; i := i + 1 end; n := 0; end;",
             nullptr, 0);
}
BENCHMARK(BM_ProgramStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
