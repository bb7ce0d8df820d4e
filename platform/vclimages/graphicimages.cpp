/*
 * Turns encoded picture bytes into pixels that can be drawn on a canvas. The bitmap classes pass
 * their bytes and a test for their kind to Decode, which leaves FImage either usable or empty;
 * size, pixels and drawing are then read from FImage. An icon first picks one entry and, unless
 * that is a PNG, rebuilds it as a bitmap file. A GIF adds a timer, whose Tick moves FFrame along
 * the clock and selects that frame in FImage. A metafile keeps its bytes instead and renders
 * pixels on demand; a recording canvas hands its bytes over when destroyed, so the metafile must
 * outlive it.
 */
#include "vclimages/graphicimages.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "gdi/devicecontext.h"
#include "gdiplus/gdiplus.h"
#include "gdiplus/gpmetafile.h"
#include "imaging/bmpreader.h"
#include "imaging/htgif.h"
#include "imaging/jpegcodec.h"
#include "imaging/pngcodec.h"
#include "rtl/streams.h"

VM_IMPLEMENT_CLASS(TGraphic)
VM_IMPLEMENT_CLASS(TBitmapGraphic)
VM_IMPLEMENT_CLASS(TJPEGImage)
VM_IMPLEMENT_CLASS(TPngImage)
VM_IMPLEMENT_CLASS(TIcon)
VM_IMPLEMENT_CLASS(TGIFImage)

namespace {

[[noreturn]] void BadGraphic() { throw EInvalidGraphic(u"Invalid graphic format"); }

Int64 SystemClockMS() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Assembled byte by byte, so neither the host's byte order nor an odd address matters.
uint16_t IcoU16(const Byte* P) { return uint16_t(P[0] | (P[1] << 8)); }
uint32_t IcoU32(const Byte* P) { return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24); }
void IcoPut32(Byte* P, uint32_t V) {
  for (int i = 0; i < 4; ++i) P[i] = Byte(V >> (8 * i));
}

}  // namespace

// ---- Graphics ------------------------------------------------------------------------

TGraphic::TGraphic() = default;
TGraphic::~TGraphic() = default;

Integer TGraphic::Width() const { return FImage ? FImage->Width() : 0; }
Integer TGraphic::Height() const { return FImage ? FImage->Height() : 0; }
TRasterSurface* TGraphic::Surface() const { return FImage ? FImage->Surface() : nullptr; }

void TGraphic::LoadFromStream(TStream& S) {
  // No picture is larger than this; a stream that claims more is not read.
  constexpr Int64 kMaxPictureBytes = Int64(256) << 20;
  const Int64 left = S.Size() - S.Position();
  if (left <= 0 || left > kMaxPictureBytes) BadGraphic();
  TBytes b(size_t(left), 0);
  // The size limit above keeps this count within an Integer. A short read passes on just the bytes
  // that came, and a negative result counts as none.
  const Integer got = S.Read(b.data(), Integer(left));
  LoadFromBytes(b.data(), size_t(std::max(got, 0)));
}

void TGraphic::Decode(const Byte* P, size_t N, bool (*IsKind)(const Byte*, size_t)) {
  // The old picture goes first, so a failed load leaves the graphic empty rather than showing the
  // former image.
  FImage.reset();
  if (!P || !IsKind(P, N)) BadGraphic();
  std::unique_ptr<GpImage> img = GpImage::FromBytes(P, N);
  // Past this test FImage has a surface and a positive size; the icon and GIF loaders use it
  // without asking again.
  if (!img || img->Status() != GpOk || !img->Surface() || img->Width() <= 0 || img->Height() <= 0) BadGraphic();
  FImage = std::move(img);
}

void TGraphic::Draw(TCanvas& C, const TRect& R) const {
  TRasterSurface* s = Surface();
  if (!s || !C.Handle() || R.Width() == 0 || R.Height() == 0) return;
  std::unique_ptr<TRasterContext> ctx(TRasterContext::OnCairo(CairoFromDC(C.Handle())));
  ctx->DrawSurface(s, {0, 0, double(s->Width()), double(s->Height())},
                   {double(R.Left), double(R.Top), double(R.Right), double(R.Bottom)}, 1, true,
                   R.Width() != s->Width() || R.Height() != s->Height());
}

void TBitmapGraphic::LoadFromBytes(const Byte* P, size_t N) { Decode(P, N, IsBMPData); }
void TJPEGImage::LoadFromBytes(const Byte* P, size_t N) { Decode(P, N, IsJPEGData); }
void TPngImage::LoadFromBytes(const Byte* P, size_t N) { Decode(P, N, IsPNGData); }

// ---- Icons ---------------------------------------------------------------------------

void TIcon::LoadFromBytes(const Byte* P, size_t N) {
  FImage.reset();
  if (!P || N < 6 || IcoU16(P) != 0 || IcoU16(P + 2) != 1) BadGraphic();
  const size_t count = IcoU16(P + 4);
  // The largest entry whose bytes lie inside the file.
  size_t best = SIZE_MAX;
  uint64_t bestArea = 0;
  for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= N; ++i) {
    const Byte* e = P + 6 + 16 * i;
    const uint64_t size = IcoU32(e + 8), offset = IcoU32(e + 12);
    // Comparing with N - offset, after offset is known to be at most N, avoids a sum that could
    // overflow.
    if (size < 8 || offset > N || size > N - offset) continue;
    // The size fields are single bytes, in which 0 stands for 256. Of entries with equal area the
    // first is kept; colour depth is not compared.
    const uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    if (best == SIZE_MAX || w * h > bestArea) {
      best = i;
      bestArea = w * h;
    }
  }
  if (best == SIZE_MAX) BadGraphic();
  const Byte* e = P + 6 + 16 * best;
  const Byte* d = P + IcoU32(e + 12);
  const size_t n = IcoU32(e + 8);
  if (IsPNGData(d, n)) {
    Decode(d, n, IsPNGData);
    return;
  }
  // A Windows bitmap without its file header; its height counts the mask too.
  if (n < 40 || IcoU32(d) < 40 || IcoU32(d) > n) BadGraphic();
  const int32_t w = int32_t(IcoU32(d + 4)), h2 = int32_t(IcoU32(d + 8));
  const uint16_t bits = IcoU16(d + 14);
  // A stored height of at least 2 leaves at least one row after halving, and the upper bounds keep
  // the size arithmetic below small.
  if (w <= 0 || w > 4096 || h2 <= 1 || h2 > 8192) BadGraphic();
  const int32_t h = h2 / 2;
  const uint32_t colors = bits <= 8 ? (IcoU32(d + 32) ? IcoU32(d + 32) : (1u << bits)) : 0;
  const uint64_t header = IcoU32(d) + uint64_t(colors) * 4;
  // Rows are padded to four bytes. At 48 pixels and 24 bits a colour row takes 144 bytes and a
  // mask row 8.
  const uint64_t xorStride = ((uint64_t(w) * bits + 31) / 32) * 4, andStride = ((uint64_t(w) + 31) / 32) * 4;
  const uint64_t xorSize = xorStride * h;
  if (header > n || xorSize > n - header) BadGraphic();
  // A 14-byte file header goes in front. For 16 x 16 at 32 bits with a 40-byte header and no
  // palette, the pixels start at 54 and the file has 1078 bytes.
  TBytes file(14 + header + xorSize, 0);
  file[0] = 'B';
  file[1] = 'M';
  IcoPut32(&file[2], uint32_t(file.size()));
  IcoPut32(&file[10], uint32_t(14 + header));
  std::memcpy(&file[14], d, size_t(header + xorSize));
  // The copied header still counts the mask rows in its height, so the height and image size are
  // overwritten with those of the colour part.
  IcoPut32(&file[14 + 8], uint32_t(h));
  IcoPut32(&file[14 + 20], uint32_t(xorSize));
  Decode(file.data(), file.size(), IsBMPData);
  TRasterSurface* s = FImage->Surface();
  if (!Transparent || !s || s->Width() != w || s->Height() != h) return;
  // The mask clears the pixels it marks (rows bottom up); a 32-bit image with
  // alpha of its own keeps that.
  const Byte* mask = d + header + xorSize;
  const bool hasMask = andStride * h <= n - header - xorSize;
  s->Flush();
  // A 32-bit image whose alpha bytes are all zero is treated as having no alpha, and then takes
  // the mask like the other depths.
  bool anyAlpha = false;
  if (bits == 32)
    for (int32_t y = 0; y < h && !anyAlpha; ++y)
      for (int32_t x = 0; x < w && !anyAlpha; ++x) anyAlpha = s->ScanLine(y)[4 * x + 3] != 0;
  for (int32_t y = 0; y < h; ++y) {
    Byte* row = s->ScanLine(y);
    // Surface rows run top down and mask rows bottom up, so row 0 reads mask row h - 1. The
    // highest bit of a mask byte is its leftmost pixel.
    const Byte* m = hasMask ? mask + andStride * (h - 1 - y) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      const bool clear = bits == 32 && anyAlpha ? false : (m && (m[x / 8] & (0x80 >> (x % 8))));
      if (clear) std::memset(row + 4 * x, 0, 4);
      else if (!(bits == 32 && anyAlpha)) row[4 * x + 3] = 255;
    }
  }
  s->MarkDirty();
}

// ---- GIF -----------------------------------------------------------------------------

Int64 (*TGIFImage::Clock)() = nullptr;

TGIFImage::TGIFImage() = default;
TGIFImage::~TGIFImage() { SetAnimate(false); }

Int64 TGIFImage::Now() const { return Clock ? Clock() : SystemClockMS(); }

Integer TGIFImage::FrameCount() const { return FImage ? FImage->FrameCount() : 0; }

void TGIFImage::LoadFromBytes(const Byte* P, size_t N) {
  // Playing stops and the frame data is cleared before decoding, so a failed load keeps nothing of
  // the old animation. A successful load does not restart it; SetAnimate must be called again.
  SetAnimate(false);
  FDelays.clear();
  FFrame = 0;
  Decode(P, N, IsGIFData);
  std::vector<Cardinal> d;
  FImage->GetFrameDelays(d);
  // A frame without a delay shows for a tenth of a second.
  for (Cardinal c : d) FDelays.push_back(c ? std::min<Cardinal>(c, 100000) * 10 : 100);
  // One delay per frame keeps FDelays[FFrame] valid. Stored delays are hundredths of a second, so
  // 5 became 50 ms; frames without an entry get 100.
  FDelays.resize(size_t(FImage->FrameCount()), 100);
}

void TGIFImage::SetAnimate(bool Value) {
  if (Value == FAnimate) return;
  // A picture with fewer than two frames refuses to play, and Animate stays false.
  FAnimate = Value && FrameCount() > 1;
  if (!FAnimate) {
    FTimer.reset();
    return;
  }
  FTimer = std::make_unique<TTimer>();
  FTimer->SetOnTimer([this](TObject*) { Tick(); });
  Rearm(FFrameStart = Now());
}

void TGIFImage::Rearm(Int64 At) {
  if (!FTimer) return;
  const double speed = std::max(AnimationSpeed, 1) / 100.0;
  // The interval runs to the frame's due time, not for its whole delay, so late ticks do not add
  // up. With 100 ms frames, a tick at 110 moves the start to 100 and waits 90.
  const Int64 due = FFrameStart + Int64(FDelays[size_t(FFrame)] / speed);
  FTimer->SetInterval(Cardinal(std::clamp<Int64>(due - At, 1, 1000000)));
  FTimer->SetEnabled(true);
}

void TGIFImage::Tick() {
  if (!FAnimate || FDelays.empty()) return;
  const double speed = std::max(AnimationSpeed, 1) / 100.0;
  const Int64 now = Now();
  // Frames are stepped one change at a time; a clock far ahead skips whole loops.
  Int64 loop = 0;
  for (Cardinal c : FDelays) loop += Int64(c / speed);
  // Whole loops leave FFrame unchanged. With a loop of 300 ms and a clock 1000 ms ahead, (3 - 1) *
  // 300 = 600 is skipped and 400 is stepped through.
  if (loop > 0 && now - FFrameStart > 2 * loop) FFrameStart += ((now - FFrameStart) / loop - 1) * loop;
  while (FAnimate && now - FFrameStart >= Int64(FDelays[size_t(FFrame)] / speed)) {
    FFrameStart += Int64(FDelays[size_t(FFrame)] / speed);
    FFrame = (FFrame + 1) % Integer(FDelays.size());
    FImage->SelectActiveFrame(FFrame);
    if (OnChange) OnChange(this);
  }
  Rearm(now);
}

// ---- Metafiles --------------------------------------------------------------------------

VM_IMPLEMENT_CLASS(TMetafile)
VM_IMPLEMENT_CLASS(TMetafileCanvas)

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::LoadFromBytes(const Byte* P, size_t N) {
  GpMetafileHeader h;
  if (!P || !GpReadMetafileHeader(P, N, h)) BadGraphic();
  SetBytes(TBytes(P, P + N));
}

void TMetafile::SetBytes(TBytes ABytes) {
  FBytes = std::move(ABytes);
  FPixels.reset();
  GpMetafileHeader h;
  // If the header cannot be read, the bytes are still taken and the former size stays.
  if (GpReadMetafileHeader(FBytes.data(), FBytes.size(), h)) {
    FWidth = h.Width;
    FHeight = h.Height;
    FDPI = h.DPI;
  }
}

void TMetafile::SetFontSets(std::vector<IPtr<TRasterFontSet>> Sets) { FFontSets = std::move(Sets); }

TBytes TMetafile::TakeBytes() {
  FPixels.reset();
  return std::move(FBytes);
}

void TMetafile::SetSize(Integer AWidth, Integer AHeight, Integer ADPI) {
  FWidth = std::max<Integer>(0, AWidth);
  FHeight = std::max<Integer>(0, AHeight);
  FDPI = ADPI > 0 ? ADPI : 96;
}

void TMetafile::SaveToStream(TStream& S) const {
  if (!FBytes.empty()) S.WriteBuffer(FBytes.data(), Integer(FBytes.size()));
}

void TMetafile::Play(TRasterContext& C, const TRasterMatrix& M) const {
  if (!FBytes.empty()) GpPlayMetafile(FBytes.data(), FBytes.size(), C, M, &FFontSets);
}

void TMetafile::Draw(TCanvas& C, const TRect& R) const {
  if (Empty() || !C.Handle() || FWidth <= 0 || FHeight <= 0 || R.Width() == 0 || R.Height() == 0) return;
  std::unique_ptr<TRasterContext> ctx(TRasterContext::OnCairo(CairoFromDC(C.Handle())));
  // Maps the metafile's own size to R: a width of 200 drawn into a width of 100 at left 30 puts x
  // at x / 2 + 30.
  Play(*ctx, TRasterMatrix::Scaling(double(R.Width()) / FWidth, double(R.Height()) / FHeight, R.Left, R.Top));
}

TRasterSurface* TMetafile::Surface() const {
  // Rendered at the first request and kept until SetBytes or TakeBytes drops it.
  if (!FPixels && !Empty() && TRasterSurface::SizeFits(FWidth, FHeight)) {
    FPixels = GpImage::Create(FWidth, FHeight);
    if (FPixels && FPixels->Surface()) {
      TRasterContext c(FPixels->Surface());
      Play(c, {});
    }
  }
  return FPixels ? FPixels->Surface() : nullptr;
}

TMetafileCanvas::TMetafileCanvas(TMetafile& AMetafile)
    : FMetafile(AMetafile),
      FRecorder(std::make_unique<GpMetafileRecorder>(AMetafile.Width(), AMetafile.Height(), AMetafile.DPI())) {
  // The recorder takes size and DPI from the metafile at construction, so SetSize must come before
  // the canvas is created.
  BeginPaint(CairoFromDC(FRecorder->DC()), TRect{0, 0, AMetafile.Width(), AMetafile.Height()});
}

TMetafileCanvas::~TMetafileCanvas() {
  // Painting ends before the recorder finishes, so the bytes are taken only once the canvas is
  // done with the recorder's context.
  EndPaint();
  FMetafile.SetBytes(FRecorder->Finish());
  FMetafile.SetFontSets(FRecorder->FontSets());
}
