// Number helpers shared by the chart processor's files: the integer conversions
// of drawing code, kept inside the integer range so that data such as 1e308,
// NaN or infinities never overflow a conversion.
#pragma once

#include <cmath>
#include <limits>

#include "rtl/types.h"
#include "rtl/variant.h"

// Nearest integer, halves to the even neighbour; NaN gives 0, out-of-range values
// the nearest end of the integer range.
inline Integer ChartRound(Double X) {
  if (std::isnan(X)) return 0;
  const Double r = std::nearbyint(X);
  if (r >= Double(std::numeric_limits<Integer>::max())) return std::numeric_limits<Integer>::max();
  if (r <= Double(std::numeric_limits<Integer>::min())) return std::numeric_limits<Integer>::min();
  return Integer(r);
}

// Toward zero, with the same limits.
inline Integer ChartTrunc(Double X) {
  if (std::isnan(X)) return 0;
  if (X >= Double(std::numeric_limits<Integer>::max())) return std::numeric_limits<Integer>::max();
  if (X <= Double(std::numeric_limits<Integer>::min())) return std::numeric_limits<Integer>::min();
  return Integer(X);
}

// An Int64 product or sum brought into the integer range.
inline Integer ChartClampInt(Int64 X) {
  if (X > std::numeric_limits<Integer>::max()) return std::numeric_limits<Integer>::max();
  if (X < std::numeric_limits<Integer>::min()) return std::numeric_limits<Integer>::min();
  return Integer(X);
}

// A number of an expression's result: numeric kinds and dates as they are, any
// other result through its text.
Double ChartNumberOf(const Variant& V);
