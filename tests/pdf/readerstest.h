// The set-up of tests that open and render documents: the core, the font engine
// and the document readers started for each test and the readers stopped after.
#pragma once

#include <gtest/gtest.h>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/readers_init.h"

class TReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCore();
    InitializeFonts();
    InitializeDocumentReaders();
  }
  void TearDown() override { FinalizeDocumentReaders(); }
};
