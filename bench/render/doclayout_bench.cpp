// Document layout through the Cairo back end: debian-reference's ch01 with its
// tables taken out, laid out at 800 px and then at 600 px (a window resize), a
// layout again with nothing changed (RecalcLayout), and the 10 MB page of the
// parse benchmark (tables out) at 800 px. The chromium counterpart of the resize
// is bench/render/doclayout_chromium.py.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "cairodoc.h"
#include "bigpage.h"
#include "tests/render/tables_out.h"
#include "benchpages.h"

namespace {

std::unique_ptr<THtDocument> Open(const std::string& Bytes) {
  return OpenOnCairo(Bytes, std::string(kDebianReferenceDir) + "bench.html");
}

const std::string& Ch01() {
  static const std::string s = TablesOut(ReadBenchFile(std::string(kDebianReferenceDir) + "ch01.en.html"));
  return s;
}

void BM_LayoutCh01At800Then600(benchmark::State& State) {
  auto d = Open(Ch01());
  d->CalcSize(800, 600);
  const Integer h800 = d->DocumentHeight;
  for (auto _ : State) {
    d->CalcSize(800, 600);
    d->CalcSize(600, 600);
  }
  State.counters["height800"] = h800;
  State.counters["height600"] = d->DocumentHeight;
}
BENCHMARK(BM_LayoutCh01At800Then600)->Unit(benchmark::kMillisecond);

void BM_LayoutCh01Resize(benchmark::State& State) {
  auto d = Open(Ch01());
  bool wide = true;
  for (auto _ : State) {
    d->CalcSize(wide ? 600 : 800, 600);
    wide = !wide;
  }
}
BENCHMARK(BM_LayoutCh01Resize)->Unit(benchmark::kMillisecond);

void BM_RecalcLayoutCh01(benchmark::State& State) {
  auto d = Open(Ch01());
  d->CalcSize(800, 600);
  for (auto _ : State) d->RecalcLayout();
}
BENCHMARK(BM_RecalcLayoutCh01)->Unit(benchmark::kMillisecond);

void BM_Layout10MB(benchmark::State& State) {
  const std::string page = DebrefTenMBPage();
  auto d = Open(page);
  for (auto _ : State) d->CalcSize(800, 600);
  State.counters["height"] = d->DocumentHeight;
  State.counters["bytes"] = double(page.size());
}
BENCHMARK(BM_Layout10MB)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
