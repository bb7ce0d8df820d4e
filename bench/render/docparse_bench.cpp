// A document's parse and first style pass (THtDocument::Parse, which styles the
// tree once): debian-reference's ch09 (390 KB) and a 10 MB page made of the bodies
// of all its pages, with their own sheet linked; and the heap per element.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "core/core_init.h"
#include "debref_page.h"
#include "css/css_init.h"
#include "render/document.h"
#include "rtl/codepages.h"
#include "tests/render/fixedcanvas.h"
#include "benchpages.h"

namespace {

void Initialize() {
  InitializeCore();
  InitializeCSS();
  InitializeRender();
}

// For the benchmarks that parse the page on threads of their own.
const std::string& InitializedTenMBPage() {
  Initialize();
  return DebRefTenMBPage();
}

// Parses bytes as a document read from a file beside the pages (the linked
// sheet loads).
void ParseDocument(const std::string& Bytes, std::unique_ptr<THtDocument>& D) {
  D = std::make_unique<THtDocument>(&TFixedCanvas::ClassInfo());
  D->ClientWidth = 1280;
  D->DeviceWidth = 1280;
  D->CurrentFile = UTF8ToString(std::string(kDebianReferenceDir) + "bench.html");
  D->Parse(AnsiToString(Bytes));
}

Integer Elements(THtDocument& D) {
  Integer n = 0;
  for (THtNode* x = D.NextNode(); x; x = x->NextNode())
    if (!x->Tag().empty()) ++n;
  return n;
}

void Parse(benchmark::State& State, const std::string& Bytes) {
  Initialize();
  Integer n = 0;
  for (auto _ : State) {
    std::unique_ptr<THtDocument> d;
    ParseDocument(Bytes, d);
    State.PauseTiming();
    n = Elements(*d);
    d.reset();
    State.ResumeTiming();
  }
  State.counters["elements"] = n;
  State.counters["bytes"] = double(Bytes.size());
  State.SetBytesProcessed(State.iterations() * int64_t(Bytes.size()));
}

void BM_ParseStyleCh09(benchmark::State& State) {
  Parse(State, ReadBenchFile(std::string(kDebianReferenceDir) + "ch09.en.html"));
}
BENCHMARK(BM_ParseStyleCh09)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ParseStyle10MB(benchmark::State& State) { Parse(State, DebRefTenMBPage()); }
BENCHMARK(BM_ParseStyle10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same pages cut at 1, 2, 4 and 8 MB: the time per byte shows whether a step
// grows faster than the page.
void BM_ParseStyleMB(benchmark::State& State) { Parse(State, DebRefPageOf(size_t(State.range(0)) << 20)); }
BENCHMARK(BM_ParseStyleMB)->RangeMultiplier(2)->Range(1, 8)->Unit(benchmark::kMillisecond)->Iterations(2);

// Heap held by the parsed and styled 10 MB page, per element and per node. The
// page is parsed on a thread of its own: the object pools' free lists are per
// thread, so a document made where earlier ones were freed reuses their objects
// and would show next to nothing.
void BM_DocumentHeapPerElement(benchmark::State& State) {
  const std::string& page = InitializedTenMBPage();
  for (auto _ : State) {
    double n = 0, nodes = 0, held = 0;
    std::thread parser([&] {
      malloc_trim(0);
      const size_t before = HeapInUse();
      std::unique_ptr<THtDocument> d;
      ParseDocument(page, d);
      held = double(HeapInUse() - before);
      n = Elements(*d);
      for (THtNode* x = d->NextNode(); x; x = x->NextNode()) ++nodes;
    });
    parser.join();
    State.counters["elements"] = n;
    State.counters["nodes"] = nodes;
    State.counters["bytes_per_element"] = held / n;
    State.counters["bytes_per_node"] = held / nodes;
  }
}
BENCHMARK(BM_DocumentHeapPerElement)->Unit(benchmark::kMillisecond)->Iterations(1);

// The 10 MB page parsed twice on a fresh thread, the first tree freed before the
// second parse: first_ms is a parse into a heap and object pools nothing has used
// yet, second_ms one into the memory the first tree left (thread CPU times).
// After the heap per element: the pools' objects this thread frees go to every
// later thread.
double ThreadCPUms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_ParseStyle10MBTwice(benchmark::State& State) {
  const std::string& page = InitializedTenMBPage();
  for (auto _ : State) {
    double ms[2] = {0, 0};
    std::thread parser([&] {
      for (double& m : ms) {
        std::unique_ptr<THtDocument> d;
        const double t0 = ThreadCPUms();
        ParseDocument(page, d);
        m = ThreadCPUms() - t0;
      }
    });
    parser.join();
    State.counters["first_ms"] = ms[0];
    State.counters["second_ms"] = ms[1];
  }
}
BENCHMARK(BM_ParseStyle10MBTwice)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
