// Zip archives made in memory whose parts inflate far past what they hold, for
// the tests and benchmarks of the readers' limits. A part is a head, a run of one
// repeated 1 MiB block, and a tail; the block is deflated once after a full flush
// (which empties the window), so its deflated bytes repeat as they are and a run
// of gigabytes costs a few megabytes to make. The CRC comes from the block's by
// combining, so the archives are honest: only their ratio is hostile.
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "rtl/types.h"

struct TBombPart {
  std::string Name;
  std::string Head;  // the whole text when Blocks is 0
  uint64_t Blocks = 0;  // 1 MiB blocks of the run after Head
  std::string Tail;
  // Letters of every block that break its runs of "a": more noise, lower ratio
  // (0 gives about 1,010 to 1, 16 about 980, 40 about 910).
  int Noise = 0;

  TBombPart(std::string AName, std::string AHead, uint64_t ABlocks = 0, std::string ATail = {}, int ANoise = 0)
      : Name(std::move(AName)), Head(std::move(AHead)), Blocks(ABlocks), Tail(std::move(ATail)), Noise(ANoise) {}
};

namespace zipbomb {

inline constexpr size_t kBlock = size_t(1) << 20;

inline void Put(std::string& S, uint64_t V, int Bytes) {
  for (int i = 0; i < Bytes; ++i) S.push_back(char((V >> (8 * i)) & 0xFF));
}

// Deflates In onto Out with the flush given (raw deflate, the zip method).
inline void Deflate(z_stream& Z, const std::string& In, int Flush, std::string& Out) {
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
  Z.avail_in = uInt(In.size());
  char buf[65536];
  do {
    Z.next_out = reinterpret_cast<Bytef*>(buf);
    Z.avail_out = sizeof buf;
    if (deflate(&Z, Flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
    Out.append(buf, sizeof buf - Z.avail_out);
  } while (Z.avail_out == 0 || Z.avail_in != 0);
}

// The CRC of Count copies of bytes whose CRC is CRC and length Length.
inline uLong RepeatedCRC(uLong CRC, uint64_t Length, uint64_t Count) {
  uLong result = crc32(0, Z_NULL, 0);
  for (; Count; Count >>= 1) {
    if (Count & 1) result = crc32_combine(result, CRC, z_off_t(Length));
    CRC = crc32_combine(CRC, CRC, z_off_t(Length));
    Length *= 2;
  }
  return result;
}

struct TPacked {
  std::string Data;
  uint64_t Size = 0;
  uLong CRC = 0;
};

inline TPacked Pack(const TBombPart& P) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflate failed to start");
  TPacked r;
  Deflate(z, P.Head, P.Blocks ? Z_FULL_FLUSH : Z_FINISH, r.Data);
  r.CRC = crc32(0, reinterpret_cast<const Bytef*>(P.Head.data()), uInt(P.Head.size()));
  r.Size = P.Head.size();
  if (P.Blocks) {
    std::string block(kBlock, 'a');
    for (int i = 0; i < P.Noise; ++i) block[(size_t(i) * 2654435761u) % kBlock] = char('b' + i % 24);
    std::string packed;
    Deflate(z, block, Z_FULL_FLUSH, packed);
    for (uint64_t i = 0; i < P.Blocks; ++i) r.Data += packed;
    const uLong blockCRC = crc32(0, reinterpret_cast<const Bytef*>(block.data()), uInt(block.size()));
    r.CRC = crc32_combine(r.CRC, RepeatedCRC(blockCRC, kBlock, P.Blocks), z_off_t(P.Blocks * kBlock));
    r.Size += P.Blocks * kBlock;
    Deflate(z, P.Tail, Z_FINISH, r.Data);
    r.CRC = crc32_combine(r.CRC, crc32(0, reinterpret_cast<const Bytef*>(P.Tail.data()), uInt(P.Tail.size())),
                          z_off_t(P.Tail.size()));
    r.Size += P.Tail.size();
  }
  deflateEnd(&z);
  return r;
}

}  // namespace zipbomb

// The archive of Parts, deflated, in their order. Zip64: every size and offset
// is written in the 64-bit extension (and the end records too), as writers do
// for entries past 4 GB.
inline TBytes BombArchive(const std::vector<TBombPart>& Parts, bool Zip64 = false) {
  using zipbomb::Put;
  std::string out, central;
  for (const TBombPart& part : Parts) {
    const zipbomb::TPacked p = zipbomb::Pack(part);
    const uint64_t offset = out.size();
    const uint32_t mark = 0xFFFFFFFF;
    std::string localExtra, centralExtra;
    if (Zip64) {
      Put(localExtra, 1, 2), Put(localExtra, 16, 2), Put(localExtra, p.Size, 8), Put(localExtra, p.Data.size(), 8);
      Put(centralExtra, 1, 2), Put(centralExtra, 24, 2), Put(centralExtra, p.Size, 8);
      Put(centralExtra, p.Data.size(), 8), Put(centralExtra, offset, 8);
    }
    const uint64_t packed32 = Zip64 ? mark : p.Data.size(), size32 = Zip64 ? mark : p.Size;
    Put(out, 0x04034b50, 4), Put(out, Zip64 ? 45 : 20, 2), Put(out, 0, 2), Put(out, 8, 2), Put(out, 0x58210000, 4);
    Put(out, p.CRC, 4), Put(out, packed32, 4), Put(out, size32, 4);
    Put(out, part.Name.size(), 2), Put(out, localExtra.size(), 2);
    out += part.Name + localExtra + p.Data;
    Put(central, 0x02014b50, 4), Put(central, 0x0314, 2), Put(central, Zip64 ? 45 : 20, 2), Put(central, 0, 2);
    Put(central, 8, 2), Put(central, 0x58210000, 4), Put(central, p.CRC, 4), Put(central, packed32, 4);
    Put(central, size32, 4), Put(central, part.Name.size(), 2), Put(central, centralExtra.size(), 2);
    Put(central, 0, 2), Put(central, 0, 2), Put(central, 0, 2), Put(central, 0100644u << 16, 4);
    Put(central, Zip64 ? mark : offset, 4);
    central += part.Name + centralExtra;
  }
  const uint64_t cdOffset = out.size();
  out += central;
  if (Zip64) {
    const uint64_t end64 = out.size();
    Put(out, 0x06064b50, 4), Put(out, 44, 8), Put(out, 45, 2), Put(out, 45, 2), Put(out, 0, 4), Put(out, 0, 4);
    Put(out, Parts.size(), 8), Put(out, Parts.size(), 8), Put(out, central.size(), 8), Put(out, cdOffset, 8);
    Put(out, 0x07064b50, 4), Put(out, 0, 4), Put(out, end64, 8), Put(out, 1, 4);
  }
  Put(out, 0x06054b50, 4), Put(out, 0, 2), Put(out, 0, 2);
  Put(out, Zip64 ? 0xFFFF : Parts.size(), 2), Put(out, Zip64 ? 0xFFFF : Parts.size(), 2);
  Put(out, Zip64 ? 0xFFFFFFFF : central.size(), 4), Put(out, Zip64 ? 0xFFFFFFFF : cdOffset, 4), Put(out, 0, 2);
  return TBytes(out.begin(), out.end());
}
