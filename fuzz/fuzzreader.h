// Reading a fuzz input as a stream of small values; past the end every value is 0,
// so a target never has to check the length itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct TFuzzReader {
  const uint8_t* P;
  size_t N;
  float F() {
    float v = 0;
    if (N >= 4) {
      std::memcpy(&v, P, 4);
      P += 4;
      N -= 4;
    }
    return v;
  }
  uint8_t B() {
    if (!N) return 0;
    --N;
    return *P++;
  }
};
