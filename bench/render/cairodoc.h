// A document on the Cairo back end with every unit it needs started, parsed from
// bytes as if read from File (relative links resolve beside it).
#pragma once

#include <memory>
#include <string>

#include "backends/canvasdx.h"
#include "core/core_init.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "render/document.h"
#include "rtl/codepages.h"

inline std::unique_ptr<THtDocument> OpenOnCairo(const std::string& Bytes, const std::string& File) {
  InitializeCore();
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  InitializeRender();
  auto d = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
  if (!File.empty()) d->CurrentFile = UTF8ToString(File);
  d->Parse(AnsiToString(Bytes));
  return d;
}
