// JPEG pictures to and from pixel rows, over libjpeg.
#pragma once

#include "imaging/imagepixels.h"

bool IsJPEGData(const Byte* P, size_t N);

struct THtJPEGPixels {
  Integer Width = 0;
  Integer Height = 0;
  // 1 (grey), 3 (blue, green, red) or 4 (CMYK as stored).
  Integer BytesPerPixel = 0;
  // Adobe CMYK pictures store their inks inverted (0 is full ink).
  bool InvertedCMYK = false;
  // Width x BytesPerPixel bytes per row, rows back to back, top row first.
  TBytes Data;
};

// False for data libjpeg cannot read or whose size is refused. A picture cut short
// after its first rows decodes with the missing rows filled in by libjpeg.
bool ReadJPEG(const Byte* P, size_t N, THtJPEGPixels& Res);

// Decoded rows as ABits (24 or 32, opaque) blue, green, red: grey levels repeated,
// CMYK inks multiplied out (an inverted Adobe picture read as such). False for
// another depth.
bool JPEGToPixels(const THtJPEGPixels& J, Integer ABits, TImagePixels& Res);

// Encodes with libjpeg's defaults (quality 75, 4:2:0): 8-bit buffers as grey levels,
// 1 and 4 bits through the default black-and-white and 16-colour palettes, 16, 24,
// 32 (alpha dropped) and 48 bits (high bytes) as colour. False for other depths.
bool WriteJPEG(const TImageView& ABitmap, TBytes& Res);
