// Opens arbitrary bytes as a zip archive and reads every entry, by index and by
// name, to bytes and to a stream, and as a stream that inflates as it is read.
#include <cstddef>
#include <cstdint>

#include "zip/zipfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytesStream s(TBytes(data, data + size));
  TZipFile z;
  try {
    z.Open(&s, zmRead);
  } catch (const Exception&) {
    return 0;
  }
  z.SetMaxOutput(64 << 20);
  const TZipNameArray names = z.FileNames();
  for (Integer i = 0; i < z.FileCount(); ++i) {
    TBytes out;
    try {
      z.Read(i, out);
    } catch (const Exception&) {
    }
    try {
      TBytesStream dest;
      z.Read(names[size_t(i)], &dest);
    } catch (const Exception&) {
    }
    try {
      // Streamed: every byte read, in blocks of the kind the XML reader asks for.
      std::unique_ptr<TStream> e = z.OpenEntry(i);
      uint8_t buf[4096];
      while (e->Read(buf, sizeof buf) > 0) {
      }
    } catch (const Exception&) {
    }
    z.FileComment(i);
  }
  return 0;
}
