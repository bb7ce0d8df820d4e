// Windows bitmap files (1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with
// bit fields, bottom-up or top-down rows) to pixel buffers.
//
// Decoded depths: 1 and 4 bits stay packed indices (palette dropped), 8 bits become
// 32-bit colours through the palette, 16 bits in the 5-5-5 layout stay x1r5g5b5,
// 24 bits stay blue, green, red, and every other bit-field layout or 32-bit picture
// becomes 32 bits (opaque unless the header gives an alpha mask).
#pragma once

#include "imaging/imagepixels.h"

bool IsBMPData(const Byte* P, size_t N);

// False for damaged, truncated or compressed (RLE, JPEG, PNG inside) bitmaps.
// With AExpand every picture comes as 32 bits, 1 and 4 bits through their palette.
bool ReadBMP(const Byte* P, size_t N, TImagePixels& Res, bool AExpand = false);

// A bottom-up 24-bit bitmap file of a 32-bit picture (alpha dropped); empty for
// other depths.
TBytes WriteBMP24(const TImagePixels& APicture);
