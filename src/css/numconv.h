// Float-to-integer conversions of the CSS engine. Style text may hold any number
// (1e30, -1e30), so every conversion saturates at the 32-bit range; NaN gives 0.
#pragma once

#include <cmath>

#include "rtl/types.h"

inline Integer ClampToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return Integer(v);
}

// Halves to even.
inline Integer RoundToInt(double v) {
  if (!(v == v)) return 0;
  const double f = std::floor(v), d = v - f;
  double r = f;
  if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0)) r = f + 1;
  return ClampToInt(r);
}

// Halves away from zero.
inline Integer RoundAwayToInt(double v) { return ClampToInt(std::round(v)); }

inline Integer TruncToInt(double v) { return ClampToInt(std::trunc(v)); }
