// Appending 100 MB of text (50 M UTF-16 units) in short pieces and joining it,
// against std::u16string appends and a plain memory copy of the same size.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/faststring.h"

namespace {

// Loops that report through SetBytes handle at least this many units per iteration: 52,428,800
// units, or 104,857,600 bytes. A loop with another bound has to work out its own byte count.
constexpr size_t kUnits = 50u * 1024 * 1024;  // 100 MB of UTF-16
const String kPiece = u"<span class=\"word\">lorem ipsum</span>";  // 37 units

void SetBytes(benchmark::State& state) {
  // Call this after the timing loop, when iterations() holds the number of passes actually run.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUnits * sizeof(Char)));
}

void BM_FastStringAppendToString(benchmark::State& state) {
  for (auto _ : state) {
    TFastString b(65535);
    // The bound is tested before each append, so the last piece may overshoot: 1,416,995 appends
    // of 37 units give 52,428,815, which is 15 more than SetBytes credits.
    for (size_t n = 0; n < kUnits; n += kPiece.size()) b.Add(kPiece);
    String s;
    b.ToString(s);
    benchmark::DoNotOptimize(s.data());
  }
  SetBytes(state);
}

void BM_FastStringAppendOnly(benchmark::State& state) {
  for (auto _ : state) {
    TFastString b(65535);
    for (size_t n = 0; n < kUnits; n += kPiece.size()) b.Add(kPiece);
    // The text is never joined here, so the gap to BM_FastStringAppendToString is the cost of
    // ToString.
    benchmark::DoNotOptimize(b.TotalLength());
  }
  SetBytes(state);
}

// Joining only: one allocation and one copy per chunk, beside BM_MemoryCopy.
void BM_FastStringToString(benchmark::State& state) {
  TFastString b(65535);
  // Filled once, outside the timing. Every iteration joins the same builder, so the figure holds
  // only while ToString leaves its content in place.
  for (size_t n = 0; n < kUnits; n += kPiece.size()) b.Add(kPiece);
  for (auto _ : state) {
    String s;
    b.ToString(s);
    benchmark::DoNotOptimize(s.data());
  }
  SetBytes(state);
}

void BM_FastStringAppendChars(benchmark::State& state) {
  for (auto _ : state) {
    TFastString b(65535);
    // The mask cycles through 'a' to 'p': n = 17 gives 17 & 15 = 1, hence 'b'.
    for (size_t n = 0; n < kUnits; ++n) b.AddChar(Char(u'a' + (n & 15)));
    String s;
    b.ToString(s);
    benchmark::DoNotOptimize(s.data());
  }
  SetBytes(state);
}

void BM_U16StringAppend(benchmark::State& state) {
  for (auto _ : state) {
    String s;
    // Nothing is reserved, so the string's regrowth and copying are part of the time.
    for (size_t n = 0; n < kUnits; n += kPiece.size()) s += kPiece;
    benchmark::DoNotOptimize(s.data());
  }
  SetBytes(state);
}

void BM_U16StringPushBack(benchmark::State& state) {
  for (auto _ : state) {
    String s;
    for (size_t n = 0; n < kUnits; ++n) s.push_back(Char(u'a' + (n & 15)));
    benchmark::DoNotOptimize(s.data());
  }
  SetBytes(state);
}

void BM_MemoryCopy(benchmark::State& state) {
  String src(kUnits, u'x');
  for (auto _ : state) {
    // The constructor writes zeros to the whole buffer before memcpy fills it, so the time covers
    // an allocation and a fill besides the copy.
    String dst(kUnits, u'\0');
    std::memcpy(dst.data(), src.data(), kUnits * sizeof(Char));
    benchmark::DoNotOptimize(dst.data());
  }
  SetBytes(state);
}

void BM_FastRawStringAddUTF8(benchmark::State& state) {
  const String piece = u"Gr\u00fc\u00dfe aus K\u00f6ln \u20ac ";
  for (auto _ : state) {
    TFastRawString b(65535);
    for (size_t n = 0; n < kUnits / 4; n += piece.size()) b.AddUTF8(piece);
    benchmark::DoNotOptimize(b.TotalLength());
  }
  // Counts the UTF-16 input of a quarter-size run, 26,214,400 bytes, not the UTF-8 produced: the
  // 17-unit piece is 34 bytes here but 22 in UTF-8.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUnits / 4 * sizeof(Char)));
}

void BM_AddDecimal(benchmark::State& state) {
  for (auto _ : state) {
    TFastString b(65535);
    double v = 0.001;
    // The step takes v from 0.001 to about 1.37 million, so the integer part grows from one digit
    // to seven.
    for (int n = 0; n < 1000000; ++n, v += 1.37) b.AddDecimal(v, 3).AddChar(u' ');
    benchmark::DoNotOptimize(b.TotalLength());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
}

}  // namespace

BENCHMARK(BM_FastStringAppendToString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastStringAppendOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastStringToString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastStringAppendChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U16StringAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U16StringPushBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastRawStringAddUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddDecimal)->Unit(benchmark::kMillisecond);
