// Flex layout through the Cairo back end: a wrapping row of 2,000 text items and
// a column of 500, laid out again at 600 px and 800 px by turns (a window
// resize). The chromium counterpart is bench/render/flex_chromium.py, whose page
// is the same.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cairodoc.h"

namespace {

// Keep in step with flex_chromium.py.
std::string FlexPage(int RowItems, int ColumnItems) {
  std::string s =
      "<!DOCTYPE html><html><head><style>body{margin:0;font:14px 'DejaVu Sans'}"
      ".r{display:flex;flex-wrap:wrap}.c{display:flex;flex-direction:column}"
      ".r>div{flex:1 1 auto;padding:2px}.c>div{padding:2px}</style></head><body><div class=r>";
  for (int i = 0; i < RowItems; ++i) s += "<div>item " + std::to_string(i) + "</div>";
  s += "</div><div class=c>";
  for (int i = 0; i < ColumnItems; ++i) s += "<div>entry " + std::to_string(i) + " of the column</div>";
  return s + "</div></body></html>";
}

void BM_FlexRowAndColumnResize(benchmark::State& State) {
  auto d = OpenOnCairo(FlexPage(2000, 500), "/tmp/flex.html");
  d->CalcSize(800, 600);
  bool wide = true;
  for (auto _ : State) {
    d->CalcSize(wide ? 600 : 800, 600);
    wide = !wide;
  }
  State.counters["height"] = d->DocumentHeight;
}
BENCHMARK(BM_FlexRowAndColumnResize)->Unit(benchmark::kMillisecond);

}  // namespace
