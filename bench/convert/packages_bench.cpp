// The package readers on large inputs, beside the tools that read the same files
// in the same run (tools/check/packages_speed.sh): a 50-chapter pandoc EPUB with
// pictures converted to HTML ($EPUB_BENCH_FILE; pandoc -t html beside it), and an
// encrypted package with 100,000 spins opened ($AGILE_BENCH_FILE, password
// "p\u00e4ssword"; msoffcrypto-tool beside it), and a wrong password at the largest
// spin count. Without the file a case is skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "convert/epubdocument.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"

namespace {

const char* PackagesBenchFile(const char* Env) {
  const char* f = getenv(Env);
  return f && *f ? f : nullptr;
}

void BM_EPUBToHTML(benchmark::State& state) {
  const char* file = PackagesBenchFile("EPUB_BENCH_FILE");
  if (!file) return state.SkipWithError("EPUB_BENCH_FILE not set");
  InitializeCSS();
  InitializeFonts();
  size_t length = 0;
  for (auto _ : state) {
    TEPUBDocument d;
    d.LoadFromFile(UTF8ToString(file));
    length = d.GetHTML().size();
  }
  state.counters["html_units"] = double(length);
}
BENCHMARK(BM_EPUBToHTML)->Unit(benchmark::kMillisecond)->Iterations(3);

class TAgileBenchDocument : public TOODocument {
  VM_CLASS(TAgileBenchDocument, TOODocument)
};
VM_IMPLEMENT_CLASS(TAgileBenchDocument)

void BM_DecryptPackage(benchmark::State& state) {
  const char* file = PackagesBenchFile("AGILE_BENCH_FILE");
  if (!file) return state.SkipWithError("AGILE_BENCH_FILE not set");
  for (auto _ : state) {
    TAgileBenchDocument d;
    d.Password = u"p\u00e4ssword";
    d.LoadFromFile(UTF8ToString(file));
  }
}
BENCHMARK(BM_DecryptPackage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A wrong password on a package with the format's largest spin count
// (tests/fixtures/agile/max-spin.cfb, or $AGILE_MAX_SPIN_FILE): one spin loop of
// 10,000,000 rounds is the whole cost, however many keys the descriptor needs.
void BM_WrongPasswordMaxSpins(benchmark::State& state) {
  const char* file = PackagesBenchFile("AGILE_MAX_SPIN_FILE");
  const String path = UTF8ToString(file ? file : "tests/fixtures/agile/max-spin.cfb");
  if (!FileExists(path)) return state.SkipWithError("no max-spin.cfb: run from the checkout");
  for (auto _ : state) {
    TAgileBenchDocument d;
    d.Password = u"wrong";
    try {
      d.LoadFromFile(path);
      state.SkipWithError("the wrong password opened the package");
    } catch (const EHtOfficeException& e) {
      if (e.Message() != u"Incorrect password") state.SkipWithError(ToUTF8(e.Message()).c_str());
    }
  }
}
BENCHMARK(BM_WrongPasswordMaxSpins)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
