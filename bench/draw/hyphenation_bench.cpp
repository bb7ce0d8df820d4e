// Hyphenation: loading a 100,000-word dictionary and looking words up in it. The
// words are those of /usr/share/dict/words (wamerican) when present, with a break
// after every third letter; invented words otherwise.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "draw/hyphenation.h"
#include "rtl/streams.h"

namespace {

// Builds a hyphenation dictionary as text in memory, then times loading it and looking words up in
// it. Words() supplies exactly 100,000 entries, the number the load benchmark reports per round.
// DictionaryText() turns them into the bytes the loader reads. The lookup benchmark loads once,
// untimed, and then asks for known and unknown words.
std::vector<std::string> Words() {
  std::vector<std::string> words;
  std::ifstream f("/usr/share/dict/words");
  for (std::string w; std::getline(f, w) && words.size() < 100000;)
    if (!w.empty()) words.push_back(w);
  for (int i = 0; words.size() < 100000; ++i) words.push_back("word" + std::to_string(i * 7919) + "syllable");
  return words;
}

// Writes one line per word, the plain form and then the broken one: "letters" becomes "letters
// let-ter-s".
TBytes DictionaryText(const std::vector<std::string>& words) {
  std::string text = "\xEF\xBB\xBF";
  for (const std::string& w : words) {
    text += w;
    text += ' ';
    for (size_t i = 0; i < w.size(); ++i) {
      if (i && i % 3 == 0) text += '-';
      text += w[i];
    }
    text += "\r\n";
  }
  return TBytes(text.begin(), text.end());
}

void BM_LoadDictionary(benchmark::State& state) {
  const TBytes text = DictionaryText(Words());
  for (auto _ : state) {
    // A new language and stream each round, so that loading starts with an empty dictionary and an
    // unread stream.
    THtLanguage lang(u"en");
    TBytesStream st(text);
    lang.LoadHyphenationfromStream(&st);
    benchmark::DoNotOptimize(lang.Hyphen.get());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond);

void BM_MillionLookups(benchmark::State& state) {
  const std::vector<std::string> words = Words();
  THtLanguage lang(u"en");
  TBytesStream st(DictionaryText(words));
  lang.LoadHyphenationfromStream(&st);
  std::vector<String> probes;
  for (size_t i = 0; i < words.size(); i += 10) probes.push_back(UTF8ToString(words[i]));
  // These 1,000 misses are seven different strings, ending in 0 to 6 letters x.
  for (size_t i = 0; i < 1000; ++i) probes.push_back(u"unknownword" + String(i % 7, u'x'));
  for (auto _ : state) {
    size_t n = 0;
    // With 11,000 probes, a million lookups take 90 full rounds and 10,000 more.
    for (int round = 0; n < 1000000; ++round)
      for (const String& w : probes) {
        benchmark::DoNotOptimize(lang.GetHyphenationPositions(w));
        if (++n == 1000000) break;
      }
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_MillionLookups)->Unit(benchmark::kMillisecond);

}  // namespace
