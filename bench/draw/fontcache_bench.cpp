// The font width cache and the font collection on their hit paths. A width hit
// looks the character range up in place: allocs_per_op must stay 0, and it should
// beat a std::unordered_map that first builds the key substring. GetFont hits are
// reported per second.
#include <benchmark/benchmark.h>

#include "../countingnew.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "draw/canvas.h"
#include "draw/fontcollection.h"

namespace {

// A line of text and the (1-based start, length) of its words, as a layout asks.
struct Words {
  String text;
  std::vector<std::pair<Integer, Integer>> ranges;
};

Words MakeWords(int n) {
  Words w;
  for (int i = 0; i < n; ++i) {
    String word = u"word";
    for (int k = i; k; k /= 26) word += Char(u'a' + k % 26);
    w.ranges.emplace_back(Integer(w.text.size()) + 1, Integer(word.size()));
    w.text += word;
    w.text += u' ';
  }
  return w;
}

void BM_FontGetWidthHit(benchmark::State& state) {
  const Words w = MakeWords(int(state.range(0)));
  THtFontCollection owner(&THtCanvas::ClassInfo(), nullptr, false);
  std::unique_ptr<THtFont> f(THtFont::ClassInfo().Create(&owner, u"Sans-Serif", 16, {}));
  for (auto [s, n] : w.ranges) f->AddWidth(w.text, s, n, Single(n) * 7);
  size_t i = 0;
  const long before = gAllocs.load();
  for (auto _ : state) {
    Single width = 0;
    const auto [s, n] = w.ranges[i];
    benchmark::DoNotOptimize(f->GetWidth(w.text, s, n, width));
    benchmark::DoNotOptimize(width);
    if (++i == w.ranges.size()) i = 0;
  }
  state.counters["allocs_per_op"] =
      benchmark::Counter(double(gAllocs.load() - before) / double(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FontGetWidthHit)->Arg(100)->Arg(10000);

// The same hits through a std::unordered_map keyed by the word, built per lookup.
void BM_UnorderedMapSubstrHit(benchmark::State& state) {
  const Words w = MakeWords(int(state.range(0)));
  std::unordered_map<String, Single> widths;
  for (auto [s, n] : w.ranges) widths[w.text.substr(size_t(s - 1), size_t(n))] = Single(n) * 7;
  size_t i = 0;
  const long before = gAllocs.load();
  for (auto _ : state) {
    const auto [s, n] = w.ranges[i];
    const auto it = widths.find(w.text.substr(size_t(s - 1), size_t(n)));
    benchmark::DoNotOptimize(it);
    if (++i == w.ranges.size()) i = 0;
  }
  state.counters["allocs_per_op"] =
      benchmark::Counter(double(gAllocs.load() - before) / double(state.iterations()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapSubstrHit)->Arg(100)->Arg(10000);

// GetFont on fonts already in the collection: families, heights and styles as a
// page's style sheet mixes them.
void BM_FontCollectionGetFontHit(benchmark::State& state) {
  THtFontCollection fc(&THtCanvas::ClassInfo(), nullptr, false);
  const String families[] = {u"Arial", u"Times New Roman", u"DejaVu Sans Mono", u"serif"};
  const Single heights[] = {12, 13.33f, 16, 21.5f};
  const THtFontStyles styles[] = {{}, {hfsBold}, {hfsItalic, hfsUnderline}};
  for (const String& fam : families)
    for (Single h : heights)
      for (const THtFontStyles& st : styles) fc.GetFont(fam, h, st);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fc.GetFont(families[i % 4], heights[(i / 4) % 4], styles[i % 3]));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FontCollectionGetFontHit);

}  // namespace
