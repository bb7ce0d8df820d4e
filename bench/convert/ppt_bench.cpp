// The binary presentation reader over a deck: its text and its styled HTML in
// process, then officeprobe --text and catppt over the same file as whole
// processes in the same run. The file is $PPT_BENCH_FILE (tools/check/ppt_speed.sh
// makes a 200-slide deck with LibreOffice), else the five-slide fixture; the probe
// is $PPT_BENCH_PROBE.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "benchinput.h"
#include "core/core_init.h"
#include "pdf/readers_init.h"
#include "slides/pptdocument.h"

namespace {

struct TPPTBenchInput {
  std::string Path;
  TBytes Bytes;
  TPPTBenchInput() {
    InitializeCore();
    InitializeDocumentReaders();
    ReadBenchFile("PPT_BENCH_FILE", Path, Bytes, "tests/fixtures/ppt/deck.ppt");
  }
};

const TPPTBenchInput& PPTBenchFile() {
  static const TPPTBenchInput input;
  return input;
}

void RunPPT(benchmark::State& state, bool ATextOnly) {
  const TBytes& bytes = PPTBenchFile().Bytes;
  if (bytes.empty()) {
    state.SkipWithError("no presentation");
    return;
  }
  for (auto _ : state) {
    TPowerPointDocument doc;
    doc.SetTextOnly(ATextOnly);
    doc.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(ATextOnly ? doc.GetText(THtTextCallback()).size() : doc.GetStyledHTML().size());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(bytes.size()));
}

void BM_PPTText(benchmark::State& state) { RunPPT(state, true); }
BENCHMARK(BM_PPTText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PPTStyledHTML(benchmark::State& state) { RunPPT(state, false); }
BENCHMARK(BM_PPTStyledHTML)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whole processes over the same file.
void RunPPTProcess(benchmark::State& state, const std::string& ACommand) {
  const std::string cmd = ACommand + " '" + PPTBenchFile().Path + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(system(cmd.c_str()));
}

void BM_PPTProbeText(benchmark::State& state) {
  const char* probe = getenv("PPT_BENCH_PROBE");
  if (!probe) {
    state.SkipWithError("PPT_BENCH_PROBE is not set");
    return;
  }
  RunPPTProcess(state, std::string(probe) + " --text");
}
BENCHMARK(BM_PPTProbeText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PPTCatppt(benchmark::State& state) {
  if (system("command -v catppt > /dev/null 2>&1") != 0) {
    state.SkipWithError("catppt is not installed");
    return;
  }
  RunPPTProcess(state, "catppt");
}
BENCHMARK(BM_PPTCatppt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
