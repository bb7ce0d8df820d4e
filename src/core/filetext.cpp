#include "core/filetext.h"

#include <algorithm>
#include <bit>

#include "rtl/asciirun.h"
#include "rtl/codepages.h"
#include "rtl/streams.h"
#include "rtl/unicode.h"

bool IsNonAsciiUTF8(const uint8_t* p, size_t n) {
  bool multi = false;
  for (size_t i = 0; i < n;) {
    const uint8_t b = p[i];
    if (b < 0x80) {
      i += AsciiPrefix(p + i, n - i);
      continue;
    }
    size_t len;
    uint8_t lo = 0x80, hi = 0xBF;  // bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (size_t k = 2; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    multi = true;
    i += len;
  }
  return multi;
}

RawByteString ReadFileRaw(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyNone);
  const Int64 size = f.Size();
  RawByteString s(size_t(size > 0 ? size : 0), '\0');
  // The file may shrink while it is read: keep what was there.
  size_t got = 0;
  while (got < s.size()) {
    const size_t want = s.size() - got;
    const Integer k = f.Read(s.data() + got, Integer(want < (1u << 30) ? want : (1u << 30)));
    if (k <= 0) break;
    got += size_t(k);
  }
  s.resize(got);
  return s;
}

namespace {

// Decodes P[0, N) as UTF-8 or in the ANSI code page piece by piece to D, answering
// the units written. No piece gives more units than it has bytes, so D may be the
// start of a buffer that holds the bytes further on. A UTF-8 piece ends before a
// byte that no sequence continues with, so it decodes as it does in the whole.
size_t DecodeForward(const uint8_t* P, size_t N, bool UTF8, Char* D) {
  constexpr size_t kPiece = size_t(1) << 16;
  size_t out = 0;
  for (size_t i = 0; i < N;) {
    size_t end = std::min(N, i + kPiece);
    if (UTF8)
      while (end < N && (P[end] & 0xC0) == 0x80) ++end;
    const String piece = UTF8 ? UTF8ToString(P + i, end - i) : AnsiToString(P + i, end - i);
    std::copy(piece.begin(), piece.end(), D + out);
    out += piece.size();
    i = end;
  }
  return out;
}

bool IsUTF16Mark(const uint8_t* p) { return (p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF) || p[1] == 0x00; }

}  // namespace

String ReadFileText(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyNone);
  uint8_t head[2];
  if (f.Read(head, 2) == 2 && IsUTF16Mark(head)) {
    const RawByteString raw = ReadFileRaw(FileName);
    if (raw.size() < 2) return String();
    const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
    const size_t n = raw.size();
    if (p[0] == 0xFF && p[1] == 0xFE) return UTF16LEToString(p + 2, (n - 2) & ~size_t(1));
    if (p[0] == 0xFE && p[1] == 0xFF) return UTF16BEToString(p + 2, (n - 2) & ~size_t(1));
    if (p[1] == 0x00) return UTF16LEToString(p, n & ~size_t(1));
  }
  // The bytes are read into the upper half of the text's own buffer and decoded
  // forward in place: a large file is never held as bytes and as text at once.
  f.SetPosition(0);
  const Int64 size = f.Size();
  String s(size_t(size > 0 ? size : 0), u'\0');
  const size_t cap = s.size();
  uint8_t* p = reinterpret_cast<uint8_t*>(s.data()) + cap;
  // The file may shrink while it is read: keep what was there.
  size_t n = 0;
  while (n < cap) {
    const size_t want = cap - n;
    const Integer k = f.Read(p + n, Integer(want < (1u << 30) ? want : (1u << 30)));
    if (k <= 0) break;
    n += size_t(k);
  }
  if (n < 2) return String();
  size_t units;
  if (p[0] == 0xEF && p[1] == 0xBB)
    units = n > 3 ? DecodeForward(p + 3, n - 3, true, s.data()) : 0;
  else
    // Unmarked UTF-8 is the common case today; text in the ANSI code page with
    // bytes above 7F practically never forms valid UTF-8 sequences.
    units = DecodeForward(p, n, IsNonAsciiUTF8(p, n), s.data());
  s.resize(units);
  return s;
}

namespace {
void WriteWhole(const String& FileName, const void* data, size_t size, const void* head = nullptr,
                size_t headSize = 0) {
  TFileStream f(FileName, fmCreate);
  if (headSize) f.WriteBuffer(head, Int64(headSize));
  f.WriteBuffer(data, Int64(size));
}
}  // namespace

void WriteFileUTF16(const String& FileName, StringView Text) {
  static const uint8_t bom[2] = {0xFF, 0xFE};
  // UTF-16 units are stored little-endian on this platform.
  static_assert(std::endian::native == std::endian::little);
  WriteWhole(FileName, Text.data(), Text.size() * sizeof(Char), bom, 2);
}

void WriteFileRaw(const String& FileName, std::string_view Data) { WriteWhole(FileName, Data.data(), Data.size()); }

void WriteFileBytes(const String& FileName, std::string_view UTF8Data) { WriteFileRaw(FileName, UTF8Data); }
