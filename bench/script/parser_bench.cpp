// Host round trip through a parser: set a global by name, run a two-argument
// magic function by name, read the global back. Put beside python3 doing the
// same with a module dict and a function looked up by name
// (tools/check/script_host_speed.sh).
#include <benchmark/benchmark.h>

#include "script/scriptparser.h"

namespace {

void Add2(THtScriptParser*, TScriptStack& s, Integer top, Integer n, Variant& res) {
  res = s[size_t(top - 1)]->FValue + s[size_t(top)]->FValue;
}

void BM_HostRoundTrip(benchmark::State& state) {
  THtScriptParser p(u"");
  p.RegisterMagicFunc(u"Add2", Add2, 2, u"function Add2(a, b)");
  const String name = u"counter", func = u"add2";
  Integer i = 0;
  for (auto _ : state) {
    p.SetVar(name, Variant(i));
    const Variant r = p.RunFunction(func, {p.GetVar(name), Variant(Integer(1))});
    p.SetVar(name, r);
    i = p.GetVar(name).AsInteger();
  }
  benchmark::DoNotOptimize(i);
}
BENCHMARK(BM_HostRoundTrip)->Iterations(1000000);

}  // namespace
