/*
 * Converts text between UTF-8, UTF-16 and Latin-1 and recognises byte order marks. The two main
 * converters work on output sized for the worst case, write through a raw pointer and trim
 * afterwards. The UTF-8 and code point functions replace malformed input with U+FFFD and carry on,
 * while the UTF-16 byte readers copy units without checking surrogates.
 */
#include "rtl/unicode.h"

#include "rtl/asciirun.h"

namespace {

constexpr Char kReplacement = 0xFFFD;

// Expects a code point up to U+10FFFF that is no surrogate. U+1F600 less 0x10000 is 0xF600; its
// upper bits 0x3D give D83D and its low ten bits 0x200 give DE00.
inline void Put(String& out, uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<Char>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<Char>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<Char>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

size_t UTF8ToUnits(const uint8_t* p, size_t n, Char* out) {
  Char* d = out;
  size_t i = 0;
  while (i < n) {
    const size_t run = WidenAsciiRun(p + i, n - i, d);
    d += run;
    i += run;
    if (i >= n) break;
    const uint8_t b = p[i];
    uint32_t cp;
    size_t need;
    // Narrowing the second byte is enough to refuse overlong forms (after E0 and F0), surrogates
    // (after ED) and values above U+10FFFF (after F4). Leads C0, C1 and F5 upwards match no branch
    // below.
    uint8_t lo = 0x80, hi = 0xBF;  // bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F;
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F;
      need = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07;
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      *d++ = kReplacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (size_t k = 0; k < need; ++k, ++j) {
      const uint8_t lower = k == 0 ? lo : 0x80, upper = k == 0 ? hi : 0xBF;
      if (j >= n || p[j] < lower || p[j] > upper) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (p[j] & 0x3F);
    }
    if (!ok) {
      // The maximal subpart read so far becomes one replacement character.
      *d++ = kReplacement;
      // Decoding resumes at the byte that did not fit, as it may start a character: E2 82 41 gives
      // U+FFFD and then "A".
      i = j;
      continue;
    }
    if (cp < 0x10000) {
      *d++ = static_cast<Char>(cp);
    } else {
      cp -= 0x10000;
      *d++ = static_cast<Char>(0xD800 + (cp >> 10));
      *d++ = static_cast<Char>(0xDC00 + (cp & 0x3FF));
    }
    i = j;
  }
  return static_cast<size_t>(d - out);
}

String UTF8ToString(const uint8_t* p, size_t n) {
  // Never more UTF-16 units than bytes; written through a pointer, trimmed after.
  String out(n, u'\0');
  out.resize(UTF8ToUnits(p, n, out.data()));
  return out;
}

String UTF8ToString(std::string_view s) {
  return UTF8ToString(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

UTF8String StringToUTF8(StringView s) {
  // Worst case three bytes per UTF-16 unit; written through a pointer, trimmed after.
  const size_t n = s.size();
  // A surrogate pair takes four bytes for its two units, so it stays within the three per unit.
  UTF8String out(n * 3, '\0');
  char* d = out.data();
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = s[i];
    if (c < 0x80) {
      *d++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    }
    if (c < 0x800) {
      *d++ = static_cast<char>(0xC0 | (c >> 6));
      *d++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *d++ = static_cast<char>(0xE0 | (c >> 12));
      *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *d++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *d++ = static_cast<char>(0xF0 | (c >> 18));
      *d++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *d++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.resize(static_cast<size_t>(d - out.data()));
  return out;
}

String Latin1ToString(std::string_view s) {
  String out(s.size(), u'\0');
  // Through unsigned char, so bytes from 0x80 up are not sign-extended into other characters.
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<unsigned char>(s[i]);
  return out;
}

uint32_t NextCodePoint(StringView s, size_t& i) {
  // The caller makes sure that i is below s.size(). After an unpaired surrogate i has moved by one
  // unit only, so the next unit is read on its own.
  const uint32_t c = s[i++];
  if (c < 0xD800 || c > 0xDFFF) return c;
  if (c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
    return 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
  return kReplacement;
}

void AppendCodePoint(String& s, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  Put(s, cp);
}

TBOMKind DetectBOM(const uint8_t* p, size_t n, size_t* len) {
  TBOMKind k = bomNone;
  size_t l = 0;
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    k = bomUTF8;
    l = 3;
  } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    k = bomUTF16LE;
    l = 2;
  } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
    k = bomUTF16BE;
    l = 2;
  }
  if (len) *len = l;
  return k;
}

String UTF16LEToString(const uint8_t* p, size_t n) {
  // An odd last byte is dropped.
  String out(n / 2, u'\0');
  for (size_t i = 0; i < n / 2; ++i) out[i] = static_cast<Char>(p[2 * i] | (p[2 * i + 1] << 8));
  return out;
}

String UTF16BEToString(const uint8_t* p, size_t n) {
  String out(n / 2, u'\0');
  for (size_t i = 0; i < n / 2; ++i) out[i] = static_cast<Char>((p[2 * i] << 8) | p[2 * i + 1]);
  return out;
}
