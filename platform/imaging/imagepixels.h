// Decoded pictures as pixel rows: the codecs' output and the input of their
// encoders. Rows are Stride bytes (padded to a multiple of 4), top row first.
// Depths: 1 and 4 bits (packed, first pixel in the high bits), 16 (x1r5g5b5
// little-endian), 24 (blue, green, red), 32 (blue, green, red, alpha, straight)
// and 48 (16-bit blue, green, red, little-endian).
#pragma once

#include "rtl/types.h"

// Rows of another owner, read only.
struct TImageView {
  Integer Width = 0;
  Integer Height = 0;
  Integer Bits = 0;
  Integer Stride = 0;
  const Byte* Data = nullptr;
  size_t Size = 0;  // bytes at Data
};

struct TImagePixels {
  Integer Width = 0;
  Integer Height = 0;
  Integer Bits = 0;
  Integer Stride = 0;
  TBytes Data;

  // Bytes of a row of AWidth pixels of ABits, padded to 4.
  static Integer CalcStride(Integer AWidth, Integer ABits) { return ((AWidth * ABits + 7) / 8 + 3) & ~3; }
  // Zeroed rows of the given size; the caller has checked the size (imagelimits.h).
  void Allocate(Integer AWidth, Integer AHeight, Integer ABits) {
    Width = AWidth;
    Height = AHeight;
    Bits = ABits;
    Stride = CalcStride(AWidth, ABits);
    Data.assign(size_t(Stride) * size_t(AHeight), 0);
  }
  Byte* ScanLine(Integer Y) { return Data.data() + size_t(Y) * Stride; }
  const Byte* ScanLine(Integer Y) const { return Data.data() + size_t(Y) * Stride; }
  TImageView View() const { return {Width, Height, Bits, Stride, Data.data(), Data.size()}; }
};
