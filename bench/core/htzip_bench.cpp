// The compression facade against the same zlib calls made directly.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>

#include "core/core_init.h"
#include "core/htzip.h"

namespace {

// 8 MB of text-like bytes: words from a small vocabulary.
const TBytes& Input() {
  // Built on the first call and then shared by reference, so every benchmark works on the same
  // bytes.
  static const TBytes data = [] {
    static const char* words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dog ",
                                  "<p>", "</p>\n", "1234 ", "font-size: 12px; "};
    TBytes b;
    uint32_t x = 1;
    while (b.size() < 8u * 1024 * 1024) {
      // Unsigned overflow wraps modulo 2^32, and the fixed seed makes the sequence the same in
      // each run. The index comes from the top byte because the low bits of such a generator
      // repeat quickly: the first x is 1015568748, its top byte is 60, and 60 % 12 = 0 picks "the
      // ".
      x = x * 1664525u + 1013904223u;
      const char* w = words[(x >> 24) % 12];
      b.insert(b.end(), w, w + std::strlen(w));
    }
    return b;
  }();
  return data;
}

const TBytes& Compressed() {
  static const TBytes z = [] {
    // Needed here as well, because BM_RawUncompress reaches Compress through this function without
    // initializing the core itself.
    InitializeCore();
    TBytes out;
    THtZIP::Compress(Input(), out);
    return out;
  }();
  return z;
}

void SetZipBytes(benchmark::State& state) {
  // Both directions count the uncompressed size, so compression and decompression rates can be
  // compared.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Input().size()));
}

void BM_HtZipCompress(benchmark::State& state) {
  InitializeCore();
  for (auto _ : state) {
    TBytes out;
    THtZIP::Compress(Input(), out);
    benchmark::DoNotOptimize(out.data());
  }
  SetZipBytes(state);
}

void BM_RawCompress2(benchmark::State& state) {
  const TBytes& in = Input();
  for (auto _ : state) {
    // compressBound is zlib's worst case for this input length, so the output always fits. len
    // goes in as the capacity and comes back as the size written, to which the buffer is then cut.
    TBytes out(compressBound(in.size()));
    uLongf len = out.size();
    compress2(out.data(), &len, in.data(), in.size(), Z_DEFAULT_COMPRESSION);
    out.resize(len);
    benchmark::DoNotOptimize(out.data());
  }
  SetZipBytes(state);
}

void BM_HtZipDecompress(benchmark::State& state) {
  InitializeCore();
  const TBytes& z = Compressed();
  for (auto _ : state) {
    // The buffer already has the full output size, while BM_HtZipZDecompress passes an empty one.
    TBytes out(Input().size());
    THtZIP::Decompress(z, out);
    benchmark::DoNotOptimize(out.data());
  }
  SetZipBytes(state);
}

void BM_HtZipZDecompress(benchmark::State& state) {
  InitializeCore();
  const TBytes& z = Compressed();
  for (auto _ : state) {
    TBytes out;
    THtZIP::ZDecompress(z, out);
    benchmark::DoNotOptimize(out.data());
  }
  SetZipBytes(state);
}

void BM_RawUncompress(benchmark::State& state) {
  const TBytes& z = Compressed();
  for (auto _ : state) {
    TBytes out(Input().size());
    // A zlib stream does not record its unpacked length, so the capacity has to come from the
    // known input.
    uLongf len = out.size();
    uncompress(out.data(), &len, z.data(), z.size());
    benchmark::DoNotOptimize(out.data());
  }
  SetZipBytes(state);
}

}  // namespace

BENCHMARK(BM_HtZipCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCompress2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtZipDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtZipZDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawUncompress)->Unit(benchmark::kMillisecond);
