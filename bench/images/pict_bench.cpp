// A 4000 x 3000 photo-like DirectBits picture (32-bit, packing type 4) to SVG,
// the pixel map embedded as PNG. With VM_BENCH_DUMP set to a folder the picture
// is written there as bench.pict (with its 512-byte file header) so that
// tools/check/pict_speed.sh can time ImageMagick on the same bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "convert/pictimage.h"
#include "images/images_init.h"

namespace {

void PictBenchWord(TBytes& B, Integer V) {
  B.push_back(Byte(V >> 8));
  B.push_back(Byte(V));
}

// PackBits of one plane row: runs of two or more equal bytes, literals between.
void PictBenchPack(const Byte* P, Integer N, TBytes& Out) {
  Integer i = 0;
  while (i < N) {
    Integer run = 1;
    while (i + run < N && run < 128 && P[i + run] == P[i]) ++run;
    if (run >= 2) {
      Out.push_back(Byte(257 - run));
      Out.push_back(P[i]);
      i += run;
      continue;
    }
    Integer lit = 1;
    while (i + lit < N && lit < 128 && !(i + lit + 1 < N && P[i + lit] == P[i + lit + 1])) ++lit;
    Out.push_back(Byte(lit - 1));
    Out.insert(Out.end(), P + i, P + i + lit);
    i += lit;
  }
}

const TBytes& PictBenchPicture() {
  static const TBytes data = [] {
    const Integer w = 4000, h = 3000;
    TBytes b;
    PictBenchWord(b, 0);
    for (Integer v : {0, 0, h, w}) PictBenchWord(b, v);
    for (Integer v : {0x0011, 0x02FF, 0x0C00, 0xFFFE, 0, 0x48, 0, 0x48, 0, 0, 0, h, w, 0, 0}) PictBenchWord(b, v);
    PictBenchWord(b, 0x009A);
    for (Integer v : {0, 0xFF, 0x8000 | (w * 4), 0, 0, h, w, 0, 4, 0, 0, 0x48, 0, 0x48, 0, 16, 32, 3, 8, 0, 0, 0, 0,
                      0, 0, 0, 0, h, w, 0, 0, h, w, 0})
      PictBenchWord(b, v);
    std::mt19937 r(1);
    std::vector<Byte> row(size_t(w) * 3);
    TBytes packed;
    for (Integer y = 0; y < h; ++y) {
      for (Integer x = 0; x < w; ++x) {
        const double s = std::sin(x * 0.01) * std::cos(y * 0.013);
        row[size_t(x)] = Byte(128 + 100 * s + (r() & 7));
        row[size_t(w + x)] = Byte(((x ^ y) & 0xFF) / 2 + (r() & 3));
        row[size_t(2 * w + x)] = Byte(y * 255 / h);
      }
      packed.clear();
      PictBenchPack(row.data(), 3 * w, packed);
      PictBenchWord(b, Integer(packed.size()));
      b.insert(b.end(), packed.begin(), packed.end());
    }
    if (b.size() & 1) b.push_back(0);
    PictBenchWord(b, 0x00FF);
    if (const char* dir = std::getenv("VM_BENCH_DUMP")) {
      TBytes file(512, 0);
      file.insert(file.end(), b.begin(), b.end());
      std::ofstream(std::string(dir) + "/bench.pict", std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    return b;
  }();
  return data;
}

void BM_PictDirectBitsToSVG(benchmark::State& state) {
  InitializeImages();
  const TBytes& data = PictBenchPicture();
  for (auto _ : state) benchmark::DoNotOptimize(TPictImage::PICTtoSVG(data, TRectF(), String(), false));
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(data.size()));
}
BENCHMARK(BM_PictDirectBitsToSVG)->Unit(benchmark::kMillisecond);

}  // namespace
