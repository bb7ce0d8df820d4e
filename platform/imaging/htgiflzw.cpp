// The LZW coder of GIF image data: the decoder behind a frame's ReadImageData and
// the encoder behind its WriteImageData.
#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/htgif.h"

VM_IMPLEMENT_CLASS(TGIFEncoder)
VM_IMPLEMENT_CLASS(TLZWEncoder)

namespace {

constexpr Integer kGifLzwCodes = 4096;
// Short strings are copied as one block of this size; the bytes past the string
// are written over by the next one.
constexpr size_t kGifLzwBlock = 16;
constexpr Integer kGifLzwChunk = 4096;

// Decodes one image block straight into Out: up to Count pixels, fewer when the
// data end or a code lies past the table; the pixels after those are set to Fill.
// A table entry is the string an earlier code wrote plus one byte, and so lies
// whole in the output already: it is kept as the place and length of that copy,
// and a code is decoded by copying it, not by walking a chain of prefixes.
size_t GifLzwDecode(TGIFReader& In, Integer CodeSize, Byte* Out, size_t Count, Byte Fill) {
  // A root's string is its low byte, read from here like the others from the output.
  static const auto kRoots = [] {
    std::array<Byte, 256 + kGifLzwBlock> r{};
    for (size_t i = 0; i < 256; ++i) r[i] = Byte(i);
    return r;
  }();
  const Byte* at[kGifLzwCodes];
  Word length[kGifLzwCodes];
  Byte buf[kGifLzwChunk + 8];
  const Byte* p = buf;
  const Byte* end = buf;
  bool more = true;
  uint64_t bits = 0;  // read ahead, the next code in the low bits
  Integer have = 0;   // bits in it that are the data's
  const Integer clear = 1 << CodeSize, eoi = clear + 1;
  for (Integer i = 0; i < std::min(clear, kGifLzwCodes); ++i) {
    at[i] = kRoots.data() + (i & 255);
    length[i] = 1;
  }
  Integer width = 0, next = 0;
  Cardinal mask = 0;
  const Byte* prev = nullptr;  // the previous code's string; none after a clear
  size_t prevLen = 0;
  const auto reset = [&] {
    width = CodeSize + 1;
    mask = (1u << width) - 1;
    next = clear + 2;
    prevLen = 0;
  };
  reset();
  size_t done = 0;
  while (done < Count) {
    if (have < width) {
      if (end - p < 8 && more) {
        const size_t left = size_t(end - p);
        std::memmove(buf, p, left);
        const Integer got = In.Read(buf + left, kGifLzwChunk);
        more = got > 0;
        p = buf;
        end = buf + left + std::max(got, 0);
      }
      if (end - p >= 8) {
        // Whole bytes up to 56 bits or more; bits past them are the bytes that follow.
        uint64_t v;
        std::memcpy(&v, p, 8);
        bits |= v << have;
        p += (63 - have) >> 3;
        have |= 56;
      } else {
        while (have <= 56 && p < end) {
          bits |= uint64_t(*p++) << have;
          have += 8;
        }
        // A code is delivered whenever its bits are all there, also the very last one.
        if (have < width) break;
      }
    }
    const Integer code = Integer(bits & mask);
    bits >>= width;
    have -= width;
    Byte* to = Out + done;
    const size_t room = Count - done;
    size_t len;
    if (code < next && code != clear && code != eoi) {
      // A root, or a string in the output before to.
      len = length[code];
      const Byte* from = at[code];
      if (len <= kGifLzwBlock && room >= kGifLzwBlock)
        std::memmove(to, from, kGifLzwBlock);
      else
        std::memcpy(to, from, std::min(len, room));
    } else if (code == clear) {
      reset();
      continue;
    } else if (code == eoi) {
      break;
    } else if (prevLen == 0) {
      // The first code after a clear: a pixel of its low byte, whatever it is.
      *to = Byte(code);
      len = 1;
    } else if (code == next && next < kGifLzwCodes) {
      // The code being defined: the previous string and its own first byte.
      len = prevLen + 1;
      if (len <= kGifLzwBlock && room >= kGifLzwBlock)
        std::memmove(to, prev, kGifLzwBlock);
      else
        std::memcpy(to, prev, std::min(prevLen, room));
      if (prevLen < room) to[prevLen] = *prev;
    } else {
      break;  // past the table: the rest of the frame is lost
    }
    if (prevLen > 0 && next < kGifLzwCodes) {
      at[next] = prev;
      length[next] = Word(prevLen + 1);
      if (++next > Integer(mask) && width < 12) mask = (1u << ++width) - 1;
    }
    prev = to;
    prevLen = len;
    done += std::min(len, room);
  }
  // A block copy may have written past the last string.
  if (done < Count) std::memset(Out + done, Fill, std::min(Count - done, kGifLzwBlock));
  return done;
}

}  // namespace

void THtGIFFrame::ReadImageData(TStream* Stream) {
  Byte codeSize = 0;
  if (Stream->Read(&codeSize, 1) != 1 || codeSize > 12) return;
  AllocateData();
  const Integer w = Width(), h = Height();
  TGIFReader in(Stream, kGifLzwChunk);
  if (!Interlaced()) {
    GifLzwDecode(in, codeSize, FData.data(), FData.size(), FillValue());
  } else if (!FData.empty()) {
    // Decoded in file order, then each row moved to its place: every 8th from
    // 0, every 8th from 4, every 4th from 2, every 2nd from 1.
    TBytes rows(FData);
    GifLzwDecode(in, codeSize, rows.data(), rows.size(), FillValue());
    static const Integer kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const Byte* s = rows.data();
    for (Integer pass = 0; pass < 4; ++pass)
      for (Integer y = kStart[pass]; y < h; y += kStep[pass], s += w)
        std::memcpy(FData.data() + size_t(y) * size_t(w), s, size_t(w));
  }
  in.SkipData();
}

void THtGIFFrame::WriteImageData(TStream* Stream) {
  Integer bits, limit;
  if (FColorTable->Count() > 0) {
    bits = FColorTable->BitsPerPixel();
    limit = FColorTable->Count();
  } else {
    bits = Image()->BitsPerPixel();
    limit = 1 << bits;
  }
  // The code size need only hold the largest index the pixels use: codes stay
  // narrower for a frame that draws with the start of a large table.
  if (!FData.empty()) {
    const Byte top = *std::max_element(FData.begin(), FData.end());
    if (top < limit) {
      Integer need = 1;
      while ((1 << need) <= top) ++need;
      bits = std::min(bits, need);
    }
  }
  TLZWEncoder encoder;
  encoder.Interlaced = Interlaced();
  encoder.Compress(Stream, bits, Width(), Height(), FData.empty() ? nullptr : FData.data(), limit);
}

// ---- Encoder ---------------------------------------------------------------------------

void TGIFEncoder::Compress(TStream* AStream, Integer ABitsPerPixel, Integer AWidth, Integer AHeight,
                           const Byte* AData, Integer AMaxColor) {
  Stream = AStream;
  Width = AWidth;
  Height = AHeight;
  Data = AData;
  MaxColor = AMaxColor;
  BitsPerPixel = Byte(std::clamp(ABitsPerPixel, 2, 8));
  InitialBitsPerCode = BitsPerPixel + 1;
  StreamWriteByte(Stream, BitsPerPixel);
  BitsPerCode = InitialBitsPerCode;
  MaxCode = Word((1 << BitsPerCode) - 1);
  ClearCode = Word(1 << BitsPerPixel);
  EOFCode = Word(ClearCode + 1);
  OutputBucket = 0;
  OutputBits = 0;
  ClearFlag = false;
  cX = Int64(std::max(Width, 0)) * std::max(Height, 0);
  FRow = nullptr;
  FCol = FRowIndex = FPass = 0;
  {
    TGIFWriter writer(Stream);
    GIFStream = &writer;
    if (Data && Width > 0 && Height > 0) EncodePixels();
    EmitCode(EOFCode);
    GIFStream = nullptr;
  }
  StreamWriteByte(Stream, 0);
}

Byte TGIFEncoder::NextPixel() {
  static const Integer kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  if (!FRow) {
    FRowIndex = 0;
    FPass = 0;
    FRow = Data;
    FCol = 0;
  } else if (FCol == Width) {
    FCol = 0;
    if (!Interlaced) {
      ++FRowIndex;
    } else {
      FRowIndex += kStep[FPass];
      while (FRowIndex >= Height && FPass < 3) FRowIndex = kStart[++FPass];
    }
    FRow = Data + size_t(FRowIndex) * size_t(Width);
  }
  --cX;
  return FRow[FCol++];
}

void TGIFEncoder::EmitCode(Integer Code) {
  OutputBucket &= OutputBits > 0 ? (1u << OutputBits) - 1 : 0;
  OutputBucket |= Cardinal(Code) << OutputBits;
  OutputBits += BitsPerCode;
  while (OutputBits >= 8) {
    GIFStream->WriteByte(Byte(OutputBucket));
    OutputBucket >>= 8;
    OutputBits -= 8;
  }
  if (Code == EOFCode && OutputBits > 0) {
    GIFStream->WriteByte(Byte(OutputBucket & ((1u << OutputBits) - 1)));
    OutputBits = 0;
  }
}

void TGIFEncoder::EmitClear() {
  ClearFlag = true;
  EmitCode(ClearCode);
}

void TLZWEncoder::EmitCode(Integer Code) {
  TGIFEncoder::EmitCode(Code);
  if (ClearFlag) {
    BitsPerCode = InitialBitsPerCode;
    MaxCode = Word((1 << BitsPerCode) - 1);
    ClearFlag = false;
  } else if (FreeEntry > MaxCode) {
    ++BitsPerCode;
    MaxCode = BitsPerCode >= 12 ? 4096 : Word((1 << BitsPerCode) - 1);
  }
}

namespace {
constexpr Integer kGifHashBits = 14;
constexpr Cardinal kGifHashMask = (1u << kGifHashBits) - 1;
inline Cardinal GifHashSlot(Cardinal Key) { return (Key * 2654435761u) >> (32 - kGifHashBits); }
}  // namespace

void TLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  std::fill(FKeys.begin(), FKeys.end(), 0);
  FreeEntry = Word(ClearCode + 2);
}

void TLZWEncoder::EncodePixels() {
  FKeys.assign(size_t(1) << kGifHashBits, 0);
  FCodes.assign(size_t(1) << kGifHashBits, 0);
  EmitClear();
  Integer prefix = NextPixel();
  if (prefix >= MaxColor) RaiseGIFError(sGIFColorNotInTable);
  Cardinal* keys = FKeys.data();
  Word* codes = FCodes.data();
  while (cX > 0) {
    const Integer pixel = NextPixel();
    if (pixel >= MaxColor) RaiseGIFError(sGIFColorNotInTable);
    const Cardinal key = (Cardinal(prefix) << 8 | Cardinal(pixel)) + 1;
    Cardinal slot = GifHashSlot(key);
    for (;;) {
      const Cardinal k = keys[slot];
      if (k == key) break;
      if (k == 0) break;
      slot = (slot + 1) & kGifHashMask;
    }
    if (keys[slot] == key) {
      prefix = codes[slot];
      continue;
    }
    EmitCode(prefix);
    prefix = pixel;
    if (FreeEntry < 4095) {
      keys[slot] = key;
      codes[slot] = FreeEntry++;
    } else {
      EmitClear();
    }
  }
  EmitCode(prefix);
  FKeys.clear();
  FCodes.clear();
}
