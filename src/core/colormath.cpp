/*
 * Does arithmetic on packed 32-bit colours, one byte a channel: lightening, darkening, fading,
 * conversion to and from HSV, and a one-dimensional Gaussian blur. For the blur,
 * BuildGaussianKernel prepares floating and fixed-point weights and a radius, and BlurPixelRun
 * applies the fixed ones to a stretch of pixels, working in the caller's scratch buffer before
 * copying back. Nothing is kept between calls.
 */
#include "core/colormath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/colors.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

namespace {

// Nearest integer, halves to even; saturates (NaN gives 0).
Int64 RoundEven(Double v) {
  if (!(v == v)) return 0;
  // Tested first because converting a Double outside the Int64 range is undefined in C++.
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return Int64(std::nearbyint(v));  // the default rounding mode is to nearest, ties to even
}

Cardinal Channel(Cardinal C, int Shift) { return (C >> Shift) & 0xFF; }

}  // namespace

Cardinal LightenColor(Cardinal Color, Integer Percent) {
  const Integer pc = Percent & 0xFF;
  Cardinal r = Color & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const Integer c = Integer(Channel(Color, shift));
    // Moves the channel towards 255: 100 at 20 percent gives 100 + 31 = 131. The upper limit
    // matters for percentages above 100.
    r |= Cardinal(std::min(255, c + MulDiv(255 - c, pc, 100))) << shift;
  }
  return r;
}

Cardinal DarkenColor(Cardinal Color, Integer Percent) {
  const Integer pc = Percent & 0xFF;
  Cardinal r = Color & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const Integer c = Integer(Channel(Color, shift));
    r |= (Cardinal(c - MulDiv(c, pc, 100)) & 0xFF) << shift;
  }
  return r;
}

Cardinal ScaleAlpha(Cardinal Color, Single Factor) {
  if (std::fabs(Double(Factor) - 1) < 0.0001) return Color;
  // Alpha 255 at factor 0.5 is 127.5, which goes to the even 128.
  const Int64 a = RoundEven(Double(Channel(Color, 24)) * Double(Factor));
  return (Color & 0x00FFFFFFu) | (Cardinal(a) & 0xFF) << 24;
}

Cardinal SwapRedBlue(Cardinal Value) { return (Value & 0xFF00FF00u) | (Value & 0xFF) << 16 | (Value >> 16 & 0xFF); }

Cardinal SysColorToRGB(Integer Value) { return Value < 0 ? DefaultSysColor(Value & 0xFF) : Cardinal(Value); }

// Red sits in the low byte of the input but in bits 16 to 23 of the result: 0x000000FF becomes
// 0xFFFF0000.
Cardinal ColorToARGB(Integer Value) { return SwapRedBlue(SysColorToRGB(Value)) | 0xFF000000u; }

THSVColor RGBToHSV(Cardinal Color) {
  const Double r = Channel(Color, 16), g = Channel(Color, 8), b = Channel(Color, 0);
  const Double mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
  const Double s = mx == 0 ? 0 : delta * 255 / mx;
  Double h;
  // Greys have no hue, and delta is 0 and must not divide: -1 becomes -60 and then 300 below.
  // HSVToRGB ignores H when S is 0.
  if (s == 0)
    h = -1;
  else if (r == mx)
    h = (g - b) / delta;
  else if (g == mx)
    h = 2 + (b - r) / delta;
  else
    h = 4 + (r - g) / delta;
  THSVColor c;
  c.H = h * 60;
  if (c.H < 0) c.H += 360;
  c.S = s * 100 / 255;
  c.V = mx * 100 / 255;
  return c;
}

// Channels outside 0..255 (S or V beyond 0..100) are clamped, so that they never
// spill into their neighbours.
Cardinal HSVToRGB(Double H, Double S, Double V) {
  const auto Byte = [](Double x) { return Cardinal(std::clamp<Int64>(RoundEven(x), 0, 255)); };
  const Cardinal v = Byte(V * 255 / 100);
  if (S == 0) return v << 16 | v << 8 | v;
  // Counts hue in sixths of a degree, so a 60-degree sector is 360 steps. H = 120 gives k = 720,
  // sector 2, f = 0; with S and V at 100 that is r = 0, g = 255, b = 0.
  const Int64 k = RoundEven(H * 6);
  const Int64 f = k % 360, sector = k / 360;
  const Cardinal p = Byte(V * 2.55 * (100 - S) / 100);
  const Cardinal q = Byte(V * 2.55 * (100 - S * Double(f) / 360) / 100);
  const Cardinal t = Byte(V * 2.55 * (100 - S * Double(360 - f) / 360) / 100);
  Cardinal r, g, b;
  switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q;
  }
  return r << 16 | g << 8 | b;
}

void BuildGaussianKernel(TBlurKernel& Kernel, Single Sigma, Single Scale, Single Tolerance) {
  Assert(Sigma > 0.1f && Sigma < 1000.0f, u"Source\\htutils");
  constexpr Integer M = TBlurKernel::MaxRadius;
  Single* w = Kernel.Weights + M;  // w[x] for x in -30..30
  Single sum = 0;
  for (Integer x = -M; x <= M; ++x) {
    const Single u = Single(Double(x) / Double(Sigma));
    w[x] = Single(std::exp(-Double(u) * Double(u) / 2));
    sum += w[x];
  }
  for (Integer x = -M; x <= M; ++x) w[x] = w[x] / sum;
  Integer r = M;
  Single dropped = 0;
  const Double limit = Double(Tolerance) / (Double(Scale) * 2);
  // Trims the outermost pair of weights at a time until their share reaches the limit; a radius of
  // at least 1 remains.
  while (Double(dropped) < limit && r > 1) {
    dropped += 2 * w[r];
    --r;
  }
  Kernel.Radius = r;
  Single sum2 = 0;
  for (Integer x = -r; x <= r; ++x) sum2 += w[x];
  for (Integer x = -r; x <= r; ++x) {
    // Rounded up to keep the total from falling short of 2^24: 255 * 0x1000000 shifted down by 24
    // is 255, while 255 * 0xFFFFFF would give 254. Entries beyond r are not written.
    Kernel.FixedWeights[x + M] = Integer(std::ceil(Double(w[x]) * 16777215.0 / Double(sum2)));
    w[x] = w[x] / sum2;
  }
}

bool PixelsDiffer(const Cardinal* Pixels, Cardinal Value, Integer Count) {
  for (Integer i = 0; i < Count; ++i)
    if (Pixels[i] != Value) return true;
  return false;
}

namespace {

inline Cardinal Pack(Cardinal s0, Cardinal s1, Cardinal s2, Cardinal s3) {
  return (s0 >> 24) | (s1 >> 24) << 8 | (s2 >> 24) << 16 | (s3 >> 24) << 24;
}

// Pixel g with every tap clamped to A..B.
inline Cardinal BlurClamped(const Cardinal* Pixels, const Integer* W, Integer r, Integer g, Integer A, Integer B) {
  // With weights from BuildGaussianKernel each sum stays near 255 * 2^24 at most, which fits 32
  // bits.
  Cardinal s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (Integer k = -r; k <= r; ++k) {
    const Cardinal c = Pixels[std::clamp(g + k, A, B)];
    const Cardinal wk = Cardinal(W[k]);
    s0 += (c & 0xFF) * wk;
    s1 += (c >> 8 & 0xFF) * wk;
    s2 += (c >> 16 & 0xFF) * wk;
    s3 += (c >> 24) * wk;
  }
  return Pack(s0, s1, s2, s3);
}

}  // namespace

void BlurPixelRun(Cardinal* Pixels, Integer Last, const TBlurKernel& Kernel, Cardinal* Scratch, Integer A, Integer B,
                  Integer SkipFrom, Integer SkipTo) {
  A = std::max(A, 0);
  B = std::min(B, Last);
  if (A > B) return;  // also an empty or inverted run: nothing is touched
  const Integer r = std::clamp(Kernel.Radius, 0, TBlurKernel::MaxRadius);
  const Integer* W = Kernel.FixedWeights + TBlurKernel::MaxRadius;
  const Integer c0 = std::max(A - r, 0), c1 = std::min(B + r, Last);
  std::memcpy(Scratch + c0, Pixels + c0, sizeof(Cardinal) * size_t(c1 - c0 + 1));
  // Pixels whose whole kernel lies inside A..B read Pixels directly.
  const Integer in0 = A + r, in1 = B - r;
  const bool skip = SkipTo >= 0;
  // Skipping applies only where the whole kernel fits in A..B; skipped pixels keep the value
  // copied to Scratch above.
  const auto Skipped = [&](Integer g) { return skip && g >= SkipFrom && g <= SkipTo && g >= in0 && g <= in1; };
  const Integer head = std::min(B, in0 - 1);
  for (Integer g = A; g <= head; ++g) Scratch[g] = BlurClamped(Pixels, W, r, g, A, B);
  for (Integer g = std::max(in0, A); g <= in1; ++g) {
    if (Skipped(g)) {
      g = SkipTo < in1 ? SkipTo : in1;
      continue;
    }
    const Cardinal* p = Pixels + g - r;
    const Integer* w = W - r;
    Cardinal s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (Integer k = 0; k <= 2 * r; ++k) {
      const Cardinal c = p[k];
      const Cardinal wk = Cardinal(w[k]);
      s0 += (c & 0xFF) * wk;
      s1 += (c >> 8 & 0xFF) * wk;
      s2 += (c >> 16 & 0xFF) * wk;
      s3 += (c >> 24) * wk;
    }
    Scratch[g] = Pack(s0, s1, s2, s3);
  }
  // A = 0, B = 9, r = 3 gives head 0..2, middle 3..6 and tail 7..9. With B = 3, r = 5 the head
  // does the whole run, and head + 1 keeps the tail from doing it again.
  for (Integer g = std::max({A, in1 + 1, head + 1}); g <= B; ++g) Scratch[g] = BlurClamped(Pixels, W, r, g, A, B);
  // Written back only now, as each pixel needs its neighbours unblurred.
  std::memcpy(Pixels + A, Scratch + A, sizeof(Cardinal) * size_t(B - A + 1));
}
