// The distinct words the measuring benchmarks take: three to nine letters and a
// number, made by one fixed generator so every run measures the same text.
#pragma once

#include <vector>

#include "rtl/sysutils.h"

inline std::vector<String> BenchWords(Integer Count) {
  std::vector<String> out;
  UInt64 x = 88172645463325252ull;
  while (out.size() < size_t(Count)) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    String w;
    const Integer n = 3 + Integer(x % 7);
    UInt64 y = x;
    for (Integer i = 0; i < n; ++i, y /= 26) w += Char(u'a' + y % 26);
    w += IntToStr(Integer(out.size()));
    out.push_back(w);
  }
  return out;
}
