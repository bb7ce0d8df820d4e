/*
 * Makes random GUIDs and converts them to and from braced hexadecimal text. NewGUID draws its
 * value through CreateGUID, and StringToGUID turns a false from TryStringToGUID into an exception.
 * Concurrent callers need no lock, since the generator state is thread-local.
 */
#include "rtl/guid.h"

#include <random>

#include "rtl/sysutils.h"

Integer CreateGUID(TGUID& g) {
  // One generator per thread, seeded from the system's entropy source.
  thread_local std::mt19937_64 gen([] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }());
  const uint64_t a = gen(), b = gen();
  // With a = 0x1122334455667788, D1 is 0x11223344, D2 0x5566 and D3 0x4788; bits 12 to 15 go
  // unused.
  g.D1 = static_cast<Cardinal>(a >> 32);
  g.D2 = static_cast<Word>(a >> 16);
  g.D3 = static_cast<Word>((a & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<Byte>(b >> (8 * i));
  g.D4[0] = static_cast<Byte>((g.D4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return 0;
}

TGUID NewGUID() {
  TGUID g;
  CreateGUID(g);
  return g;
}

String GUIDToString(const TGUID& g) {
  String s = u"{" + IntToHex(g.D1, 8) + u"-" + IntToHex(g.D2, 4) + u"-" + IntToHex(g.D3, 4) + u"-";
  for (int i = 0; i < 8; ++i) {
    // D4 prints as 2 bytes, a dash, then 6 bytes.
    if (i == 2) s += u'-';
    s += IntToHex(g.D4[i], 2);
  }
  s += u'}';
  return s;
}

bool TryStringToGUID(StringView s, TGUID& g) {
  // {8-4-4-4-12}
  if (s.size() != 38 || s[0] != u'{' || s[37] != u'}') return false;
  // i is the cursor shared by hex and dash; the length check above keeps it at 36 or below on
  // every read.
  size_t i = 1;
  auto hex = [&](int digits, uint64_t& v) {
    v = 0;
    for (int k = 0; k < digits; ++k, ++i) {
      const Char c = s[i];
      unsigned d;
      if (c >= u'0' && c <= u'9') d = c - u'0';
      else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
      else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
      else return false;
      v = v << 4 | d;
    }
    return true;
  };
  auto dash = [&]() { return s[i++] == u'-'; };
  uint64_t v;
  // Parsed into a local so that g keeps its old value when any group fails.
  TGUID r;
  if (!hex(8, v)) return false;
  r.D1 = static_cast<Cardinal>(v);
  if (!dash() || !hex(4, v)) return false;
  r.D2 = static_cast<Word>(v);
  if (!dash() || !hex(4, v)) return false;
  r.D3 = static_cast<Word>(v);
  if (!dash()) return false;
  for (int k = 0; k < 8; ++k) {
    if (k == 2 && !dash()) return false;
    if (!hex(2, v)) return false;
    r.D4[k] = static_cast<Byte>(v);
  }
  g = r;
  return true;
}

TGUID StringToGUID(StringView s) {
  TGUID g;
  if (!TryStringToGUID(s, g)) throw EConvertError(u"'%s' is not a valid GUID value", {String(s)});
  return g;
}
