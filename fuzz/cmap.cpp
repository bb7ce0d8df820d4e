// Character maps built from arbitrary ranges, merged, and decoding arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "draw/cmap.h"

namespace {

// Splits the input into two range tables and a tail of bytes to decode. One cursor runs through
// Take16 and both TakeRanges calls, so the second table starts where the first ended. Input that
// runs short yields zeros or fewer ranges.
Word Take16(const uint8_t*& p, const uint8_t* end) {
  Word v = 0;
  for (int i = 0; i < 2 && p < end; ++i) v = static_cast<Word>(v << 8 | *p++);
  return v;
}

void TakeRanges(THtCMap& m, const uint8_t*& p, const uint8_t* end) {
  const int n = p < end ? *p++ % 24 : 0;
  for (int i = 0; i < n && p < end; ++i) {
    // The declarators are evaluated left to right, so the bytes give start, stop and base in that
    // order; stop may lie below start.
    const Word start = Take16(p, end), stop = Take16(p, end), base = Take16(p, end);
    const Word high = p < end && (*p++ & 1) ? Take16(p, end) : 0;
    m.AddRec(start, stop, base, high);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  THtCMap m, src;
  TakeRanges(m, p, end);
  TakeRanges(src, p, end);
  m.FillMap();
  const TBytes rest(p, end);
  (void)m.DecodeBytes(rest);
  m.Merge(&src);
  (void)m.DecodeBytes(rest);
  (void)m.DecodeANSIBytes(rest);
  for (size_t i = 0; i + 1 < rest.size() && i < 16; i += 2) {
    const Word c = static_cast<Word>(rest[i] << 8 | rest[i + 1]);
    (void)m.Decode(c);
    (void)m.Find(c);
    (void)m.FindNearest(c);
  }
  src.Assign(&m);
  return 0;
}
