#include "convert/cdfcontainer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "convert/officedocument.h"

namespace {

TBytes CDFFile(const std::string& Name) {
  TMemoryStream m;
  m.LoadFromFile(UTF8ToString("tests/fixtures/cdf/" + Name));
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return TBytes(p, p + m.Size());
}

String CDFError(const TBytes& Bytes) {
  TBytesStream s(Bytes);
  try {
    TCDFContainer c(&s);
    return u"ok";
  } catch (const EHtOfficeException& e) {
    return e.Message();
  }
}

// The entry at a "/" path below the root, walking parent words; -1 when none.
Integer CDFPathIndex(const TCDFContainer& C, const String& Path) {
  Integer parent = 0;
  Integer found = -1;
  size_t start = 0;
  while (start <= Path.size()) {
    size_t end = Path.find(u'/', start);
    if (end == String::npos) end = Path.size();
    const String part = Path.substr(start, end - start);
    found = -1;
    for (size_t i = 0; i < C.FEntries.size(); ++i)
      if (C.FEntries[i].Parent() == parent && C.FEntries[i].ObjectType != 0 && C.FEntries[i].EntryName() == part)
        found = Integer(i);
    if (found < 0) return -1;
    parent = found;
    start = end + 1;
  }
  return found;
}

}  // namespace

// Every stream python3-olefile lists in files of the test-side writer (512- and
// 4,096-byte sectors, a free entry mid-directory, streams at the cut-off) and in a
// LibreOffice .doc has olefile's size and CRC (tools/golden/cdf_fixtures.py), read
// from memory (in place) and from a file (sector by sector).
TEST(CDFContainer, StreamsMatchOlefile) {
  for (bool inMemory : {true, false}) {
    SCOPED_TRACE(inMemory ? "memory" : "file");
    std::ifstream list("tests/fixtures/cdf/entries.tsv");
    ASSERT_TRUE(list.good());
    std::string line, current;
    std::unique_ptr<TStream> stream;
    std::unique_ptr<TCDFContainer> c;
    int checked = 0;
    while (std::getline(list, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream f(line);
      std::string name, path;
      uint32_t size = 0, crc = 0;
      std::getline(f, name, '\t');
      std::getline(f, path, '\t');
      f >> size >> crc;
      if (name != current) {
        current = name;
        c.reset();
        if (inMemory)
          stream = std::make_unique<TBytesStream>(CDFFile(name));
        else
          stream = std::make_unique<TFileStream>(UTF8ToString("tests/fixtures/cdf/" + name), fmOpenRead);
        c = std::make_unique<TCDFContainer>(stream.get());
      }
      const Integer i = CDFPathIndex(*c, UTF8ToString(path));
      ASSERT_GE(i, 0) << name << " " << path;
      const TBytes data = c->GetStreamByIndex(i)->Bytes();
      EXPECT_EQ(data.size(), size) << name << " " << path;
      EXPECT_EQ(uint32_t(crc32(0, data.data(), uInt(data.size()))), crc) << name << " " << path;
      ++checked;
    }
    EXPECT_GE(checked, 14);
  }
}

TEST(CDFContainer, NamesSectorsAndHostileTables) {
  TBytesStream s(CDFFile("writer-4096.cfb"));
  TCDFContainer c(&s);
  EXPECT_GE(c.IndexOf(u"Workbook"), 0);
  EXPECT_EQ(c.IndexOf(u"workbook"), -1);  // letter case counts
  EXPECT_EQ(c.IndexOf(u"Book"), -1);      // inside the storage
  EXPECT_GE(c.IndexOf(u"under"), 0);      // after the free entry
  EXPECT_EQ(c.GetStream(u"small")->Size(), 10);  // not padded to its mini sector
  try {
    c.GetStream(u"Nothing");
    FAIL();
  } catch (const EHtOfficeException& e) {
    EXPECT_EQ(e.Message(), u"DirEntry Nothing not found");
  }

  const TBytes good = CDFFile("writer-512.cfb");
  auto with = [&](size_t At, std::initializer_list<uint8_t> Bytes) {
    TBytes b = good;
    size_t k = At;
    for (uint8_t v : Bytes) b[k++] = v;
    return b;
  };
  EXPECT_EQ(CDFError(with(30, {6, 0})), u"Office container file is corrupted");   // 64-byte sectors
  EXPECT_EQ(CDFError(with(30, {14, 0})), u"Office container file is corrupted");  // 16,384-byte sectors
  EXPECT_EQ(CDFError(with(32, {10, 0})), u"Office container file is corrupted");  // mini sector > sector
  EXPECT_EQ(CDFError(with(0, {0})), u"Office container file is corrupted");
  EXPECT_EQ(CDFError(TBytes(good.begin(), good.begin() + 100)), u"Office container file is corrupted");
  // Lying tables: huge DIFAT, FAT and directory sector numbers, a mini-FAT count of
  // billions, every cut of the file: no hang, no read outside, a clear end.
  for (const TBytes& b : {with(68, {0, 0, 0, 0}), with(76, {0xFF, 0xFF, 0xFF, 0x7F}), with(48, {0, 0, 0, 0x40}),
                          with(64, {0xFF, 0xFF, 0xFF, 0xFF}), with(60, {1, 0, 0, 0})}) {
    TBytesStream bs(b);
    TCDFContainer h(&bs);
    for (Integer i = 0; i < Integer(h.FEntries.size()); ++i) h.GetStreamByIndex(i);
  }
  for (size_t n = 512; n < good.size(); n += 509) {
    TBytesStream bs(TBytes(good.begin(), good.begin() + n));
    TCDFContainer h(&bs);
    for (Integer i = 0; i < Integer(h.FEntries.size()); ++i) EXPECT_LE(h.GetStreamByIndex(i)->Size(), Int64(n));
  }
  // A FAT whose chains all loop on themselves: streams come back cut, not endless.
  TBytes loop = good;
  const uint32_t fatSector = uint32_t(loop[76] | loop[77] << 8 | loop[78] << 16 | loop[79] << 24);
  for (size_t k = 0; k < 128; ++k) {
    const size_t at = (fatSector + 1) * 512 + 4 * k;
    loop[at] = uint8_t(k), loop[at + 1] = 0, loop[at + 2] = 0, loop[at + 3] = 0;
  }
  TBytesStream ls(loop);
  TCDFContainer l(&ls);
  for (Integer i = 0; i < Integer(l.FEntries.size()); ++i) EXPECT_LE(l.GetStreamByIndex(i)->Size(), 9000);
}

// Every FAT entry 0: the directory's chain and every stream's chain loop on one
// sector. Each is followed no further than the file has sectors, so no table or
// stream is longer than the file (a 48 KB file gave 32,800 directory entries before).
TEST(CDFContainer, LoopingChainsStayWithinTheFile) {
  TBytes b = CDFFile("writer-4096.cfb");
  const uint32_t fatSector = uint32_t(b[76] | b[77] << 8 | b[78] << 16 | b[79] << 24);
  std::fill(b.begin() + (fatSector + 1) * 4096, b.begin() + (fatSector + 2) * 4096, 0);
  TBytesStream s(b);
  TCDFContainer c(&s);
  EXPECT_LE(c.FEntries.size() * 128, b.size());
  for (Integer i = 0; i < Integer(c.FEntries.size()); ++i) EXPECT_LE(c.GetStreamByIndex(i)->Size(), Int64(b.size()));
}
