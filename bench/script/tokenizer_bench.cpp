// The script tokenizer over every .pp file of Debian's fpc-source (57 MB); the
// figure to put beside python3's tokenize over its standard library
// (tools/check/script_tokenizer_speed.sh). Skipped when the sources are absent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "script/script_init.h"
#include "script/scripttokenizer.h"

namespace {

// Measures tokenizing speed on a large body of real source text. The texts are loaded and
// converted once, on the first call of Sources, and kept in a function-local static, so disk reads
// and UTF-8 decoding stay outside the timed loop. The benchmark then runs a fresh tokenizer over
// each text and counts the tokens.
struct TSources {
  std::vector<String> Texts;
  Int64 Bytes = 0;
};

const TSources& Sources() {
  static const TSources s = [] {
    TSources r;
    const std::filesystem::path root("/usr/share/fpcsrc/3.2.2");
    std::error_code ec;
    // A missing folder gives an empty result instead of an exception, and the benchmark turns that
    // into a skip.
    if (!std::filesystem::is_directory(root, ec)) return r;
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(root, ec))
      if (e.is_regular_file() && e.path().extension() == ".pp") files.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes runs process the texts in the same
    // sequence.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      // Counts the bytes on disk, before conversion, so the reported throughput refers to the
      // UTF-8 size.
      r.Bytes += Int64(ss.str().size());
      r.Texts.push_back(UTF8ToString(ss.str()));
    }
    return r;
  }();
  return s;
}

void BM_TokenizeFpcSources(benchmark::State& state) {
  InitializeScript();
  const TSources& s = Sources();
  if (s.Texts.empty()) {
    state.SkipWithError("no /usr/share/fpcsrc/3.2.2 (package fpc-source-3.2.2)");
    return;
  }
  Int64 tokens = 0;
  for (auto _ : state) {
    for (const String& t : s.Texts) {
      TScriptTokenizer tk(t);
      tk.SetOnError([](TScriptTokenizer*, const String&) { return true; });
      while (tk.NextToken()) ++tokens;
    }
  }
  state.SetBytesProcessed(state.iterations() * s.Bytes);
  // The count grows over all iterations, so dividing gives the tokens of one pass.
  state.counters["tokens"] = double(tokens) / double(state.iterations());
}
BENCHMARK(BM_TokenizeFpcSources)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
