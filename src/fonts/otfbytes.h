// Byte-level helpers of the font engine: its exception, byte-order swaps, and the
// big-endian cursor and builder that every table reads and writes through.
//
// Font files are untrusted input. TOTFReader never reads outside its bytes: a read
// beyond the end yields zero, and counts taken from a file are clipped with Fit()
// to what the data can hold before anything is allocated for them.
#pragma once

#include <cstring>

#include "rtl/sysutils.h"

VM_EXCEPTION(EHtFontException, Exception)

// Reverse the byte order of Count consecutive 16-bit (SwapWords) or 32-bit
// (SwapLongs) values in place; SwapInt64 reverses the eight bytes of one value.
void SwapWords(void* Data, Integer Count);
void SwapLongs(void* Data, Integer Count);
void SwapInt64(void* Data);

// A table tag packed big-endian ("cmap" is 0x636D6170) and back.
constexpr Cardinal OTFTag(const char (&s)[5]) {
  return (Cardinal(uint8_t(s[0])) << 24) | (Cardinal(uint8_t(s[1])) << 16) |
         (Cardinal(uint8_t(s[2])) << 8) | Cardinal(uint8_t(s[3]));
}
// The four tag characters, first byte first.
String OTFTagToStr(Cardinal Tag);
// Raises EHtFontException: the table (a tag) holds fewer glyphs than maxp counts.
[[noreturn]] void OTFTooFewGlyphs(Cardinal Tag, Integer Held, Integer Counted);

class TOTFReader {
 public:
  TOTFReader() = default;
  TOTFReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Data ? Size : 0) {}
  explicit TOTFReader(const TBytes& Bytes) : TOTFReader(Bytes.data(), Bytes.size()) {}

  size_t Pos() const { return FPos; }
  size_t Size() const { return FSize; }
  size_t Remaining() const { return FPos < FSize ? FSize - FPos : 0; }
  const uint8_t* Data() const { return FData; }
  // Any position is allowed; reads beyond the end give zero.
  void Seek(size_t Pos) { FPos = Pos; }
  void Skip(size_t Count) { FPos = Count > SIZE_MAX - FPos ? SIZE_MAX : FPos + Count; }

  uint8_t U8() {
    const uint8_t v = FPos < FSize ? FData[FPos] : 0;
    Skip(1);
    return v;
  }
  uint16_t U16() {
    uint16_t v;
    if (FPos < FSize && FSize - FPos >= 2) {
      v = uint16_t(FData[FPos] << 8 | FData[FPos + 1]);
      FPos += 2;
    } else {
      v = uint16_t(U8() << 8);
      v |= U8();
    }
    return v;
  }
  int16_t S16() { return int16_t(U16()); }
  uint32_t U32() {
    const uint32_t hi = U16();
    return hi << 16 | U16();
  }
  int32_t S32() { return int32_t(U32()); }
  uint64_t U64() {
    const uint64_t hi = U32();
    return hi << 32 | U32();
  }

  // Count bytes into Dest; the part beyond the end is zero-filled.
  void Read(void* Dest, size_t Count);
  // Up to Count bytes: fewer when the data ends first (never zero-padded, so a
  // hostile count cannot make a large allocation).
  TBytes Bytes(size_t Count);
  // How many items of ItemSize bytes, at most Count, the remaining data holds.
  size_t Fit(size_t Count, size_t ItemSize) const {
    const size_t room = ItemSize ? Remaining() / ItemSize : Count;
    return Count < room ? Count : room;
  }
  // A reader over [Offset, Offset + Length) of this one, clipped to its bytes.
  TOTFReader Sub(size_t Offset, size_t Length) const;

 private:
  const uint8_t* FData = nullptr;
  size_t FSize = 0;
  size_t FPos = 0;
};

// Growing big-endian byte buffer for writing tables.
class TOTFWriter {
 public:
  size_t Size() const { return FData.size(); }
  TBytes& Data() { return FData; }

  void U8(uint8_t v) { FData.push_back(v); }
  void U16(uint16_t v) {
    FData.push_back(uint8_t(v >> 8));
    FData.push_back(uint8_t(v));
  }
  void S16(int16_t v) { U16(uint16_t(v)); }
  void U32(uint32_t v) {
    U16(uint16_t(v >> 16));
    U16(uint16_t(v));
  }
  void S32(int32_t v) { U32(uint32_t(v)); }
  void U64(uint64_t v) {
    U32(uint32_t(v >> 32));
    U32(uint32_t(v));
  }
  void Bytes(const void* p, size_t n) {
    if (n) FData.insert(FData.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  }
  void Bytes(const TBytes& b) { FData.insert(FData.end(), b.begin(), b.end()); }
  void Zeros(size_t n) { FData.resize(FData.size() + n, 0); }
  // Zero bytes until Size() is a multiple of 4.
  void Align4() { Zeros((4 - FData.size() % 4) % 4); }
  void PutU16At(size_t Pos, uint16_t v) {
    FData[Pos] = uint8_t(v >> 8);
    FData[Pos + 1] = uint8_t(v);
  }
  void PutU32At(size_t Pos, uint32_t v) {
    PutU16At(Pos, uint16_t(v >> 16));
    PutU16At(Pos + 2, uint16_t(v));
  }

 private:
  TBytes FData;
};

// searchRange, entrySelector and rangeShift of a binary-search header over Count
// items of UnitSize bytes (16 for the sfnt directory, 2 for cmap format 4).
struct TOTFSearchFields {
  uint16_t SearchRange, EntrySelector, RangeShift;
};
TOTFSearchFields OTFSearchFields(uint32_t Count, uint32_t UnitSize);

// The sfnt checksum: the sum of the data's big-endian 32-bit words, the last
// one zero-padded.
uint32_t OTFCheckSum(const uint8_t* Data, size_t Size);
inline uint32_t OTFCheckSum(const TBytes& Bytes) { return OTFCheckSum(Bytes.data(), Bytes.size()); }
// What head's checkSumAdjustment must hold for a file whose words sum to FileSum
// (head's own field taken as 0).
constexpr uint32_t OTFCheckSumAdjustment(uint32_t FileSum) { return 0xB1B0AFBAu - FileSum; }
