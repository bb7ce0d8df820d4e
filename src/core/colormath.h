// Arithmetic on 32-bit ARGB colours (lighten, darken, alpha, HSV) and the
// Gaussian blur primitives the drawing layer runs over rows and columns of
// 32-bit pixels.
#pragma once

#include "rtl/types.h"

// Each of red, green and blue moved towards 255 by Percent (taken as 8 bits, so
// 0..255); alpha kept.
Cardinal LightenColor(Cardinal Color, Integer Percent);
// Each of red, green and blue reduced by Percent (8 bits) of itself, kept to 8 bits.
Cardinal DarkenColor(Cardinal Color, Integer Percent);
// The alpha byte times Factor, rounded half to even and kept to 8 bits; a Factor
// within 0.0001 of 1 leaves the colour as it is.
Cardinal ScaleAlpha(Cardinal Color, Single Factor);
// Bytes 0 and 2 exchanged.
Cardinal SwapRedBlue(Cardinal Value);
// A negative platform colour names a system colour by its low byte: its platform
// value (0x00BBGGRR); other values unchanged.
Cardinal SysColorToRGB(Integer Value);
// A platform colour as opaque ARGB.
Cardinal ColorToARGB(Integer Value);

// Hue in degrees (0 <= H < 360; a grey has 300), saturation and value 0..100.
struct THSVColor {
  Double H = 0, S = 0, V = 0;
};
THSVColor RGBToHSV(Cardinal Color);
// Alpha of the result is 0.
Cardinal HSVToRGB(Double H, Double S, Double V);
inline Cardinal HSVToRGB(const THSVColor& C) { return HSVToRGB(C.H, C.S, C.V); }

// Taps for the offsets -30..30; only -Radius..Radius are used. FixedWeights are
// 8.24 fixed point and sum (over the used taps) to 2^24 - 1 or a few units more.
struct TBlurKernel {
  static constexpr Integer MaxRadius = 30;
  Integer Radius = 1;
  Single Weights[2 * MaxRadius + 1] = {};
  Integer FixedWeights[2 * MaxRadius + 1] = {};
  Single Weight(Integer Offset) const { return Weights[Offset + MaxRadius]; }
  Integer FixedWeight(Integer Offset) const { return FixedWeights[Offset + MaxRadius]; }
};

// The Gaussian of Sigma (strictly between 0.1 and 1000, else EAssertionFailed),
// outer taps cut while the weight they carry on both sides stays below
// Tolerance / (Scale * 2). Blurs use Scale 255 and Tolerance 1.
void BuildGaussianKernel(TBlurKernel& Kernel, Single Sigma, Single Scale, Single Tolerance);

// True when one of the Count pixels differs from Value.
bool PixelsDiffer(const Cardinal* Pixels, Cardinal Value, Integer Count);

// One blur pass over Pixels[A..B] (each byte a channel); Pixels and Scratch have
// the indexes 0..Last. The run's end pixels stand in for everything beyond them.
// Pixels from SkipFrom to SkipTo (when SkipTo >= 0) that lie at least Radius
// inside both ends keep their values: callers skip uniform stretches so.
void BlurPixelRun(Cardinal* Pixels, Integer Last, const TBlurKernel& Kernel, Cardinal* Scratch, Integer A, Integer B,
                  Integer SkipFrom, Integer SkipTo);
