// Runs of ASCII, the bulk of markup: tested and copied sixteen bytes (eight
// UTF-16 units) at a time with SSE2, byte by byte elsewhere and at their ends.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The number of bytes of p[0..n) before the first one at or above 0x80.
inline size_t AsciiPrefix(const uint8_t* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16)
    if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) break;
#endif
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// Widens the ASCII bytes at the start of p[0..n) into UTF-16 units at d; their
// number.
inline size_t WidenAsciiRun(const uint8_t* p, size_t n, char16_t* d) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    if (_mm_movemask_epi8(v)) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8), _mm_unpackhi_epi8(v, zero));
  }
#endif
  for (; i < n && p[i] < 0x80; ++i) d[i] = char16_t(p[i]);
  return i;
}

// Narrows the UTF-16 units below 0x80 at the start of s[0..n) into bytes at d;
// their number.
inline size_t NarrowAsciiRun(const char16_t* s, size_t n, char* d) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(int16_t(0xFF80)), zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) != 0xFFFF) break;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(v, v));
  }
#endif
  for (; i < n && s[i] < 0x80; ++i) d[i] = char(s[i]);
  return i;
}
