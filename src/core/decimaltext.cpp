#include "core/decimaltext.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "rtl/sysutils.h"

namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Digits of v (no sign) right-aligned ending at `end`, two per division; returns
// the first digit. At least `minDigits` digits are written (leading zeros).
char* UnsignedDigits(uint64_t v, char* end, int minDigits = 1) {
  char* p = end;
  while (v >= 100) {
    const unsigned r = unsigned(v % 100);
    v /= 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * r, 2);
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * v, 2);
  } else {
    *--p = char('0' + v);
  }
  while (end - p < minDigits) *--p = '0';
  return p;
}

constexpr double kTwo63 = 9223372036854775808.0;

}  // namespace

Integer IntToChars(Int64 v, char* out) {
  char buf[24];
  char* end = buf + sizeof buf;
  const uint64_t mag = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  char* p = UnsignedDigits(mag, end);
  if (v < 0) *--p = '-';
  const Integer n = Integer(end - p);
  std::memcpy(out, p, size_t(n));
  return n;
}

Integer DecimalToChars(Extended v, Integer digits, char* out) {
  if (digits >= 19) throw EIntOverflow(u"Integer overflow");
  if (digits < 0) digits = 0;
  if (std::isnan(v)) {
    std::memcpy(out, "NAN", 3);
    return 3;
  }
  if (std::isinf(v)) {
    if (v < 0) {
      std::memcpy(out, "-INF", 4);
      return 4;
    }
    std::memcpy(out, "INF", 3);
    return 3;
  }
  uint64_t p = 1;
  for (Integer i = 0; i < digits; ++i) p *= 10;
  const double n = std::nearbyint(v);  // the default rounding mode: halves to even
  if (digits == 0 || std::fabs(v - n) * double(p) < 0.5) {
    if (std::fabs(n) < kTwo63) return IntToChars(Int64(n), out);
    // Beyond 64 bits a double is a whole number; write its exact digits.
    const int len = std::snprintf(out, kDecimalTextMax, "%.0f", n);
    return Integer(len);
  }
  // Keep v * p within 64 bits; decimals dropped that way lie beyond the
  // precision of a double anyway.
  while (digits > 0 && std::fabs(v * double(p)) >= kTwo63) {
    --digits;
    p /= 10;
  }
  Int64 c = Int64(std::nearbyint(v * double(p)));
  char* o = out;
  if (c < 0) {
    *o++ = '-';
    c = -c;
  }
  const uint64_t ip = uint64_t(c) / p;
  uint64_t fp = uint64_t(c) % p;
  if (ip == 0 && fp == 0) {
    *o++ = '0';
    return Integer(o - out);
  }
  if (ip != 0) o += IntToChars(Int64(ip), o);
  if (fp != 0) {
    int width = digits;
    while (fp % 10 == 0) {
      fp /= 10;
      --width;
    }
    char buf[24];
    char* end = buf + sizeof buf;
    char* d = UnsignedDigits(fp, end, width);
    *o++ = '.';
    std::memcpy(o, d, size_t(end - d));
    o += end - d;
  }
  return Integer(o - out);
}
