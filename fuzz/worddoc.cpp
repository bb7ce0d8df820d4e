// Binary Word documents from their streams: the input holds a WordDocument stream,
// a table stream and optionally a Data stream, put into a compound file here so
// mutations reach the Word structures rather than the container's.
// Input: one flag byte (bit 0 text only, bit 1 the table stream is "0Table", bit 2
// a Data stream follows), a 32-bit length and the WordDocument bytes, a 32-bit
// length and the table bytes, then the Data bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzzstart.h"
#include "word/binary/worddoc.h"

namespace {

constexpr uint32_t FwEnd = 0xFFFFFFFE, FwFree = 0xFFFFFFFF, FwFatSect = 0xFFFFFFFD;

void FwPut32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + size_t(i)] = uint8_t(V >> (8 * i));
}

// A compound file of 512-byte sectors: one FAT sector, one directory sector and
// the streams, each padded to 4,096 bytes at least so none goes to the mini stream.
std::vector<uint8_t> FwCompound(const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& Streams) {
  std::vector<uint8_t> fat(512), dir(512), body;
  for (size_t i = 0; i < 128; ++i) FwPut32(fat, 4 * i, FwFree);
  FwPut32(fat, 0, FwFatSect);
  FwPut32(fat, 4, FwEnd);
  uint32_t next = 2;
  auto entry = [&](size_t Index, const std::u16string& Name, uint8_t Type, uint32_t Child, uint32_t Right, uint32_t Start,
                   uint32_t Size) {
    uint8_t* e = &dir[128 * Index];
    for (size_t k = 0; k < Name.size() && k < 31; ++k) e[2 * k] = uint8_t(Name[k]), e[2 * k + 1] = uint8_t(Name[k] >> 8);
    e[64] = uint8_t(2 * (Name.size() + 1));
    e[66] = Type;
    e[67] = 1;
    FwPut32(dir, 128 * Index + 68, FwFree);
    FwPut32(dir, 128 * Index + 72, Right);
    FwPut32(dir, 128 * Index + 76, Child);
    FwPut32(dir, 128 * Index + 116, Start);
    FwPut32(dir, 128 * Index + 120, Size);
  };
  entry(0, u"Root Entry", 5, 1, FwFree, FwEnd, 0);
  for (size_t i = 0; i < Streams.size() && i < 3; ++i) {
    std::vector<uint8_t> data = Streams[i].second;
    size_t padded = std::max<size_t>(4096, (data.size() + 511) / 512 * 512);
    // One FAT sector maps 128 sectors.
    if (next + padded / 512 > 128) padded = std::max<size_t>(4096, size_t(128 - next) * 512 / 3 / 512 * 512);
    data.resize(padded);
    const uint32_t start = next;
    for (size_t s = 0; s < padded / 512; ++s, ++next) FwPut32(fat, 4 * next, s + 1 < padded / 512 ? next + 1 : FwEnd);
    body.insert(body.end(), data.begin(), data.end());
    entry(i + 1, Streams[i].first, 2, FwFree, i + 1 < Streams.size() ? uint32_t(i + 2) : FwFree, start, uint32_t(padded));
  }
  std::vector<uint8_t> file(512);
  static const uint8_t kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  memcpy(file.data(), kSig, 8);
  file[24] = 0x3E, file[26] = 3, file[28] = 0xFE, file[29] = 0xFF, file[30] = 9, file[32] = 6;
  FwPut32(file, 44, 1);
  FwPut32(file, 48, 1);
  FwPut32(file, 56, 4096);
  FwPut32(file, 60, FwEnd);
  FwPut32(file, 68, FwEnd);
  for (size_t i = 0; i < 109; ++i) FwPut32(file, 76 + 4 * i, i == 0 ? 0 : FwFree);
  file.insert(file.end(), fat.begin(), fat.end());
  file.insert(file.end(), dir.begin(), dir.end());
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const uint8_t flags = data[0];
  size_t pos = 1;
  auto take = [&]() {
    uint32_t n = 0;
    if (pos + 4 <= size) memcpy(&n, data + pos, 4), pos += 4;
    n = uint32_t(std::min<size_t>(n, size - pos));
    std::vector<uint8_t> r(data + pos, data + pos + n);
    pos += n;
    return r;
  };
  std::vector<std::pair<std::u16string, std::vector<uint8_t>>> streams;
  streams.emplace_back(u"WordDocument", take());
  streams.emplace_back(flags & 2 ? u"0Table" : u"1Table", take());
  if (flags & 4) streams.emplace_back(u"Data", std::vector<uint8_t>(data + pos, data + size));
  // The preset shapes of drawings live under the document readers' start-up.
  StartDocumentReaders();
  TWordDocument d;
  d.SetTextOnly(flags & 1);
  try {
    d.LoadFromBytes(FwCompound(streams));
    d.GetText(THtTextCallback());
    if (!(flags & 1)) d.GetStyledHTML();
  } catch (const Exception&) {
  }
  return 0;
}
