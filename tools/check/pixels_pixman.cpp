// Times the pixel buffer's 24- to 32-bit conversion, nearest-neighbour resizing and
// CMYK conversion on a 4000 x 3000 picture beside pixman doing the first two
// (r8g8b8 to a8r8g8b8, and a scaled copy with the nearest filter), in one run.
// Built and run by tools/check/pixels_pixman.sh.
//
// Our operations replace the buffer: they fill a new array and free the old one.
// pixman is timed twice: as the bare composite into a destination made in the
// round ("kernel"), and doing the same job as ours ("same job": the destination
// kept, the source freed). Both get fresh memory from the system, as ours does.
#include <pixman.h>

#include <malloc.h>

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

// pixman's SRC composite of a W x H picture in format From into a DW x DH one in
// format To, scaled with the nearest filter when the sizes differ.
void Composite(pixman_format_code_t From, TBytes& Src, int SrcStride, pixman_format_code_t To, TBytes& Dst, int DW, int DH) {
  pixman_image_t* s = pixman_image_create_bits(From, W, H, reinterpret_cast<uint32_t*>(Src.data()), SrcStride);
  pixman_image_t* d = pixman_image_create_bits(To, DW, DH, reinterpret_cast<uint32_t*>(Dst.data()), DW * 4);
  if (DW != W || DH != H) {
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(W) / DW), pixman_double_to_fixed(double(H) / DH));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  }
  pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, DW, DH);
  pixman_image_unref(s);
  pixman_image_unref(d);
}

struct TTimes {
  double Kernel, Job;
};

// pixman's time for From -> To at DW x DH: bare, and as the same job as ours
// (a fresh destination kept, the source freed). Each round reads its own copy.
TTimes Pixman(const THtBitmapData& Src, pixman_format_code_t From, pixman_format_code_t To, int DW, int DH) {
  const size_t n = size_t(DW) * DH * 4;
  std::vector<THtBitmapData> kc(kRounds, Src), jc(kRounds, Src);
  TTimes t;
  t.Kernel = BestMs([&](int i) {
    TBytes out(n);
    Composite(From, kc[i].Data(), Src.Stride(), To, out, DW, DH);
  });
  t.Job = BestMs([&](int i) {
    TBytes out(n);
    Composite(From, jc[i].Data(), Src.Stride(), To, out, DW, DH);
    jc[i].Data().swap(out);  // the source goes with out
  });
  return t;
}

void Row(const char* Name, double Ours, TTimes P) {
  std::printf("%-28s %10.1f %10.1f %10.1f %8.2f %8.2f\n", Name, Ours, P.Kernel, P.Job, Ours / P.Kernel, Ours / P.Job);
}

}  // namespace

int main() {
  // Every big array straight from the system, so that no job gets pages another
  // job warmed: glibc otherwise raises its mapping threshold after the first
  // free and hands later arrays out of the warm heap.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  THtBitmapData src24(W, H, 24);
  Fill(src24.Data(), src24.Stride());
  THtBitmapData src32(W, H, 32);
  Fill(src32.Data(), src32.Stride());

  std::printf("%-28s %10s %10s %10s %8s %8s\n", "job", "ours ms", "kernel ms", "same job", "/kernel", "/job");
  // Each round works on its own cold copy, as a decoder's fresh picture is.
  std::vector<THtBitmapData> copies(kRounds, src24);
  const double ours24 = BestMs([&](int i) { copies[i].Convertto32(nullptr); });
  const TTimes pix24 = Pixman(src24, PIXMAN_r8g8b8, PIXMAN_a8r8g8b8, W, H);
  Row("24 to 32 bits", ours24, pix24);
  for (int nw : {1000, 3000, 6000}) {
    const int nh = nw * 3 / 4;
    std::vector<THtBitmapData> c32(kRounds, src32);
    const double ours = BestMs([&](int i) { c32[i].Resize(nw, nh); });
    char name[64];
    std::snprintf(name, sizeof name, "resize to %dx%d", nw, nh);
    Row(name, ours, Pixman(src32, PIXMAN_a8r8g8b8, PIXMAN_a8r8g8b8, nw, nh));
  }
  std::vector<THtBitmapData> fr(kRounds, src32);
  const double release = BestMs([&](int i) { TBytes().swap(fr[i].Data()); });
  std::printf("%-28s %10.1f\n", "(freeing a 32-bit source)", release);
  // pixman has no CMYK: beside it, its 24- to 32-bit conversion of the same
  // picture, and a plain channel swap of the 32-bit one (no arithmetic at all).
  std::vector<THtBitmapData> cm(kRounds, src32);
  const double cmyk = BestMs([&](int i) { cm[i].CMYKtoRGBA(); });
  Row("CMYK to RGBA, beside 24->32", cmyk, pix24);
  Row("CMYK to RGBA, beside a swap", cmyk, Pixman(src32, PIXMAN_a8b8g8r8, PIXMAN_a8r8g8b8, W, H));
  return 0;
}
