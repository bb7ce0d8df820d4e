// The standard library's routines from a script loop: 1,000,000 rounds each
// calling IntToStr, Copy, Pos, Format and FormatDateTime, and 1,000,000 rounds of
// s.ToUpper, s.IndexOf and n.ToString through the value helpers. Put beside
// python3's str(), slicing, find, % formatting and strftime, and str.upper,
// str.find and str(), in the same run (tools/check/script_library_speed.sh).
#include <benchmark/benchmark.h>

#include "script/script_init.h"
#include "script/scriptparser.h"

namespace {

void BM_LibraryRoutines(benchmark::State& state) {
  InitializeScript();
  THtScriptParser p(
      u"var i, n: integer; s, t: string; begin n := 0; s := 'the quick brown fox'; "
      u"for i := 1 to 1000000 do begin t := IntToStr(i); t := Copy(s, 5, 5) + t; n := n + Pos('x', t); "
      u"t := Format('%d-%s', [i, t]); t := FormatDateTime('yyyy-mm-dd', 45000 + i mod 1000); "
      u"n := n + Length(t) end end;");
  p.Parse();
  for (auto _ : state) p.Run();
  if (p.GetVar(u"n").AsInt64() != 10000000) state.SkipWithError("wrong result");
}
BENCHMARK(BM_LibraryRoutines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibraryHelpers(benchmark::State& state) {
  InitializeScript();
  THtScriptParser p(
      u"var i, n: integer; s, t: string; begin n := 0; s := 'the quick brown fox'; "
      u"for i := 1 to 1000000 do begin t := s.ToUpper; n := n + s.IndexOf('fox'); t := i.ToString; "
      u"n := n + Length(t) end end;");
  p.Parse();
  for (auto _ : state) p.Run();
  if (p.GetVar(u"n").AsInt64() != 16000000 + 5888896) state.SkipWithError("wrong result");
}
BENCHMARK(BM_LibraryHelpers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
