// The LZW coder of GIF image data: the bit reader, the decoder behind a frame's
// ReadImageData and the encoder behind its WriteImageData.
#include <algorithm>
#include <cstring>

#include "imaging/htgif.h"

VM_IMPLEMENT_CLASS(TGIFBitReader)
VM_IMPLEMENT_CLASS(TGIFEncoder)
VM_IMPLEMENT_CLASS(TLZWEncoder)

bool TGIFBitReader::Refill(Integer Bits) {
  if (FEOF) return false;
  FBuffer[0] = FBuffer[FLastByte - 2];
  FBuffer[1] = FBuffer[FLastByte - 1];
  const Integer got = std::max(FStream.Read(FBuffer + 2, 254), 0);
  FLastByte = 2 + got;
  FStartBit = FStartBit - FLastBit + 16;
  FLastBit = 16 + 8 * got;
  // A code is delivered whenever its bits are all there, also the very last one.
  if (FLastBit - FStartBit < Bits) return false;
  FEOF = FStream.Eof();
  return true;
}

namespace {

constexpr Integer kGifLzwStackSize = 8192;

// Decoder state of one image block.
class TGifLzwDecoder {
 public:
  TGifLzwDecoder(TStream* AStream, Integer ACodeSize) : FReader(AStream), FCodeSize(ACodeSize) {
    FClear = 1 << ACodeSize;
    FEnd = FClear + 1;
    FWidth = ACodeSize + 1;
    FThreshold = 2 * FClear;
    FNext = FClear + 2;
  }

  // Fills up to Count pixels; fewer when the data ends.
  Integer Decode(Byte* Out, Integer Count) {
    Integer done = 0;
    while (done < Count) {
      if (FSp > 0) {
        const Integer n = std::min(FSp, Count - done);
        for (Integer i = 0; i < n; ++i) Out[done + i] = FStack[FSp - 1 - i];
        FSp -= n;
        done += n;
        continue;
      }
      if (!DecodeCode()) break;
    }
    return done;
  }

  void SkipData() { FReader.SkipData(); }

 private:
  void Push(Byte V) {
    if (FSp >= kGifLzwStackSize) RaiseGIFError(sGIFInvalidData);
    FStack[FSp++] = V;
  }

  // Decodes the next code onto the stack; false at the end of the data.
  bool DecodeCode() {
    Integer code;
    if (FPendingClear) {
      FPendingClear = false;
      code = FClear;
    } else {
      code = FReader.ReadBits(FWidth);
    }
    if (code < 0) return false;
    if (code == FClear) {
      std::memset(FPrefix, 0, sizeof(FPrefix));
      for (Integer i = 0; i < FClear && i < 4096; ++i) FSuffix[i] = Byte(i);
      FWidth = FCodeSize + 1;
      FThreshold = 2 * FClear;
      FNext = FClear + 2;
      FSp = 0;
      do {
        code = FReader.ReadBits(FWidth);
      } while (code == FClear);
      if (code < 0 || code == FEnd) return false;
      FPrev = code;
      FFirst = Byte(code);
      Push(Byte(code));
      return true;
    }
    if (code == FEnd) return false;
    const Integer incoming = code;
    if (code >= FNext) {
      Push(FFirst);
      code = FPrev;
    }
    while (code >= FClear) {
      if (code >= 4096) return false;  // with code size 12, a 13-bit code past the table
      Push(FSuffix[code]);
      if (FPrefix[code] == code) RaiseGIFError(sGIFCircularEntry);
      code = FPrefix[code];
    }
    FFirst = FSuffix[code];
    Push(FFirst);
    if (FNext <= 4095) {
      FPrefix[FNext] = Word(FPrev);
      FSuffix[FNext] = FFirst;
      if (++FNext >= FThreshold && FThreshold <= 4095) {
        FThreshold *= 2;
        ++FWidth;
      }
    }
    FPrev = incoming;
    return true;
  }

  TGIFBitReader FReader;
  Integer FCodeSize, FClear, FEnd, FWidth, FThreshold, FNext;
  Integer FPrev = 0;
  Byte FFirst = 0;
  bool FPendingClear = true;
  Integer FSp = 0;
  Word FPrefix[4096] = {};
  Byte FSuffix[4096] = {};
  Byte FStack[kGifLzwStackSize];
};

// The rows of an interlaced frame in file order: every 8th from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
template <class F>
void ForEachGifRow(Integer Height, bool Interlaced, F&& Row) {
  if (!Interlaced) {
    for (Integer y = 0; y < Height; ++y)
      if (!Row(y)) return;
    return;
  }
  static const Integer kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (Integer pass = 0; pass < 4; ++pass)
    for (Integer y = kStart[pass]; y < Height; y += kStep[pass])
      if (!Row(y)) return;
}

}  // namespace

void THtGIFFrame::ReadImageData(TStream* Stream) {
  Byte codeSize = 0;
  if (Stream->Read(&codeSize, 1) != 1 || codeSize > 12) return;
  AllocateData();
  const Integer w = Width();
  auto decoder = std::make_unique<TGifLzwDecoder>(Stream, codeSize);
  try {
    ForEachGifRow(Height(), Interlaced(),
                  [&](Integer y) { return decoder->Decode(FData.data() + size_t(y) * size_t(w), w) == w; });
  } catch (...) {
    decoder->SkipData();
    throw;
  }
  decoder->SkipData();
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
