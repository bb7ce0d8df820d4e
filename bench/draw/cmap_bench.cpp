// Character maps: FillMap over many overlapping wide ranges (as a hostile
// ToUnicode map may hold them) and decoding a megabyte of two-byte codes.
#include <benchmark/benchmark.h>

#include "draw/cmap.h"

namespace {

void BM_FillMapOverlapping(benchmark::State& state) {
  THtCMap m;
  for (int i = 0; i < state.range(0); ++i) m.AddRec(static_cast<Word>(i), 0xFFFF, 0x100 + i);
  for (auto _ : state) {
    m.FillMap();
    benchmark::DoNotOptimize(m.FMap.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FillMapOverlapping)->Range(16, 16384)->Complexity()->Unit(benchmark::kMicrosecond);

void BM_DecodeBytes(benchmark::State& state) {
  THtCMap m;
  m.AddRec(0, 0x7FFF, 0x4E00);
  m.AddRec(0x8000, 0x80FF, 0x66, 0x69);
  m.FillMap();
  TBytes bytes(1 << 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
  for (auto _ : state) benchmark::DoNotOptimize(m.DecodeBytes(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
