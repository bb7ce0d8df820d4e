/*
 * Hands hashing and AES-CBC to libcrypto. Each digest function is a single call that returns its
 * array by value. A TAESCBC object holds one EVP context from constructor to destructor, and the
 * chaining state lives in it, so Update calls must follow the order of the data. AESCBCCrypt runs
 * that whole path for one buffer.
 */
#include "crypto/crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace {

[[noreturn]] void RaiseCrypto(const char* AWhat) {
  // Takes the oldest entry of the library's error queue, then drops the rest so that a later
  // failure does not report a stale cause. Code 0 means the queue was empty, and the message is
  // then AWhat alone.
  unsigned long code = ERR_get_error();
  char text[256] = "";
  if (code) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  EOSError e(Format(u"System Error.  Code: %d.\r\n%s", {Int64(code), UTF8ToString(std::string(AWhat) + (code ? std::string(": ") + text : std::string()))}));
  e.ErrorCode = Cardinal(code);
  throw e;
}

}  // namespace

TSHA1Digest SHA1Digest(const Byte* AData, size_t ALength) {
  TSHA1Digest r;
  SHA1(AData, ALength, r.data());
  return r;
}

TSHA256Digest SHA256Digest(const Byte* AData, size_t ALength) {
  TSHA256Digest r;
  SHA256(AData, ALength, r.data());
  return r;
}

TSHA384Digest SHA384Digest(const Byte* AData, size_t ALength) {
  TSHA384Digest r;
  SHA384(AData, ALength, r.data());
  return r;
}

TSHA512Digest SHA512Digest(const Byte* AData, size_t ALength) {
  TSHA512Digest r;
  SHA512(AData, ALength, r.data());
  return r;
}

TAESCBC::TAESCBC(const Byte* AKey, size_t AKeyLength, const Byte* AIV, bool AEncrypt) : FContext(nullptr) {
  const EVP_CIPHER* c = AKeyLength == 16   ? EVP_aes_128_cbc()
                        : AKeyLength == 24 ? EVP_aes_192_cbc()
                        : AKeyLength == 32 ? EVP_aes_256_cbc()
                                           : nullptr;
  if (!c) {
    EOSError e(Format(u"System Error.  Code: %d.\r\nAES key of %d bytes", {Int64(87), Int64(AKeyLength)}));
    e.ErrorCode = 87;  // the platform's "parameter is incorrect"
    throw e;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) RaiseCrypto("EVP_CIPHER_CTX_new");
  if (EVP_CipherInit_ex(ctx, c, nullptr, AKey, AIV, AEncrypt ? 1 : 0) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here.
    EVP_CIPHER_CTX_free(ctx);
    RaiseCrypto("EVP_CipherInit_ex");
  }
  // With padding on, decryption would hold back the last block and the length check in Update
  // would fail.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  FContext = ctx;
}

TAESCBC::~TAESCBC() { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(FContext)); }

void TAESCBC::Update(const Byte* AIn, Byte* AOut, size_t ALength) {
  if (ALength % AESBlockSize != 0) RaiseCrypto("AES data is not a whole number of blocks");
  auto* ctx = static_cast<EVP_CIPHER_CTX*>(FContext);
  // The library counts in int: long runs go in pieces.
  constexpr size_t kPiece = size_t(1) << 30;
  while (ALength > 0) {
    // A piece of 2^30 bytes fits an int and is a multiple of 16, so no block is split.
    size_t n = ALength < kPiece ? ALength : kPiece;
    int out = 0;
    if (EVP_CipherUpdate(ctx, AOut, &out, AIn, int(n)) != 1 || size_t(out) != n) RaiseCrypto("EVP_CipherUpdate");
    AIn += n;
    AOut += n;
    ALength -= n;
  }
}

void AESCBCCrypt(const Byte* AKey, size_t AKeyLength, const Byte* AIV, Byte* AData, size_t ALength, bool AEncrypt) {
  TAESCBC c(AKey, AKeyLength, AIV, AEncrypt);
  c.Update(AData, AData, ALength);
}
