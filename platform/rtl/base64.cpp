/*
 * Converts between raw bytes and Base64 text, three bytes to four characters and back. Encoding
 * walks the input in groups of three and breaks lines as characters go out; both decoding
 * overloads feed one template that gathers six bits per character. kAlphabet drives both
 * directions, since the decoding table is built from it at compile time.
 */
#include "rtl/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 76;

struct TDecodeTable {
  int8_t v[128];
  constexpr TDecodeTable() : v() {
    for (int i = 0; i < 128; ++i) v[i] = -1;
    // Inverts kAlphabet: 'A' gives 0 and '/' gives 63, while -1 stays for everything else, '='
    // included.
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
};
constexpr TDecodeTable kDecode;

template <class Ch>
TBytes Decode(const Ch* p, size_t n) {
  TBytes out;
  out.reserve(n / 4 * 3 + 3);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < n; ++i) {
    // Through the unsigned type a negative char becomes 128 or more and is skipped below instead
    // of indexing the table.
    const uint32_t c = static_cast<std::make_unsigned_t<Ch>>(p[i]);
    if (c == '=') break;
    if (c >= 128 || kDecode.v[c] < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(kDecode.v[c]);
    bits += 6;
    if (bits >= 8) {
      // The top eight bits leave and the rest wait in acc: "TW" makes 1238 in 12 bits, so 1238 >>
      // 4 = 77 goes out and 6 stays.
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  return out;
}

}  // namespace

String EncodeBase64(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  const size_t chars = (size + 2) / 3 * 4;
  String out;
  out.reserve(chars + chars / kLineLength * 2);
  size_t col = 0;
  auto put = [&](char c) {
    // Breaking before the next character, not after the 76th, leaves a full last line without a
    // trailing CR LF.
    if (col == kLineLength) {
      out += u"\r\n";
      col = 0;
    }
    out.push_back(static_cast<Char>(c));
    ++col;
  };
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put(kAlphabet[v & 63]);
  }
  if (size - i == 1) {
    const uint32_t v = uint32_t(p[i]) << 16;
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put('=');
    put('=');
  } else if (size - i == 2) {
    const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put('=');
  }
  return out;
}

String EncodeBase64(const TBytes& bytes) { return EncodeBase64(bytes.data(), bytes.size()); }
String EncodeBase64(std::string_view bytes) { return EncodeBase64(bytes.data(), bytes.size()); }

TBytes DecodeBase64(StringView text) { return Decode(text.data(), text.size()); }
TBytes DecodeBase64(std::string_view text) { return Decode(text.data(), text.size()); }
