/*
 * Provides byte-order reversal, the longer operations of the big-endian reader, and search-header
 * and checksum arithmetic. Read and Bytes advance by the full count requested even when less data
 * remains, so the position after a truncated field stays where the format expects it.
 */
#include "fonts/otfbytes.h"

VM_IMPLEMENT_CLASS(EHtFontException)

void SwapWords(void* Data, Integer Count) {
  // Working on single bytes means Data needs no alignment.
  auto* p = static_cast<uint8_t*>(Data);
  for (Integer i = 0; i < Count; ++i, p += 2) std::swap(p[0], p[1]);
}

void SwapLongs(void* Data, Integer Count) {
  auto* p = static_cast<uint8_t*>(Data);
  for (Integer i = 0; i < Count; ++i, p += 4) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
  }
}

void SwapInt64(void* Data) {
  auto* p = static_cast<uint8_t*>(Data);
  for (int i = 0; i < 4; ++i) std::swap(p[i], p[7 - i]);
}

String OTFTagToStr(Cardinal Tag) {
  String s(4, u' ');
  for (int i = 0; i < 4; ++i) s[i] = Char((Tag >> (24 - 8 * i)) & 0xFF);
  return s;
}

void OTFTooFewGlyphs(Cardinal Tag, Integer Held, Integer Counted) {
  throw EHtFontException(u"Table %s holds %d of the font's %d glyphs", {OTFTagToStr(Tag), Held, Counted});
}

void TOTFReader::Read(void* Dest, size_t Count) {
  const size_t n = Count < Remaining() ? Count : Remaining();
  if (n) std::memcpy(Dest, FData + FPos, n);
  if (n < Count) std::memset(static_cast<uint8_t*>(Dest) + n, 0, Count - n);
  Skip(Count);
}

TBytes TOTFReader::Bytes(size_t Count) {
  const size_t n = Count < Remaining() ? Count : Remaining();
  TBytes b;
  if (n) b.assign(FData + FPos, FData + FPos + n);
  Skip(Count);
  return b;
}

TOTFReader TOTFReader::Sub(size_t Offset, size_t Length) const {
  if (Offset >= FSize) return TOTFReader(FData, 0);
  // Comparing Length with the room left avoids the sum Offset + Length, which could wrap.
  const size_t room = FSize - Offset;
  return TOTFReader(FData + Offset, Length < room ? Length : room);
}

TOTFSearchFields OTFSearchFields(uint32_t Count, uint32_t UnitSize) {
  uint32_t power = 0, log = 0;
  if (Count) {
    power = 1;
    // Finds the largest power of two not above Count. For 12 items of 16 bytes: power 8, log 3,
    // range 128, shift 192 - 128 = 64.
    while (power * 2 <= Count) {
      power *= 2;
      ++log;
    }
  }
  const uint32_t range = power * UnitSize;
  return {uint16_t(range), uint16_t(log), uint16_t(Count * UnitSize - range)};
}

uint32_t OTFCheckSum(const uint8_t* Data, size_t Size) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= Size; i += 4)
    sum += uint32_t(Data[i]) << 24 | uint32_t(Data[i + 1]) << 16 | uint32_t(Data[i + 2]) << 8 | Data[i + 3];
  // One to three leftover bytes form the high end of a last word: 01 02 adds 0x01020000.
  if (i < Size) {
    uint32_t last = 0;
    for (size_t k = 0; k < 4; ++k) last = last << 8 | (i + k < Size ? Data[i + k] : 0);
    sum += last;
  }
  return sum;
}
