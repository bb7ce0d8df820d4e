// The PICT converter's cursor over the picture bytes: big-endian numbers, and
// Has() before every read so that nothing is read past the data.
#pragma once

#include "convert/pictimage.h"

struct TPictImage::TReader {
  explicit TReader(const TBytes& AData) : Data(AData.data()), Size(AData.size()) {}
  const Byte* Data;
  size_t Size;
  size_t Pos = 0;
  // Cleared by a step that found its data cut short.
  bool Ok = true;

  size_t Left() const { return Pos < Size ? Size - Pos : 0; }
  bool Has(Int64 Count) const { return Count >= 0 && UInt64(Count) <= Left(); }
  bool Skip(Int64 Count) {
    if (!Has(Count)) return false;
    Pos += size_t(Count);
    return true;
  }
  Byte U8() { return Data[Pos++]; }
  Word U16() {
    const Word v = Word(Data[Pos] << 8 | Data[Pos + 1]);
    Pos += 2;
    return v;
  }
  SmallInt S16() { return SmallInt(U16()); }
  Cardinal U32() {
    const Cardinal v = Cardinal(U16()) << 16;
    return v | U16();
  }
  // Vertical first in the file.
  TPoint Point() {
    TPoint p;
    p.Y = S16();
    p.X = S16();
    return p;
  }
  // Top, left, bottom, right in the file.
  TRect Rect() {
    TRect r;
    r.Top = S16();
    r.Left = S16();
    r.Bottom = S16();
    r.Right = S16();
    return r;
  }
  // Three 16-bit components to an opaque colour of their high bytes.
  Cardinal RGB() {
    const Cardinal r = U16() >> 8, g = U16() >> 8, b = U16() >> 8;
    return 0xFF000000u | r << 16 | g << 8 | b;
  }
};
