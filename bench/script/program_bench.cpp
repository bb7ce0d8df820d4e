// Whole programs: a while loop over 10,000,000 terms, recursive Fibonacci of
// 30, 200,000 short literals appended to a growing string, a list built with
// s := s + w + ',' (beside python3: tools/check/script_concat_speed.sh), a for
// loop summing 10,000,000 integers, a 20-label case over 1,000,000 values and a for-in loop
// over a 1,000,000-string list summing the lengths. Put beside python3 and lua5.4
// running the same programs (tools/check/script_program_speed.sh).
#include <benchmark/benchmark.h>

#include <functional>

#include "rtl/stringlist.h"
#include "script/script_init.h"
#include "script/scriptparser.h"

namespace {

void RunProgram(benchmark::State& state, const char16_t* text, const char16_t* check, Int64 expected,
                const std::function<void(THtScriptParser&)>& prepare = nullptr) {
  InitializeScript();
  THtScriptParser p(text);
  if (prepare) prepare(p);
  if (!p.MainTree()) p.Parse();
  for (auto _ : state) p.Run();
  if (check && p.GetVar(check).AsInt64() != expected) state.SkipWithError("wrong result");
}

void BM_ProgramLoop(benchmark::State& state) {
  RunProgram(state,
             u"var i, s: integer; begin i := 0; s := 0; while i < 10000000 do begin s := s + (i and 7); "
             u"i := i + 1 end end;",
             u"s", 35000000);
}
BENCHMARK(BM_ProgramLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same loop with a debugger hook installed and 100 breakpoints on lines of
// a routine that never runs: the cost of the step check on every expression.
class TBenchDebugger : public THtScriptDebugger {
 public:
  void ProcessMessages(THtScriptParser* Sender) override { Sender->Continue(); }
};

void BM_ProgramLoopHooked(benchmark::State& state) {
  String text = u"var i, s: integer;\nprocedure unused;\nbegin\n";
  for (int l = 0; l < 100; ++l) text += u"  s := " + IntToStr(l) + u";\n";
  text += u"end;\nbegin i := 0; s := 0; while i < 10000000 do begin s := s + (i and 7); i := i + 1 end end;";
  SetScriptDebugger(new TBenchDebugger);
  RunProgram(state, text.c_str(), u"s", 35000000, [](THtScriptParser& p) {
    p.Parse();
    for (Integer l = 3; l < 103; ++l)
      if (!p.AddBreakPoint(u"program", l, 0, String())) std::abort();
  });
  SetScriptDebugger(nullptr);
}
BENCHMARK(BM_ProgramLoopHooked)->Unit(benchmark::kMillisecond)->Iterations(3);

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

// A list built as text: s := s + w + ',' for 20,000 words (and 200,000), each
// pass a sum of three operands into the variable that is its first.
void BM_ProgramConcatChain(benchmark::State& state) {
  const String n = IntToStr(Integer(state.range(0)));
  const String text = u"var s, w: string; i, n: integer; begin s := ''; w := 'word'; for i := 1 to " + n +
                      u" do s := s + w + ','; n := Length(s) end;";
  RunProgram(state, text.c_str(), u"n", state.range(0) * 5);
}
BENCHMARK(BM_ProgramConcatChain)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProgramForTo(benchmark::State& state) {
  RunProgram(state, u"var i: integer; s: int64; begin s := 0; for i := 1 to 10000000 do s := s + i end;", u"s",
             50000005000000);
}
BENCHMARK(BM_ProgramForTo)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProgramCase(benchmark::State& state) {
  String text = u"var i, s: integer; begin s := 0; for i := 0 to 999999 do case i mod 20 of ";
  for (int l = 0; l < 20; ++l) text += IntToStr(l) + u": s := s + " + IntToStr(l + 1) + u"; ";
  text += u"end end;";
  // Each block of 20 values adds 1 + 2 + ... + 20.
  RunProgram(state, text.c_str(), u"s", 50000 * 210);
}
BENCHMARK(BM_ProgramCase)->Unit(benchmark::kMillisecond)->Iterations(3);

// The length of a string, the bench's own routine.
void LengthOf(THtScriptParser*, TScriptStack& s, Integer top, Integer, Variant& Res) {
  Res = Variant(Integer(s[size_t(top)]->GetValue().AsString().size()));
}

void BM_ProgramForInStrings(benchmark::State& state) {
  TStringList list;
  Int64 total = 0;
  for (Integer i = 0; i < 1000000; ++i) {
    list.Add(u"item" + IntToStr(i));
    total += Int64(list.Strings(i).size());
  }
  RunProgram(state, u"var s: string; n: integer; begin n := 0; for s in list do n := n + Length(s) end;", u"n",
             total, [&](THtScriptParser& p) {
               p.RegisterMagicFunc(u"length", LengthOf, 1, u"function Length(s: string): integer");
               p.RegisterObject(u"list", &list);
             });
}
BENCHMARK(BM_ProgramForInStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
