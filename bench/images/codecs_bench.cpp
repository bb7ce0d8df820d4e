// Decoding a 4000 x 3000 photo-like picture from PNG and JPEG. With VM_BENCH_DUMP set
// to a folder, the encoded pictures are written there so that other decoders can be
// timed on the same bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "images/imageconverter.h"

namespace {

// Makes one synthetic picture, encodes it in memory as PNG and JPEG, and times decoding those
// bytes. Both benchmarks read the single static object behind Get(), built on the first call, so
// they decode the same image. Each makes its converter before the timed loop, which keeps that
// cost out of the figures.
struct Pictures {
  TBytes PNG, JPEG;
  Pictures() {
    THtBitmapData b(4000, 3000, 24);
    // The fixed seed repeats the same noise in every run.
    std::mt19937 r(1);
    for (Integer y = 0; y < b.Height(); ++y) {
      Byte* p = b.ScanLine(y);
      for (Integer x = 0; x < b.Width(); ++x, p += 3) {
        const double s = std::sin(x * 0.01) * std::cos(y * 0.013);
        // The sum stays between 28 and 235, so the cast to Byte cannot wrap.
        p[0] = Byte(128 + 100 * s + (r() & 7));
        p[1] = Byte((x ^ y) & 0xFF) / 2 + Byte(r() & 3);
        p[2] = Byte(y * 255 / b.Height());
      }
    }
    IPtr<THtImageConverter> c(new THtImageConverter);
    c->EncodePNG(&b, PNG);
    c->EncodeJPEG(&b, JPEG);
    // The folder must already exist, as a stream that fails to open drops the write silently.
    if (const char* dir = std::getenv("VM_BENCH_DUMP")) {
      std::ofstream(std::string(dir) + "/bench.png", std::ios::binary)
          .write(reinterpret_cast<const char*>(PNG.data()), std::streamsize(PNG.size()));
      std::ofstream(std::string(dir) + "/bench.jpg", std::ios::binary)
          .write(reinterpret_cast<const char*>(JPEG.data()), std::streamsize(JPEG.size()));
    }
  }
};

const Pictures& Get() {
  static const Pictures p;
  return p;
}

void BM_DecodePNG_4000x3000(benchmark::State& state) {
  const TBytes& data = Get().PNG;
  IPtr<THtImageConverter> c(new THtImageConverter);
  for (auto _ : state) {
    THtBitmapData* res = nullptr;
    if (!c->DecodePNG(data, res)) state.SkipWithError("not decoded");
    // Freed on each pass, or the bitmaps would pile up; deleting null does nothing.
    delete res;
  }
}
BENCHMARK(BM_DecodePNG_4000x3000)->Unit(benchmark::kMillisecond);

void BM_DecodeJPEG_4000x3000(benchmark::State& state) {
  IPtr<THtImageConverter> c(new THtImageConverter);
  for (auto _ : state) {
    // The shared bytes are const, so each pass decodes its own copy, and the copying is timed too.
    TBytes data = Get().JPEG;
    Integer format = 0;
    if (!c->DecodeJPEG(data, format)) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_DecodeJPEG_4000x3000)->Unit(benchmark::kMillisecond);

}  // namespace
