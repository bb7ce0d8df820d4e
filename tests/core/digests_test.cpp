/*
 * Checks the MD5, CRC-32 and RC4 routines against fixed answers and, for real files, against
 * md5sum and zlib. Digests and cipher output become lowercase hex text, so they compare directly
 * with the expected strings. The licence test needs a system directory of text files and is
 * skipped where it doesn't exist. RC4 needs RC4Init before RC4Crypt, which changes the data in
 * place and moves the state on.
 */
#include "core/digests.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "rtl/sysutils.h"

namespace {

// Writes the high half of a byte first and keeps leading zeros, so 0x0C gives "0c" and the text
// lines up with md5sum's output.
std::string Hex(const TMD5Digest& d) {
  static const char* x = "0123456789abcdef";
  std::string s;
  for (Byte b : d) {
    s += x[b >> 4];
    s += x[b & 15];
  }
  return s;
}

TBytes Bytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

// Binary mode keeps line ends as stored, which the digest depends on. A file that can't be opened
// gives an empty array.
TBytes ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

TEST(Digests, MD5TestSuite) {
  const struct {
    const char* in;
    const char* md5;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(MD5Digest(Bytes(c.in))), c.md5) << c.in;
  // Lengths around the padding boundary (55, 56, 64 bytes) against zero-filled inputs.
  const struct {
    size_t n;
    const char* md5;
  } zeros[] = {{55, "c9ea3314b91c9fd4e38f9432064fd1f2"},
               {56, "e3c4dd21a9171fd39d208efa09bf7883"},
               {64, "3b5d3c7d207e37dceeedd301e35e2e58"}};
  // MD5 padding adds at least nine bytes, a marker and an eight-byte length. So 55 + 9 = 64 just
  // fills one block, 56 spills into a second, and 64 needs a further block for padding alone.
  for (const auto& z : zeros) EXPECT_EQ(Hex(MD5Digest(TBytes(z.n, 0))), z.md5) << z.n;
  EXPECT_EQ(Hex(MD5Digest(TBytes(1000000, 'a'))), "7707d6ae4e027c70eea2a935c2296f21");
}

// Real text files of every length against the system's md5sum, and their CRC
// against zlib's.
TEST(Digests, LicenceFilesAgreeWithSystemTools) {
  const std::filesystem::path dir = "/usr/share/common-licenses";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no licence texts on this system";
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const TBytes data = ReadAll(e.path());
    const std::string cmd = "md5sum '" + e.path().string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    pclose(p);
    EXPECT_EQ(Hex(MD5Digest(data)), std::string(line, 32)) << e.path();

    // The bytes as Latin-1 text; a zero byte would end the text early.
    String text;
    for (Byte b : data)
      if (b) text.push_back(Char(b));
    const std::string latin1(text.begin(), text.end());
    const uLong z = crc32(0, reinterpret_cast<const Bytef*>(latin1.data()), uInt(latin1.size()));
    // zlib inverts the register at the end and StrCRC32 doesn't, so zlib's result is inverted back
    // before comparing.
    EXPECT_EQ(StrCRC32(text.c_str()), Cardinal(z ^ 0xFFFFFFFFu)) << e.path();
    ++files;
  }
  // Without this, a directory with no regular files would pass with nothing compared.
  EXPECT_GT(files, 0);
}

TEST(Digests, StrCRC32) {
  EXPECT_EQ(StrCRC32(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(StrCRC32(u""), 0xFFFFFFFFu);
  EXPECT_EQ(StrCRC32(u"a"), 0x174841BCu);
  EXPECT_EQ(StrCRC32(u"\u0161"), StrCRC32(u"a"));  // U+0161: only the low byte counts
  // 0xCBF43926 is the customary CRC-32 check value for these nine digits, here without the final
  // inversion.
  EXPECT_EQ(StrCRC32(u"123456789"), 0xCBF43926u ^ 0xFFFFFFFFu);
  const Char stopsAtZero[] = {u'a', 0, u'b', 0};
  EXPECT_EQ(StrCRC32(stopsAtZero), StrCRC32(u"a"));
}

TEST(Digests, RC4) {
  // Published test vectors: key, plain text, cipher text (hex).
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const auto& c : cases) {
    TRC4State st;
    RC4Init(st, reinterpret_cast<const Byte*>(c.key), Integer(strlen(c.key)));
    TBytes data = Bytes(c.plain);
    RC4Crypt(st, data);
    std::string hex;
    for (Byte b : data) {
      char h[3];
      snprintf(h, sizeof h, "%02x", b);
      hex += h;
    }
    EXPECT_EQ(hex, c.cipher) << c.key;
  }
  // Successive calls continue one key stream.
  const Byte key[] = {0x42};
  TRC4State a, b;
  RC4Init(a, key, 1);
  RC4Init(b, key, 1);
  // Both states start from the same key. The second byte matches only if the state left by the
  // first call on b carries over to the next.
  TBytes whole = {1, 2}, first = {1}, second = {2};
  RC4Crypt(a, whole);
  RC4Crypt(b, first);
  RC4Crypt(b, second);
  EXPECT_EQ(whole, (TBytes{first[0], second[0]}));
  // RC4's key setup cycles through the key bytes, so it needs at least one.
  EXPECT_THROW(RC4Init(a, key, 0), EArgumentException);
}

}  // namespace
