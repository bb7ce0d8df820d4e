// Bounds every decoder checks before it believes a picture's size. Declared sizes
// come from untrusted bytes: a header may claim any size while the file holds a few
// bytes, so the buffer for it is refused before it is allocated.
#pragma once

#include "imaging/imagepixels.h"

// Largest side of a decoded picture, in pixels.
constexpr Int64 kMaxImageSide = 65535;
// Largest pixel count of one decoded picture: 8192 x 8192, 256 MB at 32 bits.
constexpr Int64 kMaxImagePixels = Int64(1) << 26;

inline bool ImageSizeAllowed(Int64 AWidth, Int64 AHeight) {
  return AWidth > 0 && AHeight > 0 && AWidth <= kMaxImageSide && AHeight <= kMaxImageSide &&
         AWidth * AHeight <= kMaxImagePixels;
}

// Whether a view's rows of its stride cover its height, the stride holding a row.
inline bool ImageRowsPresent(const TImageView& V) {
  return V.Stride >= 0 && Int64(V.Stride) * 8 >= Int64(V.Width) * V.Bits &&
         V.Size >= size_t(V.Stride) * size_t(V.Height > 0 ? V.Height : 0);
}
