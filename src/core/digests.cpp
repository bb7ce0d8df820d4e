/*
 * Computes a table-driven CRC-32, an MD5 digest and an RC4 key stream. MD5Digest feeds the data,
 * the padding and the bit count through MD5Update, which cuts them into 64-byte blocks for
 * MD5Transform, then reads the digest from State. RC4 keeps its state with the caller: RC4Init
 * must run before RC4Crypt, and each RC4Crypt call goes on where the last one stopped.
 */
#include "core/digests.h"

#include <cstring>

#include "rtl/sysutils.h"

namespace {

struct TCRCTable {
  Cardinal v[256];
  constexpr TCRCTable() : v() {
    for (Cardinal n = 0; n < 256; ++n) {
      Cardinal c = n;
      // Byte 128 is shifted seven times to 1, then the eighth step XORs the polynomial with 0, so
      // v[128] is EDB88320h.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      v[n] = c;
    }
  }
};
constexpr TCRCTable kCRC;

struct TMD5Context {
  uint32_t State[4];
  uint32_t Count[2];  // bit count, low word first
  Byte Buffer[64];
};

// s must be from 1 to 31, since a shift by 32 is undefined; the table S stays within 4 to 23.
inline uint32_t Rol(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

void MD5Transform(uint32_t state[4], const Byte block[64]) {
  static constexpr uint32_t K[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static constexpr int S[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
  uint32_t x[16];
  for (int n = 0; n < 16; ++n)
    x[n] = uint32_t(block[4 * n]) | uint32_t(block[4 * n + 1]) << 8 | uint32_t(block[4 * n + 2]) << 16 |
           uint32_t(block[4 * n + 3]) << 24;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int n = 0; n < 64; ++n) {
    uint32_t f;
    int g;
    // Each group of 16 steps has its own mixing function and word order; step 17 reads word (5 *
    // 17 + 1) % 16 = 6.
    switch (n / 16) {
      case 0: f = (b & c) | (~b & d); g = n; break;
      case 1: f = (d & b) | (~d & c); g = (5 * n + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * n + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * n) % 16; break;
    }
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + Rol(a + f + K[n] + x[g], S[n / 16][n % 4]);
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  std::memset(x, 0, sizeof x);
}

void MD5Update(TMD5Context& ctx, const Byte* p, size_t n) {
  size_t have = (ctx.Count[0] >> 3) & 63;
  const uint64_t bits = (uint64_t(ctx.Count[1]) << 32 | ctx.Count[0]) + (uint64_t(n) << 3);
  ctx.Count[0] = uint32_t(bits);
  ctx.Count[1] = uint32_t(bits >> 32);
  if (have) {
    const size_t k = n < 64 - have ? n : 64 - have;
    std::memcpy(ctx.Buffer + have, p, k);
    have += k;
    p += k;
    n -= k;
    if (have < 64) return;
    MD5Transform(ctx.State, ctx.Buffer);
  }
  for (; n >= 64; p += 64, n -= 64) MD5Transform(ctx.State, p);
  // No bytes are waiting in Buffer at this point, so the rest goes to its start: with 60 waiting
  // and 10 new bytes, 4 complete the block and 6 land here.
  if (n) std::memcpy(ctx.Buffer, p, n);
}

}  // namespace

Cardinal StrCRC32(const Char* P) {
  Cardinal c = 0xFFFFFFFFu;
  if (!P) return c;
  for (; *P; ++P) c = (c >> 8) ^ kCRC.v[(c ^ Cardinal(*P)) & 0xFF];
  return c;
}

TMD5Digest MD5Digest(const TBytes& Data) {
  TMD5Context ctx{{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, {0, 0}, {}};
  MD5Update(ctx, Data.data(), Data.size());
  Byte bits[8];
  // Saved before the padding, which MD5Update adds to Count as well.
  for (int n = 0; n < 8; ++n) bits[n] = Byte((n < 4 ? ctx.Count[0] >> (8 * n) : ctx.Count[1] >> (8 * (n - 4))));
  static constexpr Byte kPad[64] = {0x80};
  const size_t have = (ctx.Count[0] >> 3) & 63;
  // The padding ends 8 bytes short of a block to leave room for the bit count: 3 waiting bytes
  // take 53 more, while 60 take 60 and run into a second block.
  MD5Update(ctx, kPad, have < 56 ? 56 - have : 120 - have);
  MD5Update(ctx, bits, 8);
  TMD5Digest r;
  for (int n = 0; n < 16; ++n) r[n] = Byte(ctx.State[n / 4] >> (8 * (n % 4)));
  // The context may hold key material: wipe it.
  volatile Byte* w = reinterpret_cast<volatile Byte*>(&ctx);
  for (size_t n = 0; n < sizeof ctx; ++n) w[n] = 0;
  return r;
}

void RC4Init(TRC4State& State, const Byte* Key, Integer KeyLen) {
  if (!Key || KeyLen <= 0) throw EArgumentException(u"RC4 key is empty");
  for (int n = 0; n < 256; ++n) State.S[n] = Byte(n);
  int j = 0;
  for (int n = 0; n < 256; ++n) {
    // A short key repeats through n % KeyLen; the check above rules out a division by zero.
    j = (j + State.S[n] + Key[n % KeyLen]) & 0xFF;
    std::swap(State.S[n], State.S[j]);
  }
  State.i = 0;
  State.j = 0;
}

void RC4Crypt(TRC4State& State, TBytes& Data) {
  Byte* S = State.S;
  uint32_t i = uint32_t(State.i) & 0xFF, j = uint32_t(State.j) & 0xFF;
  for (Byte& b : Data) {
    i = (i + 1) & 0xFF;
    j = (j + S[i]) & 0xFF;
    std::swap(S[i], S[j]);
    // XOR undoes itself, so the same call encrypts and decrypts when State starts out equal.
    b ^= S[(S[i] + S[j]) & 0xFF];
  }
  State.i = Integer(i);
  State.j = Integer(j);
}
