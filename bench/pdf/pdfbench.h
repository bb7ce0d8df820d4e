// The shared rounds of the PDF rendering benchmarks: a bench file loaded in
// every round and rendered.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"
#include "pdf/readers_init.h"

inline TBytes ReadBenchFile(const char* AVariable, const char* ADefault) {
  const char* p = std::getenv(AVariable);
  std::ifstream f(p ? p : ADefault, std::ios::binary);
  return TBytes{std::istreambuf_iterator<char>(f), {}};
}

// Loads the bench file in every round with the switches ASetUp sets, and keeps
// the length of what ARender gives.
template <class TSetUp, class TRender>
void RenderRounds(benchmark::State& state, TSetUp ASetUp, TRender ARender,
                  const char* AVariable = "VM_PDF_RENDER_FILE",
                  const char* ADefault = "/tmp/vellumary-bench/gplps1000.pdf") {
  InitializeCore();
  InitializeFonts();
  InitializeDocumentReaders();
  const TBytes data = ReadBenchFile(AVariable, ADefault);
  if (data.empty()) {
    state.SkipWithError("no bench file: run the tools/check/pdf_*_bench.sh that makes it");
    return;
  }
  size_t chars = 0;
  for (auto _ : state) {
    TPDFDocument doc;
    ASetUp(doc);
    doc.LoadFromBytes(data);
    chars = ARender(doc).size();
  }
  state.counters["chars"] = double(chars);
}

