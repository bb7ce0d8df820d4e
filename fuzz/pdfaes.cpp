// TPDFEncryption.AESCrypt on any key and data: the first byte picks the vector
// source, the direction and the unpadding, the second the key length; then the key
// bytes and the data.
#include <cstddef>
#include <cstdint>

#include "pdf/pdfencryption.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool ivInData = data[0] & 1, encrypt = data[0] & 2, unpad = data[0] & 4;
  size_t keyLen = data[1] % 40;
  if (keyLen > size - 2) keyLen = size - 2;
  TBytes key(data + 2, data + 2 + keyLen);
  TBytes d(data + 2 + keyLen, data + size);
  const size_t before = d.size();
  try {
    TPDFEncryption::AESCrypt(key, d, ivInData, encrypt, unpad);
    if (d.size() > before) __builtin_trap();
  } catch (const EOSError&) {
  }
  return 0;
}
