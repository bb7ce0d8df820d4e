// Unicode letter classes.
#pragma once

#include <cstdint>

// Whether a code point is a letter (categories Lu, Ll, Lt, Lm and Lo, from the
// tables tools/gen/letters.py makes).
bool IsLetterCodePoint(uint32_t c);
