#include "rtl/mathutils.h"

#include <algorithm>
#include <cmath>

namespace {

// Multiplying by a whole power of ten is exact where dividing by its inverse is not.
template <class TRound>
double RoundToPlaces(double value, Integer digit, TRound Round) {
  digit = std::clamp<Integer>(digit, -37, 37);
  const double factor = std::pow(10.0, std::abs(digit));
  if (digit < 0) return Round(value * factor) / factor;
  return Round(value / factor) * factor;
}

}  // namespace

double RoundTo(double value, Integer digit) {
  return RoundToPlaces(value, digit, [](double x) { return std::nearbyint(x); });
}

double SimpleRoundTo(double value, Integer digit) {
  return RoundToPlaces(value, digit, [](double x) { return x < 0 ? std::trunc(x - 0.5) : std::trunc(x + 0.5); });
}
