// HTML tree building and writing over the 10 MB text of the markup benchmarks.
// The heap counter is the memory the built tree holds per byte of input.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "bench_html.h"
#include "core/htmlnode.h"
#include "rtl/objecthandles.h"

#include <memory>
#include <vector>

namespace {

const String& Text() {
  static const String text = UTF8ToString(BenchHtml());
  return text;
}

void BM_ParseAndWriteHtml(benchmark::State& state) {
  const String& text = Text();
  double heap = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    THtmlNode root;
    root.Parse(text);
    heap = double(HeapInUse() - before);
    String html = root.GetOuterHTML();
    benchmark::DoNotOptimize(html.data());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(BenchHtml().size()));
  state.counters["tree_heap_per_input_byte"] = heap / double(BenchHtml().size());
}
BENCHMARK(BM_ParseAndWriteHtml)->Unit(benchmark::kMillisecond);

void BM_ParseHtml(benchmark::State& state) {
  const String& text = Text();
  for (auto _ : state) {
    THtmlNode root;
    root.Parse(text);
    benchmark::DoNotOptimize(root.Count());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(BenchHtml().size()));
}
BENCHMARK(BM_ParseHtml)->Unit(benchmark::kMillisecond);

void BM_WriteHtml(benchmark::State& state) {
  THtmlNode root;
  root.Parse(Text());
  for (auto _ : state) {
    String html = root.GetOuterHTML();
    benchmark::DoNotOptimize(html.data());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(BenchHtml().size()));
}
BENCHMARK(BM_WriteHtml)->Unit(benchmark::kMillisecond);

}  // namespace

// Freeing the tree: every node's destructor passes the live-object table's
// filter. Objects with handles elsewhere make the filter non-empty, as while a
// script runs.
void BM_FreeHtmlTree(benchmark::State& state) {
  const String& text = Text();
  std::vector<std::unique_ptr<THtmlNode>> held;
  for (Integer i = 0; i < state.range(0); ++i) {
    held.push_back(std::make_unique<THtmlNode>());
    ObjectToHandle(held.back().get());
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto root = std::make_unique<THtmlNode>();
    root->Parse(text);
    state.ResumeTiming();
    root.reset();
  }
}
BENCHMARK(BM_FreeHtmlTree)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);
