// One still picture of any codec (PNG, JPEG, BMP) as 32-bit straight rows.
#pragma once

#include "imaging/imagepixels.h"

enum TStillPicture : uint8_t { spNone, spPNG, spJPEG, spBMP };

// The format read (spNone, Res emptied, when no codec reads the bytes).
TStillPicture ReadStillPicture(const Byte* P, size_t N, TImagePixels& Res);
