// Selection and search over a large document through the Cairo back end: select
// all and copy (text and HTML) of the 10 MB debian-reference page, a search for
// a word it does not hold, and the character under a point at the end of a
// 10,000-character pre line beside one measure of that line. The chromium and
// python counterparts are timed by bench/render/selection_peers.py.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bigpage.h"
#include "cairodoc.h"
#include "render/textelement.h"

namespace {

THtDocument* LaidOutTenMB() {
  static std::unique_ptr<THtDocument> d = [] {
    auto r = OpenOnCairo(DebrefTenMBPage(), std::string(kDebianReferenceDir) + "bench.html");
    r->CalcSize(800, 600);
    return r;
  }();
  return d.get();
}

void BM_SelectAllAndCopy10MB(benchmark::State& State) {
  THtDocument* d = LaidOutTenMB();
  size_t chars = 0, html = 0;
  for (auto _ : State) {
    d->Selection->SelectAll();
    chars = d->GetSelectedText().size();
    html = d->GetSelectedHTML().size();
  }
  d->Selection->Clear();
  State.counters["text_chars"] = double(chars);
  State.counters["html_chars"] = double(html);
}
BENCHMARK(BM_SelectAllAndCopy10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindAbsentWord10MB(benchmark::State& State) {
  THtDocument* d = LaidOutTenMB();
  for (auto _ : State) {
    Integer pos = 1;
    benchmark::DoNotOptimize(d->FindText(u"zqxjvkw", pos, d, true, false));
  }
}
BENCHMARK(BM_FindAbsentWord10MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// A pre line of 10,000 characters laid out wide enough to stay one line.
struct TLongLine {
  std::unique_ptr<THtDocument> Doc;
  TTextElement* Text = nullptr;
  TLongLine() {
    std::string line;
    for (int i = 0; line.size() < 10000; ++i) line += "word" + std::to_string(i % 97) + ' ';
    line.resize(10000);
    Doc = OpenOnCairo("<html><body style='margin:0'><pre id=p>" + line + "</pre></body></html>", "");
    Doc->CalcSize(200000, 600);
    for (THtNode* n = Doc.get(); n && !Text; n = n->NextNode())
      if (n->Is<TTextElement>() && static_cast<TTextElement*>(n)->Text().size() >= 10000)
        Text = static_cast<TTextElement*>(n);
  }
};

TLongLine& LongLine() {
  static TLongLine l;
  return l;
}

void BM_CharAtPointLineEnd10K(benchmark::State& State) {
  TLongLine& l = LongLine();
  const TRectF r = l.Text->Rects(0);
  Integer at = 0;
  for (auto _ : State) benchmark::DoNotOptimize(at = l.Text->CharAtPoint(r.Right - 1, r.Top + 1));
  State.counters["char"] = at;
}
BENCHMARK(BM_CharAtPointLineEnd10K)->Unit(benchmark::kMicrosecond);

void BM_MeasureLine10K(benchmark::State& State) {
  TLongLine& l = LongLine();
  for (auto _ : State) benchmark::DoNotOptimize(l.Text->TextWidth(l.Text->Text(), 1, -1));
}
BENCHMARK(BM_MeasureLine10K)->Unit(benchmark::kMicrosecond);

}  // namespace
