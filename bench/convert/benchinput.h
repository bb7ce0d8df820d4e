// Inputs and rounds of the document reader benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "convert/officedocument.h"

// The bytes of the file named by $EnvVar (else of Default) and its path;
// nothing when neither is given.
inline bool ReadBenchFile(const char* EnvVar, std::string& Path, TBytes& Bytes, const char* Default = nullptr) {
  const char* p = getenv(EnvVar);
  if (!p) p = Default;
  if (!p) return false;
  Path = p;
  std::ifstream f(Path, std::ios::binary);
  Bytes.assign(std::istreambuf_iterator<char>(f), {});
  return true;
}

// The file named by $EnvVar, else the bytes Make returns, written to
// SyntheticPath so that the tools timed beside ours read the same file.
struct TBenchInput {
  std::string Path;
  TBytes Bytes;
  TBenchInput(const char* EnvVar, const char* SyntheticPath, const std::function<TBytes()>& Make) {
    if (ReadBenchFile(EnvVar, Path, Bytes)) return;
    Bytes = Make();
    Path = SyntheticPath;
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  }
};

// Each round loads the bytes into a new document and asks for its text or, with
// ATextOnly off, for what AHTML returns.
template <class TDocument, class FHTML>
void RunBenchDocument(benchmark::State& state, const TBytes& ABytes, bool ATextOnly, FHTML&& AHTML) {
  for (auto _ : state) {
    TDocument doc;
    doc.SetTextOnly(ATextOnly);
    doc.LoadFromBytes(ABytes);
    benchmark::DoNotOptimize(ATextOnly ? doc.GetText(THtTextCallback()).size() : AHTML(doc).size());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(ABytes.size()));
}
