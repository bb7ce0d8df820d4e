// The canvas class's splitting of text into runs over the markup benchmarks'
// 10 MB text, beside ICU's line-break iterator walking the same text (when the
// build found libicu-dev). Both report bytes of UTF-16 text per second.
#include <benchmark/benchmark.h>

#include "bench_html.h"
#include "draw/canvas.h"
#include "rtl/sysutils.h"

#ifdef VM_HAVE_ICU
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#endif

namespace {

const String& Text() {
  static const String text = UTF8ToString(BenchHtml());
  return text;
}

void BM_SplitString(benchmark::State& state) {
  const String& s = Text();
  size_t runs = 0;
  for (auto _ : state) {
    THtTextRuns r;
    THtCanvas::ClassInfo().SplitString(s, &r, nullptr);
    runs = size_t(r.Count());
    benchmark::DoNotOptimize(r.Count());
  }
  state.counters["runs"] = double(runs);
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(s.size() * sizeof(Char)));
}
BENCHMARK(BM_SplitString)->Unit(benchmark::kMillisecond);

#ifdef VM_HAVE_ICU
void BM_ICULineBreaks(benchmark::State& state) {
  const String& s = Text();
  const icu::UnicodeString text(false, s.data(), int32_t(s.size()));  // read-only alias
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getEnglish(), status));
  if (U_FAILURE(status)) {
    state.SkipWithError("no ICU line-break rules");
    return;
  }
  size_t breaks = 0;
  for (auto _ : state) {
    it->setText(text);
    breaks = 0;
    for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next()) ++breaks;
    benchmark::DoNotOptimize(breaks);
  }
  state.counters["breaks"] = double(breaks);
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(s.size() * sizeof(Char)));
}
BENCHMARK(BM_ICULineBreaks)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
