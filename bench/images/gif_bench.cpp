// The GIF codec beside giflib in the same program, on a 4000 x 3000 picture and a
// 300-frame 640 x 480 animation that the codec writes: decoding every frame
// (DGifSlurp), encoding (EGifSpew), and composing all frames of the animation
// beside PIL (tools/check/gif_pil_compose.py, run from here: seek and
// convert("RGBA") of every frame, timed by the script itself), with the ratio of
// the two times. Run from the source root. With VM_BENCH_DUMP set to a folder the
// two files are written there. Colour reduction (octree palette, Floyd-Steinberg)
// of a 2000 x 2000 picture runs beside PIL's quantize
// (tools/check/gif_pil_quantize.py), and Optimize of the animation beside gifsicle
// -O2 (tools/check/gif_gifsicle_time.sh). One 2000 x 1500 picture is loaded and
// composed beside PIL, with the ratio too, and loaded as the document engine loads
// a picture for drawing; VM_BENCH_GIF names a GIF file to use instead of the made
// one.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "backends/imagedx.h"
#include "imaging/htgif.h"
#include "scripttime.h"

namespace {

TBytes SaveGifBytes(THtGifImage& G) {
  TBytesStream s;
  G.SaveToStream(&s);
  return s.Bytes();
}

// A 256-colour picture of smooth areas with noise, as a photo reduced to a palette.
TBytes MakeBig(Integer W = 4000, Integer H = 3000) {
  THtGifImage g;
  for (Integer i = 0; i < 256; ++i) g.GlobalColorTable()->Add(Cardinal(i * 0x010307) & 0xFFFFFF);
  auto* f = new THtGIFFrame(&g);
  f->SetBounds(0, 0, W, H);
  std::mt19937 r(1);
  for (Integer y = 0; y < H; ++y) {
    Byte* p = f->GetScanline(y);
    for (Integer x = 0; x < W; ++x) {
      const double s = std::sin(x * 0.004) * std::cos(y * 0.005);
      p[x] = Byte(int(128 + 100 * s) + int(r() % 6));
    }
  }
  return SaveGifBytes(g);
}

// 300 frames: a full first frame, then moving transparent sprites over it with
// each disposal, a looping block, a local table every tenth frame.
TBytes MakeAnimation() {
  THtGifImage g;
  for (Integer i = 0; i < 128; ++i) g.GlobalColorTable()->Add(Cardinal(i * 0x020406) & 0xFFFFFF);
  std::mt19937 r(2);
  for (Integer k = 0; k < 300; ++k) {
    auto* f = new THtGIFFrame(&g);
    if (k == 0) new TGIFAppExtNSLoop(f);
    const Integer w = k == 0 ? 640 : 200 + Integer(r() % 300), h = k == 0 ? 480 : 150 + Integer(r() % 250);
    f->SetBounds(k == 0 ? 0 : Integer(r() % (640 - w)), k == 0 ? 0 : Integer(r() % (480 - h)), w, h);
    if (k % 10 == 5)
      for (Integer i = 0; i < 64; ++i) f->ColorTable()->Add(Cardinal(i * 0x030201));
    f->SetDelay(4);
    if (k > 0) {
      f->MakeTransparent(0);
      f->GraphicControlExtension()->SetDisposal(TFrameDisposalMethod(k % 4));
    }
    const Integer colours = f->ActiveColorTable()->Count();
    for (Integer y = 0; y < h; ++y) {
      Byte* p = f->GetScanline(y);
      for (Integer x = 0; x < w; ++x) {
        const Integer d = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2);
        p[x] = d > w * h / 5 ? 0 : Byte(1 + (x / 7 + y / 5 + k) % (colours - 1));
      }
    }
  }
  return SaveGifBytes(g);
}

struct TGifBenchFiles {
  TBytes Big, Anim, Single;
  TGifBenchFiles() : Big(MakeBig()), Anim(MakeAnimation()), Single(MakeBig(2000, 1500)) {
    if (const char* single = std::getenv("VM_BENCH_GIF")) {
      std::ifstream in(single, std::ios::binary);
      Single.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (const char* dir = std::getenv("VM_BENCH_DUMP")) {
      std::ofstream(std::string(dir) + "/bench_big.gif", std::ios::binary)
          .write(reinterpret_cast<const char*>(Big.data()), std::streamsize(Big.size()));
      std::ofstream(std::string(dir) + "/bench_anim.gif", std::ios::binary)
          .write(reinterpret_cast<const char*>(Anim.data()), std::streamsize(Anim.size()));
    }
  }
};

const TGifBenchFiles& GifFiles() {
  static const TGifBenchFiles f;
  return f;
}

void LoadOurs(THtGifImage& G, const TBytes& B) {
  TGIFBytesStream s(B.data(), B.size());
  G.LoadFromStream(&s);
}

// ---- giflib ----------------------------------------------------------------------

struct TGifMem {
  const TBytes* In = nullptr;
  size_t Pos = 0;
  TBytes Out;
};

int GifMemRead(GifFileType* G, GifByteType* Buf, int Len) {
  auto* m = static_cast<TGifMem*>(G->UserData);
  const size_t n = std::min(size_t(Len), m->In->size() - m->Pos);
  std::memcpy(Buf, m->In->data() + m->Pos, n);
  m->Pos += n;
  return int(n);
}

int GifMemWrite(GifFileType* G, const GifByteType* Buf, int Len) {
  auto* m = static_cast<TGifMem*>(G->UserData);
  m->Out.insert(m->Out.end(), Buf, Buf + Len);
  return Len;
}

GifFileType* GiflibSlurp(const TBytes& B, TGifMem& M) {
  M.In = &B;
  M.Pos = 0;
  int err = 0;
  GifFileType* g = DGifOpen(&M, GifMemRead, &err);
  if (!g || DGifSlurp(g) != GIF_OK) std::abort();
  return g;
}

void GiflibClose(GifFileType* G) {
  int err;
  DGifCloseFile(G, &err);
}

// ---- Benchmarks ------------------------------------------------------------------

void BM_GifDecode(benchmark::State& state, bool Anim) {
  const TBytes& b = Anim ? GifFiles().Anim : GifFiles().Big;
  for (auto _ : state) {
    THtGifImage g;
    LoadOurs(g, b);
    benchmark::DoNotOptimize(g.Frames()->Count());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(b.size()));
}

void BM_GiflibDecode(benchmark::State& state, bool Anim) {
  const TBytes& b = Anim ? GifFiles().Anim : GifFiles().Big;
  for (auto _ : state) {
    TGifMem m;
    GifFileType* g = GiflibSlurp(b, m);
    benchmark::DoNotOptimize(g->ImageCount);
    GiflibClose(g);
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(b.size()));
}

void BM_GifEncode(benchmark::State& state, bool Anim) {
  THtGifImage g;
  LoadOurs(g, Anim ? GifFiles().Anim : GifFiles().Big);
  for (auto _ : state) benchmark::DoNotOptimize(SaveGifBytes(g).size());
}

void BM_GiflibEncode(benchmark::State& state, bool Anim) {
  TGifMem in;
  GifFileType* src = GiflibSlurp(Anim ? GifFiles().Anim : GifFiles().Big, in);
  for (auto _ : state) {
    TGifMem m;
    int err = 0;
    GifFileType* out = EGifOpen(&m, GifMemWrite, &err);
    // EGifSpew writes and frees the records it is handed, so it gets copies.
    out->SWidth = src->SWidth;
    out->SHeight = src->SHeight;
    out->SColorResolution = src->SColorResolution;
    out->SBackGroundColor = src->SBackGroundColor;
    out->SColorMap = GifMakeMapObject(src->SColorMap->ColorCount, src->SColorMap->Colors);
    for (int i = 0; i < src->ImageCount; ++i) GifMakeSavedImage(out, &src->SavedImages[i]);
    if (EGifSpew(out) != GIF_OK) std::abort();
    benchmark::DoNotOptimize(m.Out.size());
  }
  GiflibClose(src);
}

// Loading and composing the frames up to Last (every frame when -1).
void ComposeOurs(const TBytes& B, Integer Last) {
  THtGifImage g;
  LoadOurs(g, B);
  const Integer n = Last < 0 ? g.Frames()->Count() : Last + 1;
  for (Integer i = 0; i < n; ++i) g.SetFrameIndex(i);
  benchmark::DoNotOptimize(g.Bitmap()->Data().data());
}

// Loading and composing every frame, as a player that shows the whole animation.
void BM_GifComposeAll(benchmark::State& state) {
  const TBytes& b = GifFiles().Anim;
  for (auto _ : state) ComposeOurs(b, -1);
}

// One 2000 x 1500 picture: loaded and composed to the bitmap a viewer shows.
void BM_GifComposeSingle(benchmark::State& state) {
  const TBytes& b = GifFiles().Single;
  for (auto _ : state) ComposeOurs(b, 0);
}

// The same picture as the document engine loads it for drawing.
void BM_GifPictureLoad(benchmark::State& state) {
  const TBytes& b = GifFiles().Single;
  for (auto _ : state) {
    THtImageDX picture;
    picture.LoadFromBytes(b);
    benchmark::DoNotOptimize(picture.Width);
  }
}

// PIL on the same files: the script times its own loop and the time is reported
// here, with the ratio of the codec's time to PIL's (the fastest of a few runs each).
void PILCompose(benchmark::State& state, const TBytes& Bytes, const std::string& File, Integer Last) {
  std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
  const double pil = TimeByScript(state, "/usr/bin/python3 tools/check/gif_pil_compose.py " + File,
                                  "tools/check/gif_pil_compose.py did not run (python3-pil, run from the source root)");
  if (pil <= 0) return;
  double ours = -1;
  for (Integer run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    ComposeOurs(Bytes, Last);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ours < 0 || s < ours) ours = s;
  }
  state.counters["ours/PIL"] = ours / pil;
  std::printf("%s: codec %.1f ms, PIL %.1f ms, ratio %.2f\n", Last < 0 ? "animation" : "single frame", ours * 1e3,
              pil * 1e3, ours / pil);
}

void BM_PILComposeAll(benchmark::State& state) { PILCompose(state, GifFiles().Anim, "/tmp/vm_gif_bench_anim.gif", -1); }

void BM_PILComposeSingle(benchmark::State& state) {
  PILCompose(state, GifFiles().Single, "/tmp/vm_gif_bench_single.gif", 0);
}

// A 2000 x 2000 true-colour picture: smooth gradients with noise, as a photo.
const TGifBitmap& TrueColourPicture() {
  static const TGifBitmap b = [] {
    TGifBitmap p;
    p.SetWidth(2000);
    p.SetHeight(2000);
    std::mt19937 r(3);
    for (Integer y = 0; y < 2000; ++y) {
      Byte* d = p.ScanLine(y);
      for (Integer x = 0; x < 2000; ++x, d += 3) {
        d[0] = Byte(std::clamp(int(128 + 120 * std::sin(x * 0.003 + y * 0.001)) + int(r() % 9) - 4, 0, 255));
        d[1] = Byte(std::clamp(int(128 + 120 * std::cos(y * 0.004)) + int(r() % 9) - 4, 0, 255));
        d[2] = Byte(std::clamp(int((x + y) / 16) + int(r() % 9) - 4, 0, 255));
      }
    }
    return p;
  }();
  return b;
}

void BM_GifQuantizeFS(benchmark::State& state) {
  TGifBitmap src;
  src.Assign(const_cast<TGifBitmap*>(&TrueColourPicture()));
  for (auto _ : state) {
    auto r = ConvertToIndexed(&src, rmQuantize, dmFloydSteinberg, 8, nullptr);
    benchmark::DoNotOptimize(r->Data().data());
  }
}

void BM_PILQuantizeFS(benchmark::State& state) {
  const std::string file = "/tmp/vm_gif_bench_2000.rgb";
  {
    const TBytes& bgr = TrueColourPicture().Data();
    TBytes rgb(bgr.size());
    for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
      rgb[i] = bgr[i + 2];
      rgb[i + 1] = bgr[i + 1];
      rgb[i + 2] = bgr[i];
    }
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  }
  TimeByScript(state, "/usr/bin/python3 tools/check/gif_pil_quantize.py " + file + " 2000 2000",
               "tools/check/gif_pil_quantize.py did not run (python3-pil, run from the source root)");
}

// Loading and optimising the animation with every option.
void BM_GifOptimize(benchmark::State& state) {
  for (auto _ : state) {
    THtGifImage g;
    LoadOurs(g, GifFiles().Anim);
    g.Optimize({ooCrop, ooMerge, ooCleanup, ooColorTable});
    benchmark::DoNotOptimize(SaveGifBytes(g).size());
  }
}

void BM_GifsicleOptimize(benchmark::State& state) {
  const std::string file = "/tmp/vm_gif_bench_anim.gif";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(GifFiles().Anim.data()), std::streamsize(GifFiles().Anim.size()));
  TimeByScript(state, "tools/check/gif_gifsicle_time.sh " + file,
               "tools/check/gif_gifsicle_time.sh did not run (gifsicle, run from the source root)");
}

}  // namespace

BENCHMARK(BM_GifQuantizeFS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PILQuantizeFS)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifOptimize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifsicleOptimize)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifDecode, big_4000x3000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GiflibDecode, big_4000x3000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifDecode, anim_300x640x480, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GiflibDecode, anim_300x640x480, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifEncode, big_4000x3000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GiflibEncode, big_4000x3000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GifEncode, anim_300x640x480, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GiflibEncode, anim_300x640x480, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifComposeAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PILComposeAll)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifComposeSingle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifPictureLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PILComposeSingle)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
