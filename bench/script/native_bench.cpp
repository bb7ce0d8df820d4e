// Scripts calling native objects: 1,000,000 script calls of a method with one
// text argument and as many property reads (a for loop in a program), a
// reflected method through its fast caller, a general three-argument invoke
// and the same direct C++ call. Put beside python3 running o.m(s), o.p and
// getattr(o, name)(a, b, c) (tools/check/script_native_speed.sh).
#include <benchmark/benchmark.h>

#include "rtti/rttitypes.h"
#include "script/scriptnative.h"
#include "script/scriptstatements.h"

namespace {

// Times script code that reaches a native object against other ways of calling the same methods.
// The VM_RTTI block registers the members under names, and those names are what the programs and
// GetMethod look up. Three benchmarks hand a program text to RunProgram, two fetch a reflected
// method and pass it a hand-built stack of TExVariable pointers, and one calls Echo from C++.
class TBenchObject : public TObject {
  VM_CLASS(TBenchObject, TObject)
 public:
  Integer FCount = 0;
  String FName = u"bench";
  // Kept out of line so that BM_DirectCall pays for a real call instead of having the body folded
  // into its loop.
  __attribute__((noinline)) String Echo(const String& S) {
    ++FCount;
    return S;
  }
  __attribute__((noinline)) Integer Three(Integer A, const String& B, double C) {
    // Integer(C) drops the fraction: the arguments 1, "xy" and 2.5 used below give 1 + 2 + 2 = 5.
    return A + Integer(B.size()) + Integer(C);
  }
};

VM_IMPLEMENT_CLASS(TBenchObject)

}  // namespace

VM_RTTI(TBenchObject, u"Bench") {
  R.Property(u"Name", &TBenchObject::FName, mvPublic);
  R.Method(u"Echo", &TBenchObject::Echo, {u"S"});
  R.Method(u"Three", &TBenchObject::Three, {u"A", u"B", u"C"});
}

namespace {

// Parsing happens once, before the timed loop, so the figure covers execution alone. The object is
// declared before the parser and so outlives it.
void RunProgram(benchmark::State& state, const char16_t* Text) {
  TBenchObject o;
  THtScriptParser p(Text);
  p.RegisterObject(u"o", &o);
  p.Parse();
  for (auto _ : state) p.Run();
  benchmark::DoNotOptimize(o.FCount);
}

void BM_ScriptMethodCall(benchmark::State& state) {
  RunProgram(state, u"var i: integer; s: string; begin s := 'abc'; for i := 1 to 1000000 do o.Echo(s); end;");
}
BENCHMARK(BM_ScriptMethodCall)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScriptPropertyRead(benchmark::State& state) {
  RunProgram(state, u"var i: integer; s: string; begin for i := 1 to 1000000 do s := o.Name; end;");
}
BENCHMARK(BM_ScriptPropertyRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// Touches no native object: its time is the loop plus an integer-to-string assignment, which helps
// to judge how much of the two figures above is loop.
void BM_ScriptEmptyLoop(benchmark::State& state) {
  RunProgram(state, u"var i: integer; s: string; begin for i := 1 to 1000000 do s := i; end;");
}
BENCHMARK(BM_ScriptEmptyLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReflectedFastCall(benchmark::State& state) {
  TBenchObject o;
  THtRTTIMethod m(TRttiContext().GetType(&TBenchObject::ClassInfo())->GetMethod(u"Echo"));
  TExVariable arg;
  arg.FValue = Variant(String(u"abc"));
  TScriptStack stack{&arg};
  Variant res;
  for (auto _ : state) m.DoSimpleCaller(&o, stack, 0, res);
  benchmark::DoNotOptimize(res);
}
BENCHMARK(BM_ReflectedFastCall);

void BM_DirectCall(benchmark::State& state) {
  TBenchObject o;
  const String s = u"abc";
  Variant res;
  for (auto _ : state) res = Variant(o.Echo(s));
  benchmark::DoNotOptimize(res);
}
BENCHMARK(BM_DirectCall);

void BM_GeneralInvokeThreeArguments(benchmark::State& state) {
  TBenchObject o;
  THtRTTIMethod m(TRttiContext().GetType(&TBenchObject::ClassInfo())->GetMethod(u"Three"));
  TExVariable a, b, c;
  a.FValue = Variant(Integer(1));
  b.FValue = Variant(String(u"xy"));
  c.FValue = Variant(2.5);
  TScriptStack stack{&a, &b, &c};
  Variant res;
  // The 3 is the argument count and the 2 is the index of the last argument on the stack.
  for (auto _ : state) m.DoInvoke(&o, 3, stack, 2, res, nullptr);
  benchmark::DoNotOptimize(res);
}
BENCHMARK(BM_GeneralInvokeThreeArguments);

}  // namespace
