// Zip packages made in memory from part texts, for the package readers' tests and
// fuzz targets.
#pragma once

#include <iterator>
#include <string>

#include "rtl/streams.h"
#include "rtl/unicode.h"
#include "zip/zipfile.h"

inline String TextPackagePartName(const String& Name) { return Name; }
inline String TextPackagePartName(const std::string& Name) { return UTF8ToString(Name); }

// Parts: name/text pairs (names UTF-8 or String, texts any char range), deflated
// in their order.
template <class TParts>
TBytes TextPackage(const TParts& Parts) {
  TBytesStream s;
  TZipFile z;
  z.Open(&s, zmWrite);
  for (const auto& [name, text] : Parts)
    z.Add(TBytes(std::begin(text), std::end(text)), TextPackagePartName(name));
  z.Close();
  return s.Bytes();
}
