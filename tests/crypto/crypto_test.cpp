/*
 * Checks the hash functions and AES in CBC mode against published test values, so that a change in
 * the results cannot pass unnoticed. Expected bytes are written as hex text and decoded by a small
 * helper, and digests are copied into the same byte vector type for comparison. The AES cases go
 * both ways in place and then through a context fed in pieces, and the last test covers the sizes
 * that must be refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "crypto/crypto.h"

namespace {

// Reads two digits per byte, so "0a1" gives only 0x0a: an odd last digit is dropped. std::stoi
// throws if a pair does not start with a hex digit.
TBytes Hex(const std::string& s) {
  TBytes b;
  for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(Byte(std::stoi(s.substr(i, 2), nullptr, 16)));
  return b;
}

template <class A>
TBytes ToBytes(const A& a) {
  return TBytes(a.begin(), a.end());
}

TEST(Crypto, SHA2OfKnownTexts) {
  const std::string abc = "abc";
  auto p = reinterpret_cast<const Byte*>(abc.data());
  EXPECT_EQ(ToBytes(SHA256Digest(p, 3)), Hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  EXPECT_EQ(ToBytes(SHA384Digest(p, 3)), Hex("cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
                                            "8086072ba1e7cc2358baeca134c825a7"));
  EXPECT_EQ(ToBytes(SHA512Digest(p, 3)), Hex("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"));
  EXPECT_EQ(ToBytes(SHA1Digest(p, 3)), Hex("a9993e364706816aba3e25717850c26c9cd0d89d"));
  // A null pointer is accepted together with length 0 and gives the digest of the empty message.
  EXPECT_EQ(ToBytes(SHA1Digest(nullptr, 0)), Hex("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
  EXPECT_EQ(ToBytes(SHA256Digest(nullptr, 0)), Hex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

// NIST SP 800-38A, F.2.1 to F.2.6.
TEST(Crypto, AESCBCAgainstTheNISTVectors) {
  const TBytes iv = Hex("000102030405060708090a0b0c0d0e0f");
  const TBytes plain = Hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  // The keys are 16, 24 and 32 bytes long, which selects AES-128, AES-192 and AES-256 over the
  // same text and IV.
  struct {
    const char* Key;
    const char* Cipher;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
       "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
       "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Key);
    TBytes key = Hex(c.Key), data = plain;
    AESCBCCrypt(key.data(), key.size(), iv.data(), data.data(), data.size(), true);
    EXPECT_EQ(data, Hex(c.Cipher));
    // Decrypts the buffer just encrypted. The same IV is passed again, so the first call must
    // leave it unchanged.
    AESCBCCrypt(key.data(), key.size(), iv.data(), data.data(), data.size(), false);
    EXPECT_EQ(data, plain);
    // One context over the blocks in two runs chains as one run does.
    TAESCBC run(key.data(), key.size(), iv.data(), true);
    TBytes out(plain.size());
    // The context has to carry the last cipher block of the first 16 bytes into the next 48, or
    // the second block would differ.
    run.Update(plain.data(), out.data(), 16);
    run.Update(plain.data() + 16, out.data() + 16, 48);
    EXPECT_EQ(out, Hex(c.Cipher));
  }
}

TEST(Crypto, BadKeysAndPartialBlocksRaise) {
  // AES has no 20-byte key, and 20 bytes of data are not a multiple of the 16-byte block, so
  // either one raises.
  TBytes key(20, 1), iv(16, 0), data(32, 0);
  EXPECT_THROW(AESCBCCrypt(key.data(), key.size(), iv.data(), data.data(), data.size(), false), EOSError);
  EXPECT_THROW(AESCBCCrypt(key.data(), 16, iv.data(), data.data(), 20, false), EOSError);
  AESCBCCrypt(key.data(), 16, iv.data(), data.data(), 0, false);  // nothing to do
}

}  // namespace
