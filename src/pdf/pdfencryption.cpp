/*
 * Turns a PDF encryption dictionary and a password into a file key, then uses that key to decrypt
 * streams and strings in place. The constructor copies what it needs from the dictionary and the
 * document, picks one method for the whole file, and finishes by setting the password, which
 * derives the key; the document's FileID and Password must therefore be filled in beforehand. A
 * wrong password raises nothing here: the key is simply wrong until CheckUserPassword is asked.
 * RC4 and AES-128 mix the object number into a key per object, while AES-256 uses the file key
 * directly.
 */
#include "pdf/pdfencryption.h"

#include <algorithm>
#include <cstring>

#include "core/digests.h"
#include "crypto/crypto.h"
#include "pdf/pdfdocument.h"

VM_IMPLEMENT_CLASS(TPDFEncryption)

namespace {

// The standard's padding of user passwords.
const Byte kPasswordPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                               0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                               0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

[[noreturn]] void Unsupported() { throw EHtOfficeFileEncrypted(u"Unsupported PDF encryption"); }

// Tests the exact class, so the static_cast holds; callers pass only non-null objects.
TPDFDictionary* DictOrCastError(TPDFObject* o) {
  if (!o->IsExactly<TPDFDictionary>()) throw EInvalidCast(u"Invalid class typecast");
  return static_cast<TPDFDictionary*>(o);
}

// The state is set up anew on each call, so every buffer starts at the beginning of the key
// stream. RC4 is its own inverse, which lets CheckUserPassword encrypt with the same routine.
void RC4(const Byte* AKey, size_t ALength, TBytes& AData) {
  TRC4State st;
  RC4Init(st, AKey, Integer(ALength));
  RC4Crypt(st, AData);
}

}  // namespace

TPDFEncryption::TPDFEncryption(TPDFDocument* ADocument, TPDFDictionary* ADict) {
  V = ADict->GetInteger(u"V", 0);
  if (TPDFObject* cf = ADict->GetObject(u"CF")) {
    TPDFDictionary* filters = DictOrCastError(cf);
    if (TPDFObject* std = filters->GetObject(u"StdCF")) CFM = DictOrCastError(std)->GetString(u"CFM");
  }
  StmF = ADict->GetString(u"StmF");
  R = ADict->GetInteger(u"R", 0);
  if (TPDFObject* p = ADict->GetObject(u"P")) P = StrToInt64(p->AsString());
  KeyLength = ADict->GetInteger(u"Length", 40);
  OwnerValue = ADict->GetBytes(u"O");
  UserValue = ADict->GetBytes(u"U");
  // Only the text "false" turns this off; an absent entry leaves metadata encrypted.
  EncryptMetadata = ADict->GetString(u"EncryptMetadata") != u"false";
  FileIDBytes = ADocument->FileID;
  // The key derivation and the password check read exactly 16 bytes, so a short or missing ID is
  // filled up with zeros.
  if (FileIDBytes.size() < 16) FileIDBytes.resize(16, 0);
  UserKeyValue = ADict->GetBytes(u"UE");
  OwnerKeyValue = ADict->GetBytes(u"OE");

  // Identity is tested first and wins whatever V says. A V of 4 with an unknown CFM still
  // constructs and fails only when data is to be decrypted.
  if (StmF == u"Identity")
    FMethod = kIdentity;
  else if (V == 5 && CFM == u"AESV3")
    FMethod = kAESV3;
  else if (V == 1 || V == 2 || (V == 4 && CFM == u"V2"))
    FMethod = kRC4;
  else if (V == 4 && CFM == u"AESV2")
    FMethod = kAESV2;
  else
    FMethod = kUnsupported;  // raised at the first decryption

  // What the key derivation reads must be there: no read past O, U or UE, and no
  // key longer than MD5 gives.
  bool sha = V == 5;
  if (sha ? (R != 5 && R != 6) : ((V != 1 && V != 2 && V != 4) || R < 2 || R > 4)) Unsupported();
  // Revisions 5 and 6 read a 32-byte hash and two 8-byte salts from O and U, 48 bytes in all; the
  // older ones read 32.
  size_t need = sha ? 48 : 32;
  if (OwnerValue.size() < need || UserValue.size() < need) Unsupported();
  if (!sha && (KeyLength < 40 || KeyLength > 128 || KeyLength % 8 != 0)) Unsupported();
  if (FMethod == kAESV3 && UserKeyValue.size() < 32) Unsupported();

  // Must stay last: the derivation reads the fields and the method set above and relies on the
  // length checks.
  SetPassword(ADocument->Password);
}

void TPDFEncryption::SetPassword(const String& APassword) {
  if (V == 5) {
    // UTF-8, the first 127 bytes (the normalisation the standard asks for
    // before is left out: ASCII and composed text are what it keeps).
    const std::string utf8 = ToUTF8(APassword);
    PasswordBytes.assign(utf8.begin(), utf8.begin() + std::min<size_t>(utf8.size(), 127));
  } else {
    // One byte per character, the first 32.
    PasswordBytes.resize(std::min<size_t>(APassword.size(), 32));
    // Keeps the low byte of each character: U+20AC becomes AC.
    for (size_t i = 0; i < PasswordBytes.size(); ++i) PasswordBytes[i] = Byte(APassword[i]);
  }
  ComputeFileKey();
}

// Reads 8 bytes at ASalt. The result is 32 bytes for either revision, which the comparisons and
// the AES-256 key in ComputeFileKey count on.
TBytes TPDFEncryption::PasswordHash(const Byte* ASalt, const TBytes& AUserData) const {
  TBytes input = PasswordBytes;
  input.insert(input.end(), ASalt, ASalt + 8);
  input.insert(input.end(), AUserData.begin(), AUserData.end());
  TSHA256Digest k = SHA256Digest(input.data(), input.size());
  TBytes hash(k.begin(), k.end());
  return R >= 6 ? Revision6Hash(hash, PasswordBytes, AUserData) : hash;
}

void TPDFEncryption::ComputeFileKey() {
  FileKey.clear();
  FPasswordMatched = false;
  // The key stays empty for these methods, so CheckUserPassword must answer before it touches
  // FileKey.
  if (FMethod == kIdentity || FMethod == kUnsupported) return;
  if (V == 5) {
    // U and O: a 32-byte hash, 8 bytes of validation salt, 8 of key salt. The
    // user password is tried first, then the owner password, whose hashes take
    // U's 48 bytes as user data; the key salt's hash decrypts UE or OE.
    const TBytes none, user(UserValue.begin(), UserValue.begin() + 48);
    const TBytes* data = &none;
    const TBytes* wrapped = &UserKeyValue;
    const Byte* salt = UserValue.data() + 40;
    if (std::equal(UserValue.begin(), UserValue.begin() + 32, PasswordHash(UserValue.data() + 32, none).begin())) {
      FPasswordMatched = true;
    } else if (OwnerKeyValue.size() >= 32 &&
               std::equal(OwnerValue.begin(), OwnerValue.begin() + 32,
                          PasswordHash(OwnerValue.data() + 32, user).begin())) {
      FPasswordMatched = true;
      data = &user;
      wrapped = &OwnerKeyValue;
      salt = OwnerValue.data() + 40;
    }
    // When neither hash matched, UE is still unwrapped with the user salt, giving a useless key;
    // FPasswordMatched is what tells the two cases apart.
    FileKey.assign(wrapped->begin(), wrapped->begin() + 32);
    // Zero vector and no unpadding: the 32 bytes are all key, and one that happened to end in 01
    // would otherwise lose its last byte.
    AESCrypt(PasswordHash(salt, *data), FileKey, false, false, false);
    return;
  }
  const size_t n = size_t(KeyLength / 8);
  TBytes buf;
  buf.reserve(88);
  // Password and padding together always make 32 bytes: "abc" takes 3 and is followed by the first
  // 29 of the pad.
  size_t pw = std::min<size_t>(PasswordBytes.size(), 32);
  buf.insert(buf.end(), PasswordBytes.begin(), PasswordBytes.begin() + pw);
  buf.insert(buf.end(), kPasswordPad, kPasswordPad + (32 - pw));
  buf.insert(buf.end(), OwnerValue.begin(), OwnerValue.begin() + 32);
  // The low 32 bits of P, lowest byte first. Written as -4 or as 4294967292, it gives FC FF FF FF
  // either way.
  for (int i = 0; i < 4; ++i) buf.push_back(Byte(UInt64(P) >> (8 * i)));
  buf.insert(buf.end(), FileIDBytes.begin(), FileIDBytes.begin() + 16);
  if (R >= 4 && !EncryptMetadata) buf.insert(buf.end(), 4, 0xFF);
  TMD5Digest h = MD5Digest(buf);
  // Each of the 50 extra rounds hashes only the first n bytes, so a 40-bit key feeds 5 bytes back,
  // not all 16.
  if (R >= 3)
    for (int i = 0; i < 50; ++i) h = MD5Digest(TBytes(h.begin(), h.begin() + n));
  FileKey.assign(h.begin(), h.begin() + n);
}

bool TPDFEncryption::CheckUserPassword() {
  if (FMethod == kIdentity || FMethod == kUnsupported) return true;
  if (R >= 5) return FPasswordMatched;
  // Revision 2 stores the pad encrypted under the file key, so encrypting it again must reproduce
  // all 32 bytes of U.
  if (R == 2) {
    TBytes x(kPasswordPad, kPasswordPad + 32);
    RC4(FileKey.data(), FileKey.size(), x);
    return std::equal(x.begin(), x.end(), UserValue.begin());
  }
  TBytes seed(kPasswordPad, kPasswordPad + 32);
  seed.insert(seed.end(), FileIDBytes.begin(), FileIDBytes.begin() + 16);
  TMD5Digest h = MD5Digest(seed);
  TBytes x(h.begin(), h.end());
  TBytes key = FileKey;
  // Twenty RC4 passes, each with every key byte XORed with the pass number; pass 0 uses the file
  // key itself. Only the 16 bytes of x are compared, as the rest of U is filler.
  for (Byte i = 0; i < 20; ++i) {
    for (size_t k = 0; k < key.size(); ++k) key[k] = FileKey[k] ^ i;
    RC4(key.data(), key.size(), x);
  }
  return std::equal(x.begin(), x.end(), UserValue.begin());
}

// Appends the low three bytes of the object number and two of the generation, lowest first: object
// 300 adds 2C 01 00. A 5-byte file key gives a 10-byte RC4 key, a 16-byte one is capped at 16.
TBytes TPDFEncryption::ObjectKey(Integer AObjNum, Integer AGenNum, bool AAES) const {
  TBytes k = FileKey;
  k.push_back(Byte(AObjNum));
  k.push_back(Byte(AObjNum >> 8));
  k.push_back(Byte(AObjNum >> 16));
  k.push_back(Byte(AGenNum));
  k.push_back(Byte(AGenNum >> 8));
  if (AAES) k.insert(k.end(), {0x73, 0x41, 0x6C, 0x54});
  TMD5Digest h = MD5Digest(k);
  size_t n = AAES ? 16 : std::min<size_t>(FileKey.size() + 5, 16);
  return TBytes(h.begin(), h.begin() + n);
}

void TPDFEncryption::DecryptData(TBytes& AData, Integer AObjNum, Integer AGenNum) {
  switch (FMethod) {
    case kIdentity:
      return;
    case kAESV3:
      AESCrypt(FileKey, AData, true, false);
      return;
    case kRC4: {
      if (AData.empty()) return;
      TBytes key = ObjectKey(AObjNum, AGenNum, false);
      RC4(key.data(), key.size(), AData);
      return;
    }
    case kAESV2:
      AESCrypt(ObjectKey(AObjNum, AGenNum, true), AData, true, false);
      return;
    default:
      Unsupported();
  }
}

void TPDFEncryption::DecryptStream(TPDFStreamObject* AStream) {
  if (TPDFDictionary* d = AStream->Dict) {
    String type = d->GetString(u"Type");
    if (type == u"XRef" || (type == u"Metadata" && !EncryptMetadata)) return;
    // A Crypt filter (first in the chain) names its own crypt filter; Identity,
    // also by default, leaves the data as it is.
    TPDFObject* f = d->GetObject(u"Filter");
    TPDFObject* parms = d->GetObject(u"DecodeParms");
    if (f && f->IsExactly<TPDFArray>()) {
      auto* fa = static_cast<TPDFArray*>(f);
      // Only the first filter counts, paired with the first parameter entry; an empty array leaves
      // null, which the test below handles.
      f = fa->Count() > 0 ? fa->GetItem(0) : nullptr;
      if (parms && parms->IsExactly<TPDFArray>())
        parms = static_cast<TPDFArray*>(parms)->Count() > 0 ? static_cast<TPDFArray*>(parms)->GetItem(0) : nullptr;
    }
    if (f && f->IsExactly<TPDFNameObject>() && f->AsString() == u"Crypt") {
      String name = parms && parms->IsExactly<TPDFDictionary>()
                        ? static_cast<TPDFDictionary*>(parms)->GetString(u"Name")
                        : String();
      if (name.empty() || name == u"Identity") return;
    }
  }
  DecryptData(AStream->Data, AStream->ObjNum, AStream->GenNum);
}

void TPDFEncryption::AESCrypt(const TBytes& AKey, TBytes& AData, bool AIVInData, bool AEncrypt, bool AUnpad) {
  Byte iv[AESBlockSize] = {};
  size_t start = 0;
  if (AIVInData && AData.size() > AESBlockSize) {
    std::memcpy(iv, AData.data(), AESBlockSize);
    start = AESBlockSize;
  }
  size_t len = AData.size() - start;
  // With a vector in front, 50 bytes leave 34, of which 32 are decrypted and 2 dropped.
  if (!AEncrypt) len -= len % AESBlockSize;  // a partial last block is dropped
  AESCBCCrypt(AKey.data(), AKey.size(), iv, AData.data() + start, len, AEncrypt);
  // Source and target overlap, hence memmove; it closes the gap the vector left.
  if (start) std::memmove(AData.data(), AData.data() + start, len);
  AData.resize(len);
  if (AEncrypt || !AUnpad || len == 0) return;
  // PKCS#7: removed only when every padding byte is right.
  Byte pad = AData.back();
  // len is a nonzero multiple of 16 here, so a pad of up to 16 cannot reach before the start of
  // the data.
  if (pad < 1 || pad > AESBlockSize) return;
  for (size_t i = len - pad; i < len; ++i)
    if (AData[i] != pad) return;
  AData.resize(len - pad);
}

// AK must hold at least 32 bytes, since every round takes 16 as AES key and the next 16 as vector.
// The loop ends after 287 rounds at the latest, when i - 31 reaches 255.
TBytes TPDFEncryption::Revision6Hash(const TBytes& AK, const TBytes& APassword, const TBytes& AUserData) {
  TBytes k = AK, e, k1;
  for (Integer i = 0;; ++i) {
    // K1: the password, K and the user data, 64 times over.
    k1 = APassword;
    k1.insert(k1.end(), k.begin(), k.end());
    k1.insert(k1.end(), AUserData.begin(), AUserData.end());
    // 64 copies make the length a multiple of 16 whatever the password length, so the encryption
    // needs no padding.
    e.resize(64 * k1.size());
    for (size_t j = 0; j < 64; ++j) std::memcpy(e.data() + j * k1.size(), k1.data(), k1.size());
    AESCBCCrypt(k.data(), 16, k.data() + 16, e.data(), e.size(), true);
    Integer s = 0;
    // The standard takes the first 16 bytes as one big-endian number modulo 3. As 256 leaves
    // remainder 1, the sum of the bytes gives the same remainder.
    for (size_t j = 0; j < 16; ++j) s += e[j];
    switch (s % 3) {
      case 0: {
        TSHA256Digest d = SHA256Digest(e.data(), e.size());
        k.assign(d.begin(), d.end());
        break;
      }
      case 1: {
        TSHA384Digest d = SHA384Digest(e.data(), e.size());
        k.assign(d.begin(), d.end());
        break;
      }
      default: {
        TSHA512Digest d = SHA512Digest(e.data(), e.size());
        k.assign(d.begin(), d.end());
      }
    }
    // Rounds counted from 0: at least 64 done, and E's last byte at most the
    // rounds done less 32.
    if (i >= 63 && Integer(e.back()) <= i - 31) break;
  }
  // The last round may have left 48 or 64 bytes from SHA-384 or SHA-512.
  k.resize(32);
  return k;
}
