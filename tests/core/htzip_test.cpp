/*
 * Round-trips buffers through THtZIP and checks the results against zlib itself, stored streams
 * with known MD5 sums and expected exceptions. Compress and ZCompress both produce zlib streams,
 * but Decompress fills a buffer the caller has already sized, while ZDecompress sizes its output
 * itself and can be given a limit. The fixture initializes the core before each of its tests. The
 * registry test works without the fixture: it replaces the shared implementation, so it has to
 * finalize and initialize the core again before it ends.
 */
#include "core/htzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/core_init.h"
#include "core/digests.h"

namespace {

TBytes ReadZipFile(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

// A fixed seed gives the same bytes on every run. The index comes from bit 16 upwards because the
// low bits of such a generator repeat quickly, and % 20 keeps it within the literal's 20
// characters.
TBytes Sample(size_t n) {
  TBytes b(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = Byte("the quick brown fox "[(x >> 16) % 20]);
  }
  return b;
}

std::string HexMD5(const TBytes& b) {
  std::string s;
  char h[3];
  for (Byte v : MD5Digest(b)) {
    snprintf(h, sizeof h, "%02x", v);
    s += h;
  }
  return s;
}

class HtZip : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCore();
    InitializeCore();  // twice is harmless
  }
};

TEST_F(HtZip, RoundTripsInZlibFormat) {
  for (size_t n : {size_t(0), size_t(1), size_t(1000), size_t(300000)}) {
    const TBytes src = Sample(n);
    TBytes z;
    THtZIP::Compress(src, z, true);
    // Even empty input yields a two-byte header and a four-byte Adler-32 trailer, hence at least 6
    // bytes.
    ASSERT_GE(z.size(), 6u);
    EXPECT_EQ(z[0] & 0x0F, 8) << "zlib header: deflate";
    EXPECT_EQ(((z[0] << 8) | z[1]) % 31, 0) << "zlib header check";
    // An independent reading of the stream.
    TBytes check(n);
    uLongf len = n;
    ASSERT_EQ(uncompress(check.data(), &len, z.data(), z.size()), Z_OK);
    EXPECT_EQ(check, src);

    TBytes out(n);
    THtZIP::Decompress(z, out);
    EXPECT_EQ(out, src) << n;

    for (bool fast : {true, false}) {
      // The three stale bytes show that ZDecompress replaces the old contents; for n = 0 the
      // result must come back empty.
      TBytes zz, back = {1, 2, 3};
      THtZIP::ZCompress(src, zz, fast);
      // The top two bits of the second header byte hold the level class: 0 for fastest, 3 for
      // maximum compression.
      EXPECT_EQ(zz[1] >> 6, fast ? 0 : 3) << "level recorded in the header";
      THtZIP::ZDecompress(zz, back);
      EXPECT_EQ(back, src) << n;
    }
  }
}

TEST_F(HtZip, DecompressKeepsCallersLength) {
  const TBytes src = Sample(100);
  TBytes z;
  THtZIP::Compress(src, z);
  TBytes roomy(150, 0xEE);
  THtZIP::Decompress(z, roomy);
  EXPECT_EQ(roomy.size(), 150u);
  EXPECT_TRUE(std::equal(src.begin(), src.end(), roomy.begin()));
  EXPECT_EQ(roomy[100], 0xEE);
}

// A limit stops a stream that inflates beyond it, at any block position.
TEST_F(HtZip, ZDecompressLimit) {
  for (size_t n : {size_t(1000), size_t(3) << 20}) {
    const TBytes src(n, 'a');  // compresses about a thousandfold
    TBytes z, out;
    THtZIP::ZCompress(src, z);
    THtZIP::ZDecompress(z, out, n);
    EXPECT_EQ(out, src);
    EXPECT_THROW(THtZIP::ZDecompress(z, out, n - 1), EZOutputLimitError);
    // The previous call left n bytes in out, so an empty buffer shows that the failing call
    // cleared it.
    EXPECT_TRUE(out.empty());
  }
}

// Failures are reported, never passed off as success.
TEST_F(HtZip, FailuresRaise) {
  const TBytes src = Sample(5000);
  TBytes z;
  THtZIP::Compress(src, z);
  TBytes small(4000);
  EXPECT_THROW(THtZIP::Decompress(z, small), EZDecompressionError);
  // Cutting 10 bytes removes the four-byte checksum and the last six bytes of deflate data.
  TBytes truncated(z.begin(), z.end() - 10), out(5000);
  EXPECT_THROW(THtZIP::Decompress(truncated, out), EZDecompressionError);
  EXPECT_THROW(THtZIP::ZDecompress(truncated, out), EZDecompressionError);
  TBytes corrupt = z;
  corrupt[z.size() - 1] ^= 0xFF;  // checksum trailer
  EXPECT_THROW(THtZIP::Decompress(corrupt, out), EZDecompressionError);
  EXPECT_THROW(THtZIP::ZDecompress(corrupt, out), EZDecompressionError);
  EXPECT_TRUE(out.empty());
  const TBytes garbage = {0x12, 0x34, 0x56, 0x78};
  EXPECT_THROW(THtZIP::ZDecompress(garbage, out), EZDecompressionError);
  EXPECT_THROW(THtZIP::ZDecompress(TBytes(), out), EZDecompressionError);
  try {
    THtZIP::Decompress(garbage, out);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(u"Decompression failed"), String::npos);
  }
}

// Streams made by another deflater, across the 1 MiB read blocks.
TEST_F(HtZip, ReadsForeignStreamsAcrossBlocks) {
  std::ifstream table("tests/fixtures/core/zlib_streams.txt");
  ASSERT_TRUE(table) << "run from the source root";
  std::string line;
  int streams = 0;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string name, md5;
    size_t size = 0;
    in >> name >> size >> md5;
    const TBytes z = ReadZipFile("tests/fixtures/core/" + name + ".zz");
    TBytes out;
    THtZIP::ZDecompress(z, out);
    EXPECT_EQ(out.size(), size) << name;
    EXPECT_EQ(HexMD5(out), md5) << name;
    TBytes sized(size);
    THtZIP::Decompress(z, sized);
    EXPECT_EQ(HexMD5(sized), md5) << name;
    ++streams;
  }
  // Without this count, a table holding nothing but comments would pass unchecked.
  EXPECT_EQ(streams, 2);
}

TEST(HtZipRegistry, ForwardsToTheRegisteredImplementation) {
  struct TCounting : TDefZipImplementation {
    int* calls;
    explicit TCounting(int* c) : calls(c) {}
    void Compress(const TBytes& s, TBytes& d, bool f) override {
      ++*calls;
      TDefZipImplementation::Compress(s, d, f);
    }
  };
  int calls = 0;
  // IPtr takes over the new object, so the counter lives in the test, where it can be read after
  // the object is released.
  THtZIP::RegisterImplementation(IPtr<IHtZipImplementation>(new TCounting(&calls)));
  TBytes z;
  THtZIP::Compress(Sample(10), z);
  EXPECT_EQ(calls, 1);
  FinalizeCore();
  EXPECT_THROW(THtZIP::Compress(Sample(10), z), EZLibError);
  InitializeCore();
  THtZIP::Compress(Sample(10), z);
  // Still 1: the new initialization brought back a default implementation, not the counting one.
  EXPECT_EQ(calls, 1);
}

}  // namespace
