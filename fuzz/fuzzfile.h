// The input written to a file of this process's own, for the readers that take a
// file name.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/filetext.h"
#include "rtl/sysutils.h"

// The same name on every call with the same tag, so no run leaves files behind
// but the last.
inline String FuzzFile(const uint8_t* data, size_t size, const char* tag) {
  char name[96];
  std::snprintf(name, sizeof name, "/tmp/fuzz_%s_%d.txt", tag, int(getpid()));
  const String file = UTF8ToString(name);
  WriteFileRaw(file, std::string_view(reinterpret_cast<const char*>(data), size));
  return file;
}
