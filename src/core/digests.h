// Checksums and the RC4 stream cipher: a CRC-32 of names used as a hash value,
// MD5 and RC4 for document decryption.
#pragma once

#include <array>

#include "rtl/types.h"

// CRC-32 (reflected, polynomial EDB88320) of a zero-terminated text without the
// final inversion; only the low byte of each character takes part. A null text
// gives FFFFFFFF.
Cardinal StrCRC32(const Char* P);

using TMD5Digest = std::array<Byte, 16>;

// The MD5 digest of a byte array.
TMD5Digest MD5Digest(const TBytes& Data);

struct TRC4State {
  Byte S[256];
  Integer i;
  Integer j;
};

// The RC4 key schedule over KeyLen key bytes; raises EArgumentException for an
// empty key.
void RC4Init(TRC4State& State, const Byte* Key, Integer KeyLen);
// XORs Data in place with the key stream, continuing from State.
void RC4Crypt(TRC4State& State, TBytes& Data);
