// The binary Word reader over a long document: text-only reading and the styled
// HTML, beside antiword's text (-w 0) and DocBook (-x db) output of the same file
// in the same run. The file is $DOC_BENCH_FILE (tools/check/doc_speed.sh makes a
// 500-page document with LibreOffice), else the small fixture of the tests.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "benchinput.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "word/binary/worddoc.h"
#include "word/word_init.h"

namespace {

struct TDOCBenchInput {
  std::string Path;
  TBytes Bytes;
  TDOCBenchInput() {
    InitializeCSS();
    InitializeFonts();
    InitializeWordReaders();
    ReadBenchFile("DOC_BENCH_FILE", Path, Bytes, "tests/fixtures/doc/scripts.doc");
  }
};

const TDOCBenchInput& DOCBenchFile() {
  static const TDOCBenchInput input;
  return input;
}

void RunDOC(benchmark::State& state, bool ATextOnly) {
  const TBytes& bytes = DOCBenchFile().Bytes;
  if (bytes.empty()) {
    state.SkipWithError("no input file");
    return;
  }
  for (auto _ : state) {
    TWordDocument doc;
    doc.SetTextOnly(ATextOnly);
    doc.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(ATextOnly ? doc.GetText(THtTextCallback()).size() : doc.GetStyledHTML().size());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(bytes.size()));
}

void BM_DOCText(benchmark::State& state) { RunDOC(state, true); }
BENCHMARK(BM_DOCText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DOCStyledHTML(benchmark::State& state) { RunDOC(state, false); }
BENCHMARK(BM_DOCStyledHTML)->Unit(benchmark::kMillisecond)->UseRealTime();

// antiword's output of the same file, as a child process.
void RunAntiword(benchmark::State& state, const std::string& AOptions) {
  if (system("command -v antiword > /dev/null 2>&1") != 0) {
    state.SkipWithError("antiword is not installed");
    return;
  }
  const std::string cmd = "antiword " + AOptions + " '" + DOCBenchFile().Path + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(system(cmd.c_str()));
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(DOCBenchFile().Bytes.size()));
}
void BM_DOCAntiwordText(benchmark::State& state) { RunAntiword(state, "-w 0"); }
BENCHMARK(BM_DOCAntiwordText)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_DOCAntiwordDocBook(benchmark::State& state) { RunAntiword(state, "-x db"); }
BENCHMARK(BM_DOCAntiwordDocBook)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
