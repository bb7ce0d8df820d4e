// Markup tokenizer and pull parser over a 10 MB HTML text: real pages (the
// Python documentation when installed), else a generated page repeated.
#include <benchmark/benchmark.h>

#include "bench_html.h"
#include "core/htmlparser.h"

namespace {

const String& HtmlText() {
  static const String text = UTF8ToString(BenchHtml());
  return text;
}

void BM_Tokenize(benchmark::State& state) {
  const String& text = HtmlText();
  for (auto _ : state) {
    THtObjectDictionary tags(256, true, THtStringRec::KeyOffset());
    THTMLTokenizer t(text, false);
    t.TagList = &tags;
    size_t n = 0;
    while (t.NextToken(true) || !t.Finished) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(BenchHtml().size()));
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

void BM_PullParse(benchmark::State& state) {
  const String& text = HtmlText();
  for (auto _ : state) {
    THtmlParser hp(text, false);
    hp.Encoding = heUTF8;  // already decoded
    size_t n = 0;
    while (hp.NextItem()) n += hp.Attributes ? size_t(hp.Attributes->Count) + 1 : 1;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(BenchHtml().size()));
}
BENCHMARK(BM_PullParse)->Unit(benchmark::kMillisecond);

}  // namespace
