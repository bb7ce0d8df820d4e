// Helpers shared by the image tests.
#pragma once

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "draw/bitmapdata.h"

inline TBytes ReadFileBytes(const std::string& APath) {
  std::ifstream f(APath, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string Crc(const Byte* P, size_t N) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08lx", crc32(0, P, uInt(N)));
  return buf;
}

// The rows without their padding, as the golden tables digest them.
inline std::string RowsCrc(const THtBitmapData& B) {
  const size_t row = (size_t(B.Width()) * B.PixelBits() + 7) / 8;
  uLong c = crc32(0, nullptr, 0);
  for (Integer y = 0; y < B.Height(); ++y) c = crc32(c, B.Data().data() + size_t(y) * B.Stride(), uInt(row));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08lx", c);
  return buf;
}
