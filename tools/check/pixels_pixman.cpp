// Times the pixel buffer's 24- to 32-bit conversion, nearest-neighbour resizing and
// CMYK conversion on a 4000 x 3000 picture beside pixman doing the first two
// (r8g8b8 to a8r8g8b8, and a scaled copy with the nearest filter), in one run.
// Built and run by tools/check/pixels_pixman.sh.
#include <pixman.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "draw/bitmapdata.h"

namespace {

constexpr int W = 4000, H = 3000;

constexpr int kRounds = 7;

// Best of kRounds; f(i) gets the round's number, so that each round can work on a
// copy of the source made before the clock started.
template <class F>
double BestMs(F f) {
  double best = 1e30;
  for (int i = 0; i < kRounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f(i);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ms < best) best = ms;
  }
  return best;
}

void Fill(TBytes& d, int stride) {
  for (size_t i = 0; i < d.size(); ++i) d[i] = Byte((i / 12) * 7 + (i / (size_t(stride) * 5)));
}

}  // namespace

int main() {
  THtBitmapData src24(W, H, 24);
  Fill(src24.Data(), src24.Stride());
  THtBitmapData src32(W, H, 32);
  Fill(src32.Data(), src32.Stride());

  // Fresh destination memory each round for both, as a decoder has it.
  std::vector<THtBitmapData> copies(kRounds, src24);
  const double ours24 = BestMs([&](int i) { copies[i].Convertto32(nullptr); });
  // pixman reads its own cold copies too.
  std::vector<THtBitmapData> pcopies(kRounds, src24);
  const double pix24 = BestMs([&](int i) {
    TBytes out(size_t(W) * H * 4);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_r8g8b8, W, H, reinterpret_cast<uint32_t*>(pcopies[i].Data().data()), src24.Stride());
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, reinterpret_cast<uint32_t*>(out.data()), W * 4);
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, W, H);
    pixman_image_unref(s);
    pixman_image_unref(d);
  });
  std::printf("%-28s %10s %10s %8s\n", "job", "ours ms", "pixman ms", "ratio");
  std::printf("%-28s %10.1f %10.1f %8.2f\n", "24 to 32 bits", ours24, pix24, ours24 / pix24);
  for (int nw : {1000, 3000, 6000}) {
    const int nh = nw * 3 / 4;
    std::vector<THtBitmapData> c32(kRounds, src32);
    const double ours = BestMs([&](int i) { c32[i].Resize(nw, nh); });
    std::vector<THtBitmapData> p32(kRounds, src32);
    const double pix = BestMs([&](int i) {
      TBytes out(size_t(nw) * nh * 4);
      pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, reinterpret_cast<uint32_t*>(p32[i].Data().data()), W * 4);
      pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, nw, nh, reinterpret_cast<uint32_t*>(out.data()), nw * 4);
      pixman_transform_t t;
      pixman_transform_init_scale(&t, pixman_double_to_fixed(double(W) / nw), pixman_double_to_fixed(double(H) / nh));
      pixman_image_set_transform(s, &t);
      pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
      pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, nw, nh);
      pixman_image_unref(s);
      pixman_image_unref(d);
    });
    char name[64];
    std::snprintf(name, sizeof name, "resize to %dx%d", nw, nh);
    std::printf("%-28s %10.1f %10.1f %8.2f\n", name, ours, pix, ours / pix);
  }
  // The in-place operations free the source buffer they replace; pixman's
  // timings leave the source alone.
  std::vector<THtBitmapData> fr(kRounds, src32);
  const double release = BestMs([&](int i) { TBytes().swap(fr[i].Data()); });
  std::printf("%-28s %10.1f %10s\n", "(freeing a 32-bit source)", release, "-");
  std::vector<THtBitmapData> cm(kRounds, src32);
  const double cmyk = BestMs([&](int i) { cm[i].CMYKtoRGBA(); });
  std::printf("%-28s %10.1f %10s\n", "CMYK to RGBA", cmyk, "-");
  return 0;
}
