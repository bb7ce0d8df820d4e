// Pages laid out through the Cairo back end (real fonts through fontconfig), for
// the checks against chromium. The back end shuts down after each test with the
// page (its fonts and text caches), so that no cairo font outlives the caches
// released after the last test.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "backends/canvasdx.h"
#include "draw/draw_init.h"
#include "render_test_util.h"

inline std::string ReadFileBytes(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The libraries a page on the Cairo back end needs, in start-up order.
inline void InitializeCairoPage() {
  InitializeCore();
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  InitializeRender();
}

class CairoPageTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCairoPage(); }
  void TearDown() override {
    Doc.reset();
    FinalizeBackends();
  }
  // A fresh document on the back end's canvas.
  THtDocument* NewDocument() {
    Doc = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
    return Doc.get();
  }
  // A fresh document of Html under Sheet laid out in a view W x ViewH; its height.
  Integer LayOut(const String& Sheet, const String& Html, Integer W, Integer ViewH) {
    NewDocument();
    Doc->Styles->Parse(Sheet);
    Doc->Parse(Html);
    Doc->CalcSize(W, ViewH);
    return Integer(Doc->DocumentHeight);
  }
  std::unique_ptr<THtDocument> Doc;
};
