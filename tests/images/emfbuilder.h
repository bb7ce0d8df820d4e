// Metafiles for tests, record by record: an EMF with its header and end record,
// or a WMF with or without the placeable header.
#pragma once

#include <cstring>
#include <initializer_list>

#include "gdi/emfrecords.h"
#include "rtl/types.h"

namespace emftest {

// 32-bit, 16-bit and single-precision fields, little-endian.
inline TBytes L(std::initializer_list<Int64> AValues) {
  TBytes b;
  for (Int64 v : AValues)
    for (Integer i = 0; i < 4; ++i) b.push_back(Byte(uint64_t(v) >> (8 * i)));
  return b;
}
inline TBytes S(std::initializer_list<Int64> AValues) {
  TBytes b;
  for (Int64 v : AValues)
    for (Integer i = 0; i < 2; ++i) b.push_back(Byte(uint64_t(v) >> (8 * i)));
  return b;
}
inline TBytes F(std::initializer_list<float> AValues) {
  TBytes b;
  for (float v : AValues) {
    Cardinal bits;
    std::memcpy(&bits, &v, 4);
    for (Integer i = 0; i < 4; ++i) b.push_back(Byte(bits >> (8 * i)));
  }
  return b;
}
inline TBytes operator+(TBytes A, const TBytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}
// Zero bounds, as shape records start with them.
inline TBytes NoBounds() { return L({0, 0, 0, 0}); }

inline void PutU32(TBytes& B, size_t At, Cardinal V) {
  for (Integer i = 0; i < 4; ++i) B[At + size_t(i)] = Byte(V >> (8 * i));
}

class TEmfBuilder {
 public:
  explicit TEmfBuilder(TRect ABounds = {0, 0, 100, 100}, Word AHandles = 8) {
    FBytes = L({EMR_HEADER, EMR_HEADER_SIZE, ABounds.Left, ABounds.Top, ABounds.Right, ABounds.Bottom, 0, 0, 0, 0,
                0x464D4520, 0x10000, 0, 0}) +
             S({AHandles, 0}) + L({0, 0, 0, 1024, 768, 320, 240, 0, 0, 0, 320000, 240000});
  }
  // A record with its payload as given; the size is the header plus the payload.
  TEmfBuilder& Rec(Cardinal AType, const TBytes& APayload = {}) {
    FBytes = FBytes + L({AType, Int64(8 + APayload.size())}) + APayload;
    ++FRecords;
    return *this;
  }
  // The file: the end record appended and the header's byte and record counts set.
  TBytes Bytes() const {
    TBytes b = FBytes + L({EMR_EOF, 20, 0, 16, 20});
    PutU32(b, EMR_HEADER_BYTES, Cardinal(b.size()));
    PutU32(b, EMR_HEADER_BYTES + 4, FRecords + 2);
    return b;
  }

 private:
  TBytes FBytes;
  Cardinal FRecords = 0;
};

// A WMF of version 3; with a placeable header when AInch is given.
class TWmfBuilder {
 public:
  explicit TWmfBuilder(bool APlaceable = false, TRect ABox = {}, Word AInch = 1440) {
    if (APlaceable) {
      FBytes = L({0x9AC6CDD7}) + S({0, ABox.Left, ABox.Top, ABox.Right, ABox.Bottom, AInch}) + L({0}) + S({0});
      FHeaderAt = FBytes.size();
    }
    FBytes = FBytes + S({1, 9, 0x0300}) + L({0}) + S({0}) + L({0}) + S({0});
  }
  // A record of 16-bit words after its size and function.
  TWmfBuilder& Rec(Word AFunction, const TBytes& AWords = {}) {
    FBytes = FBytes + L({Int64(3 + AWords.size() / 2)}) + S({AFunction}) + AWords;
    return *this;
  }
  TBytes Bytes(bool AEnd = true) const {
    TBytes b = AEnd ? FBytes + L({3}) + S({0}) : FBytes;
    PutU32(b, FHeaderAt + 6, Cardinal((b.size() - FHeaderAt) / 2));
    return b;
  }

 private:
  TBytes FBytes;
  size_t FHeaderAt = 0;
};

}  // namespace emftest
