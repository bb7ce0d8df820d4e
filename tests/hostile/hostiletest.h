// The converters as the registry offers them, for the hostile-document tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "convert/officedocument.h"
#include "core/core_init.h"
#include "css/css_init.h"
#include "draw/docconverter.h"
#include "draw/draw_init.h"
#include "fonts/fonts_init.h"
#include "pdf/readers_init.h"
#include "sheets/sheets_init.h"
#include "slides/slides_init.h"
#include "word/word_init.h"

inline void StartConverters() {
  static const bool started = [] {
    InitializeCore();
    InitializeCSS();
    InitializeFonts();
    InitializeDocumentReaders();
    InitializeSheetReaders();
    InitializeSlideReaders();
    InitializeWordReaders();
    InitializeDraw();
    return true;
  }();
  (void)started;
}

// The styled HTML that the converter registered under Key makes of Bytes.
inline String ConvertBytes(const String& Key, const TBytes& Bytes) {
  StartConverters();
  IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(Key);
  if (!c) throw Exception(u"no converter %s", {Key});
  TBytesStream s(Bytes);
  return c->StreamtoHTML(&s, nullptr);
}

// The process's peak resident memory is counted afresh from here.
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak resident memory since ResetPeakMemory, in MB.
inline double PeakMemoryMB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}
