// The standard security handler of PDF files: the file key from the encryption
// dictionary (RC4 40-128, AES-128, AES-256), the password checks, and the
// decryption of streams and strings; with the AES-CBC routine that other readers
// share.
#pragma once

#include "pdf/pdfobjects.h"

class TPDFEncryption : public TObject {
  VM_CLASS(TPDFEncryption, TObject)
 public:
  // Reads the dictionary and derives the file key from the document's password
  // (its FileID and Password). A dictionary this handler cannot read raises
  // EHtOfficeFileEncrypted "Unsupported PDF encryption"; CF or StdCF that is not a
  // dictionary raises EInvalidCast, a P that is not an integer EConvertError.
  TPDFEncryption(TPDFDocument* ADocument, TPDFDictionary* ADict);

  Integer V = 0;
  Integer R = 0;
  Integer KeyLength = 40;  // bits
  Int64 P = 0;
  bool EncryptMetadata = true;
  TBytes FileIDBytes;  // at least 16 bytes
  TBytes OwnerValue;
  TBytes UserValue;
  // The password: its low bytes for revisions 2 to 4, its UTF-8 (the first 127
  // bytes) for revisions 5 and 6.
  TBytes PasswordBytes;
  // Revisions 5 and 6: the file key encrypted under the user and under the
  // owner password (UE, OE).
  TBytes UserKeyValue;
  TBytes OwnerKeyValue;
  TBytes FileKey;
  String CFM;
  String StmF;

  // Decrypts stream data or a string of object ANum, generation AGen, in place.
  // A method this handler cannot decrypt raises EHtOfficeFileEncrypted
  // "Unsupported PDF encryption".
  void DecryptData(TBytes& AData, Integer AObjNum, Integer AGenNum);
  // Decrypts a stream's raw data before its filters, except where the file keeps
  // it clear: cross-reference streams, an Identity crypt filter, and metadata
  // streams of a file that leaves metadata unencrypted.
  void DecryptStream(TPDFStreamObject* AStream);
  // Whether the file key opens the file: by the user-password check of
  // revisions 2 to 4; for revisions 5 and 6, whether the password is the user
  // or the owner password.
  bool CheckUserPassword();
  // Derives the file key anew from another password.
  void SetPassword(const String& APassword);
  // Nothing is decrypted (StmF Identity).
  bool IsIdentity() const { return FMethod == kIdentity; }

  // AES-CBC in place with a key of 16 (AES-128), 24 (AES-192) or any other length
  // (AES-256; a key that is not 32 bytes raises EOSError). With AIVInData and more
  // than 16 bytes the first 16 are the vector and are dropped from the result;
  // otherwise the vector is zero. Decryption processes whole blocks (a partial last
  // block is dropped) and, with AUnpad, removes valid PKCS#7 padding (bad padding
  // is kept); encryption adds no padding and raises EOSError unless the data is
  // whole blocks.
  static void AESCrypt(const TBytes& AKey, TBytes& AData, bool AIVInData, bool AEncrypt, bool AUnpad = true);
  // The revision-6 hash of K with a password and user data (U's 48 bytes for
  // the owner password, none for the user password): the first 32 bytes.
  static TBytes Revision6Hash(const TBytes& AK, const TBytes& APassword = {}, const TBytes& AUserData = {});

 private:
  enum TMethod : Byte { kIdentity, kRC4, kAESV2, kAESV3, kUnsupported };
  TMethod FMethod = kUnsupported;
  // Revisions 5 and 6: whether the password matched the user or the owner hash.
  bool FPasswordMatched = false;
  void ComputeFileKey();
  // Revisions 5 and 6: the hash of the password, 8 bytes of salt and the user
  // data (SHA-256, and for revision 6 the rounds after it).
  TBytes PasswordHash(const Byte* ASalt, const TBytes& AUserData) const;
  // The first n + 5 (at most 16) bytes of the MD5 of the object key (and "sAlT").
  TBytes ObjectKey(Integer AObjNum, Integer AGenNum, bool AAES) const;
};
