// The cryptographic provider's stand-in over libcrypto: one-shot SHA-1 and SHA-2 digests and
// AES in CBC mode without padding (callers that need PKCS#7 handle it themselves).
#pragma once

#include <array>
#include <cstddef>

#include "rtl/sysutils.h"
#include "rtl/types.h"

using TSHA1Digest = std::array<Byte, 20>;
using TSHA256Digest = std::array<Byte, 32>;
using TSHA384Digest = std::array<Byte, 48>;
using TSHA512Digest = std::array<Byte, 64>;

TSHA1Digest SHA1Digest(const Byte* AData, size_t ALength);
TSHA256Digest SHA256Digest(const Byte* AData, size_t ALength);
TSHA384Digest SHA384Digest(const Byte* AData, size_t ALength);
TSHA512Digest SHA512Digest(const Byte* AData, size_t ALength);

inline constexpr size_t AESBlockSize = 16;

// AES-CBC over whole blocks with a key of 16, 24 or 32 bytes (AES-128, -192,
// -256). One cipher context serves a whole run of blocks: a caller with many
// chunks keeps one object rather than paying the key schedule per chunk. A key of
// another length, or a failure of the library, raises EOSError.
class TAESCBC {
 public:
  TAESCBC(const Byte* AKey, size_t AKeyLength, const Byte* AIV, bool AEncrypt);
  ~TAESCBC();
  TAESCBC(const TAESCBC&) = delete;
  TAESCBC& operator=(const TAESCBC&) = delete;
  // Processes ALength bytes (a multiple of 16) from AIn to AOut, which may be the
  // same buffer; the chaining continues from the previous call.
  void Update(const Byte* AIn, Byte* AOut, size_t ALength);

 private:
  void* FContext;
};

// One run of AES-CBC over whole blocks, in place.
void AESCBCCrypt(const Byte* AKey, size_t AKeyLength, const Byte* AIV, Byte* AData, size_t ALength, bool AEncrypt);
