// PNG pictures to and from pixel buffers, over libpng.
//
// Decoded depths (bits per pixel of the buffer) by colour type and bit depth:
//   grey 1, 4 bits, no tRNS       -> 1, 4  packed grey levels (first pixel in the high bits)
//   grey 2, 8 bits, no tRNS       -> 32    (the 8-bit indexed case: grey through its palette)
//   grey 1..8 bits with tRNS      -> 32    the key grey transparent
//   grey 16 bits, no tRNS         -> 48    16-bit blue, green, red, little-endian
//   RGB 8 bits                    -> 24    blue, green, red; 32 with tRNS (the key transparent)
//   RGB 16 bits, no tRNS          -> 48
//   palette 1, 4 bits, no tRNS    -> 1, 4  packed indices, palette dropped
//   palette 2, 8 bits or any tRNS -> 32    through the palette and its alpha
//   grey + alpha 8, RGBA 8        -> 32    blue, green, red, alpha (straight)
//   any 16 bits with alpha or tRNS         not decoded (64 bits per pixel has no depth here)
// Sample values are the file's own: no gamma or colour profile is applied.
#pragma once

#include "imaging/imagepixels.h"

bool IsPNGData(const Byte* P, size_t N);

// Rows in the depth above, or with AExpand every picture (16-bit ones too) as 32
// bits with 8-bit channels; false (Res emptied) for unreadable, truncated or
// unsupported data.
bool ReadPNG(const Byte* P, size_t N, TImagePixels& Res, bool AExpand = false);

// Encodes a buffer of 1, 4, 8, 16, 24, 32 or 48 bits per pixel with libpng's default
// options: 1 bit as black and white, 4 bits with the 16-colour system palette, 8 bits
// as grey levels, 16 bits (x1r5g5b5) widened to 24-bit RGB, 32 bits as RGBA, 48 bits
// as 16-bit RGB. AKey, when not negative, is an RGB colour (red in the low byte) that
// becomes the picture's transparent colour (24-bit buffers only). False for other
// depths.
bool WritePNG(const TImageView& ABitmap, TBytes& Res, Int64 AKey = -1);

// Rewrites a PNG so that AColor (red in the low byte) is its transparent colour: a
// tRNS key for grey and RGB pictures, alpha 0 for the matching palette entries.
// Pictures with an alpha channel stay as they are. False when the data cannot be
// read (Data is then unchanged).
bool SetPNGTransparentColor(TBytes& Data, Cardinal AColor);
