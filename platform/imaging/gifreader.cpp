/*
 * Decodes a GIF held in memory into frames of 32-bit colours and finds out how often its animation
 * plays. Load hands giflib a cursor over the bytes and walks the records: a graphic control block
 * fills the pending frame, and the next image completes it and appends it to the list. The loop
 * count comes from a separate walk over the raw blocks, which needs no decoder. Sizes are tested
 * before pixel buffers are allocated, and damage after the first complete frame ends the walk but
 * keeps what was read. FirstFrame then clips the first stored frame to the logical screen.
 */
#include "imaging/gifreader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imaging/imagelimits.h"

namespace {

// giflib keeps a record (with a copy of its colour table) of every frame it reads,
// so the number of frames is bounded as well as their pixels.
constexpr size_t kMaxFrames = 20000;

// The read position in bytes owned by the caller; Pos never passes N, so N - Pos cannot wrap.
struct Source {
  const Byte* P;
  size_t N;
  size_t Pos;
};

// The read callback for giflib: at the end of the data it returns fewer bytes than asked for,
// which giflib takes as a read error.
int ReadFn(GifFileType* gif, GifByteType* buf, int len) {
  auto* s = static_cast<Source*>(gif->UserData);
  const size_t n = std::min(size_t(std::max(len, 0)), s->N - s->Pos);
  std::memcpy(buf, s->P + s->Pos, n);
  s->Pos += n;
  return int(n);
}

struct GifCloser {
  void operator()(GifFileType* g) const {
    int err;
    DGifCloseFile(g, &err);
  }
};

// ext starts with its length byte, so 12 bytes must be readable; GifLoopCount checks this before
// calling.
bool IsLoopIdent(const GifByteType* ext) {
  return ext[0] >= 11 && (std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(ext + 1, "ANIMEXTS1.0", 11) == 0);
}

std::string TooLarge(const char* What, Int64 W, Int64 H) {
  return "GIF " + std::string(What) + " of " + std::to_string(W) + " x " + std::to_string(H) +
         " pixels is larger than the limit of " + std::to_string(kMaxGifPixels) + " pixels";
}

}  // namespace

// Walks the blocks by their lengths alone. Frames without a looping block before them are skipped,
// so a block ahead of a later frame still counts.
Integer GifLoopCount(const Byte* P, size_t N) {
  if (!IsGIFData(P, N) || N < 13) return 1;
  size_t at = 13;
  // The low three bits give the table size: 7 means 3 << 8 = 768 bytes, or 256 colours.
  if (P[10] & 0x80) at += size_t(3) << ((P[10] & 7) + 1);  // global colour table
  // Sub-blocks from at: their end, or 0 when the data ends first.
  const auto skipBlocks = [&](size_t i) -> size_t {
    while (i < N && P[i] != 0) i += size_t(P[i]) + 1;
    return i < N ? i + 1 : 0;
  };
  Integer pending = -1;  // the first looping block in front of the coming frame
  while (at < N) {
    const Byte kind = P[at];
    if (kind == 0x21) {  // extension
      if (at + 2 >= N) break;
      const Byte label = P[at + 1];
      size_t i = at + 2;
      if (label == APPLICATION_EXT_FUNC_CODE && pending < 0 && i < N && P[i] >= 11 && i + 12 <= N &&
          IsLoopIdent(P + i)) {
        // A looping block without a readable count is taken as count 0, hence endless.
        pending = 0;
        i += size_t(P[i]) + 1;
        // A loop sub-block: id 1 in the low bits, then the count.
        if (i + 3 < N && P[i] >= 3 && (P[i + 1] & 7) == 1) pending = Integer(P[i + 2]) | Integer(P[i + 3]) << 8;
      }
      at = skipBlocks(i);
      if (!at) break;
    } else if (kind == 0x2C) {  // image: descriptor, local table, code size, data
      // The stored count is of repeats, so 3 means four plays in all, while 0 stays 0 for endless.
      if (pending >= 0) return pending == 0 ? 0 : pending + 1;
      if (at + 10 >= N) break;
      size_t i = at + 10;
      if (P[at + 9] & 0x80) i += size_t(3) << ((P[at + 9] & 7) + 1);
      // The extra 1 steps over the code size byte between the colour table and the data
      // sub-blocks.
      at = skipBlocks(i + 1);
      if (!at) break;
    } else {
      break;  // the trailer, or damage
    }
  }
  // Also reached when a looping block was found but no frame follows it.
  return 1;
}

bool THtGifReader::Load(const Byte* P, size_t N) {
  FWidth = FHeight = 0;
  FLoopCount = 1;
  FFrames.clear();
  FError.clear();
  if (!IsGIFData(P, N)) return false;
  // Declared before gif so that it outlives the handle that points to it.
  Source src{P, N, 0};
  int err = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, ReadFn, &err));
  if (!gif) return false;
  FWidth = gif->SWidth;
  FHeight = gif->SHeight;
  // The first frame is delivered on the logical screen, so the screen is bounded as
  // a picture is; a screen with no area takes the first frame's extent instead.
  if (FWidth < 0 || FHeight < 0 || (FWidth > 0 && FHeight > 0 && !ImageSizeAllowed(FWidth, FHeight)))
    return false;
  if (Int64(FWidth) * FHeight > kMaxGifPixels) {
    FError = TooLarge("logical screen", FWidth, FHeight);
    return false;
  }

  FLoopCount = GifLoopCount(P, N);
  // Shared by all frames, since many frames of permitted size could together still take too much
  // memory.
  Int64 pixelBudget = kMaxImagePixels;
  // Collects the control values for the coming frame; if several control blocks precede it, the
  // last one wins.
  THtGifFrame next;
  TBytes indices;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) break;
      if (ext && code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4) {
        next.HasControl = true;
        // Bits 2 to 4 hold the disposal and bit 0 the transparency flag: 0x09 gives disposal 2
        // with a transparent index.
        next.Disposal = (ext[1] >> 2) & 7;
        next.Delay = Integer(ext[2]) | Integer(ext[3]) << 8;
        next.TransparentIndex = ext[1] & 1 ? Integer(ext[4]) : -1;
      }
      bool failed = false;
      // The remaining sub-blocks must be consumed up to the terminator, where ext becomes null, or
      // the next record would be read from the middle of this one.
      while (ext) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) {
          failed = true;
          break;
        }
      }
      if (failed) break;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) break;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
    const GifImageDesc& d = gif->Image;
    const Int64 w = d.Width, h = d.Height;
    if (w * h > kMaxGifPixels) {
      FError = TooLarge("frame", w, h);
      break;
    }
    if (!ImageSizeAllowed(w, h) || w * h > pixelBudget || FFrames.size() >= kMaxFrames) break;
    pixelBudget -= w * h;
    indices.resize(size_t(w * h));
    bool complete = true;
    if (d.Interlace) {
      // Interlaced rows arrive in four passes and go straight to their final place: for 10 rows
      // the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
      static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4 && complete; ++pass)
        for (Int64 y = kStart[pass]; y < h && complete; y += kStep[pass])
          complete = DGifGetLine(gif.get(), indices.data() + y * w, int(w)) != GIF_ERROR;
    } else {
      for (Int64 y = 0; y < h && complete; ++y)
        complete = DGifGetLine(gif.get(), indices.data() + y * w, int(w)) != GIF_ERROR;
    }
    // A frame cut off within its rows is dropped whole; only complete frames are kept.
    if (!complete) break;

    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    Cardinal palette[256];
    std::fill(std::begin(palette), std::end(palette), 0xFF000000u);
    if (map && map->Colors)
      for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
        palette[i] = 0xFF000000u | Cardinal(map->Colors[i].Blue) | Cardinal(map->Colors[i].Green) << 8 |
                     Cardinal(map->Colors[i].Red) << 16;
    // Done after the table is filled, so that the transparent index loses its colour as well as
    // its alpha.
    if (next.TransparentIndex >= 0) palette[next.TransparentIndex] = 0;
    next.R = TRect{d.Left, d.Top, Integer(d.Left + w), Integer(d.Top + h)};
    next.Pixels.resize(size_t(w * h) * 4);
    Byte* out = next.Pixels.data();
    for (size_t i = 0, n = size_t(w * h); i < n; ++i) std::memcpy(out + 4 * i, &palette[indices[i]], 4);
    FFrames.push_back(std::move(next));
    // Control values apply to one frame only, so the next one starts from the defaults.
    next = THtGifFrame();
  }
  if (FFrames.empty()) return false;
  if (FWidth == 0 || FHeight == 0) {
    // Only the missing side really changes in the usual case: a 0 x 0 screen with a 10-pixel-wide
    // frame at left 2 becomes 12 wide.
    FWidth = std::max(FWidth, FFrames[0].R.Right);
    FHeight = std::max(FHeight, FFrames[0].R.Bottom);
    if (!ImageSizeAllowed(FWidth, FHeight)) return false;
    if (Int64(FWidth) * FHeight > kMaxGifPixels) {
      FError = TooLarge("logical screen", FWidth, FHeight);
      FFrames.clear();
      return false;
    }
  }
  return true;
}

bool THtGifReader::FirstFrame(TImagePixels& Res) const {
  Res = TImagePixels();
  if (FFrames.empty() || FWidth <= 0 || FHeight <= 0) return false;
  Res.Allocate(FWidth, FHeight, 32);
  const THtGifFrame& f = FFrames[0];
  // Clips to the screen: a frame from 5 to 15 on a screen 12 wide copies columns 5 to 11.
  const Integer x0 = std::max(f.R.Left, 0), x1 = std::min(f.R.Right, FWidth);
  if (x0 >= x1) return true;
  for (Integer y = std::max(f.R.Top, 0); y < std::min(f.R.Bottom, FHeight); ++y) {
    // The source offset counts from the frame's own corner, so the clipped columns and rows are
    // skipped.
    const Byte* src = f.Pixels.data() + (size_t(y - f.R.Top) * f.R.Width() + (x0 - f.R.Left)) * 4;
    std::memcpy(Res.ScanLine(y) + size_t(x0) * 4, src, size_t(x1 - x0) * 4);
  }
  return true;
}
