// Binary Word documents from their streams: the input holds a WordDocument stream,
// a table stream and optionally a Data stream, put into a compound file here so
// mutations reach the Word structures rather than the container's.
// Input: one flag byte (bit 0 text only, bit 1 the table stream is "0Table", bit 2
// a Data stream follows), a 32-bit length and the WordDocument bytes, a 32-bit
// length and the table bytes, then the Data bytes.
#include <algorithm>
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

// A compound file of 512-byte sectors: the FAT sectors, one directory sector and
// the streams, each padded to 4,096 bytes at least so none goes to the mini stream.
// The FAT is sized from the streams (at most the 109 sectors the header lists, so a
// stream past some 7 MB is cut).
std::vector<uint8_t> FwCompound(const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& Streams) {
  constexpr size_t kMaxFatSectors = 109;
  std::vector<std::vector<uint8_t>> data;
  size_t dataSectors = 0;
  for (size_t i = 0; i < Streams.size() && i < 3; ++i) {
    std::vector<uint8_t> d = Streams[i].second;
    const size_t limit = (kMaxFatSectors * 128 - kMaxFatSectors - 1 - dataSectors) * 512 / (3 - i) / 512 * 512;
    d.resize(std::min(std::max<size_t>(4096, (d.size() + 511) / 512 * 512), std::max<size_t>(limit, 4096)));
    dataSectors += d.size() / 512;
    data.push_back(std::move(d));
  }
  // FAT sectors, directory sector and data sectors all need their FAT entries.
  size_t fatSectors = 1;
  while (fatSectors * 128 < fatSectors + 1 + dataSectors) ++fatSectors;
  std::vector<uint8_t> fat(fatSectors * 512), dir(512), body;
  for (size_t i = 0; i < fat.size() / 4; ++i) FwPut32(fat, 4 * i, FwFree);
  for (size_t i = 0; i < fatSectors; ++i) FwPut32(fat, 4 * i, FwFatSect);
  FwPut32(fat, 4 * fatSectors, FwEnd);
  uint32_t next = uint32_t(fatSectors + 1);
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
  for (size_t i = 0; i < data.size(); ++i) {
    const size_t sectors = data[i].size() / 512;
    const uint32_t start = next;
    for (size_t s = 0; s < sectors; ++s, ++next) FwPut32(fat, 4 * size_t(next), s + 1 < sectors ? next + 1 : FwEnd);
    body.insert(body.end(), data[i].begin(), data[i].end());
    entry(i + 1, Streams[i].first, 2, FwFree, i + 1 < data.size() ? uint32_t(i + 2) : FwFree, start,
          uint32_t(data[i].size()));
  }
  std::vector<uint8_t> file(512);
  static const uint8_t kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  memcpy(file.data(), kSig, 8);
  file[24] = 0x3E, file[26] = 3, file[28] = 0xFE, file[29] = 0xFF, file[30] = 9, file[32] = 6;
  FwPut32(file, 44, uint32_t(fatSectors));
  FwPut32(file, 48, uint32_t(fatSectors));
  FwPut32(file, 56, 4096);
  FwPut32(file, 60, FwEnd);
  FwPut32(file, 68, FwEnd);
  for (size_t i = 0; i < 109; ++i) FwPut32(file, 76 + 4 * i, i < fatSectors ? uint32_t(i) : FwFree);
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
