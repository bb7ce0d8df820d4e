// Code pages and string lists of the run-time library: the ANSI round trip that
// markup re-decoding runs on, beside iconv doing the same conversion, and loading
// a large text into a string list.
#include <benchmark/benchmark.h>

#include <iconv.h>

#include <random>
#include <string>

#include "rtl/codepages.h"
#include "rtl/stringlist.h"

namespace {

// About 1 MB of Windows-1252 bytes: markup with accented letters and typographic signs.
const std::string& SampleAnsi() {
  static const std::string s = [] {
    std::string r;
    // (No bytes that Windows-1252 leaves undefined: iconv would stop at them.)
    const char* parts[] = {"<p class=\"x\">Hello, world</p>\n", "caf\xE9 na\xEFve ", "\x93quoted\x94 \x80 5 "};
    for (int i = 0; r.size() < (1u << 20); ++i) r += parts[i % 3];
    return r;
  }();
  return s;
}

void BM_AnsiToString(benchmark::State& st) {
  const std::string& s = SampleAnsi();
  for (auto _ : st) benchmark::DoNotOptimize(AnsiToString(s));
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_AnsiToString);

void BM_StringToAnsi(benchmark::State& st) {
  const String text = AnsiToString(SampleAnsi());
  for (auto _ : st) benchmark::DoNotOptimize(StringToAnsi(text));
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_StringToAnsi);

void BM_IconvCp1252ToUTF16(benchmark::State& st) {
  const std::string& s = SampleAnsi();
  std::u16string out(s.size(), u'\0');
  for (auto _ : st) {
    iconv_t cd = iconv_open("UTF-16LE", "CP1252");
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    char* o = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * 2;
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) st.SkipWithError("iconv failed");
    iconv_close(cd);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_IconvCp1252ToUTF16);

void BM_CodePage1251RoundTrip(benchmark::State& st) {
  std::string bytes(1 << 20, ' ');
  std::mt19937 rng(1);
  for (char& c : bytes) c = char(0xC0 + rng() % 64);
  for (auto _ : st) benchmark::DoNotOptimize(StringToCodePage(CodePageToString(bytes, 1251), 1251));
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_CodePage1251RoundTrip);

// 100,000 lines of which many repeat, set as the text of a sorted list.
void BM_SortedStringListSetText(benchmark::State& st) {
  String text;
  std::mt19937 rng(2);
  for (int i = 0; i < 100000; ++i) text += u"word" + IntToStr(Int64(rng() % 50000)) + u"\r\n";
  for (auto _ : st) {
    TStringList list;
    list.SetSorted(true);
    list.SetText(text);
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_SortedStringListSetText);

}  // namespace
