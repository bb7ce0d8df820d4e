// The DOCX fuzz targets' packages: parts cut from the input at NUL bytes and
// zipped (stored) beside fixed parts, so mutations reach the XML rather than the
// zip structure (fuzz/zipfile.cpp covers that).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "rtl/streams.h"
#include "zip/zipfile.h"

// Names[i] gets the i-th NUL-separated piece of the input; Fixed adds name/text
// pairs.
inline TBytes DOCXFuzzPackage(const uint8_t* Data, size_t Size, std::initializer_list<const char16_t*> Names,
                              std::initializer_list<std::pair<const char16_t*, const char*>> Fixed) {
  TBytesStream s;
  TZipFile z;
  z.Open(&s, zmWrite);
  size_t at = 0;
  for (const char16_t* name : Names) {
    if (at > Size) break;
    size_t end = at;
    while (end < Size && Data[end] != 0) ++end;
    z.Add(TBytes(Data + at, Data + end), name, zcStored);
    at = end + 1;
  }
  for (const auto& [name, text] : Fixed) {
    const std::string_view t(text);
    z.Add(TBytes(t.begin(), t.end()), name, zcStored);
  }
  z.Close();
  return s.Bytes();
}
