// The document readers' start-up gives the shape library its lock; the shut-down
// frees it, so the sanitizer builds' leak check sees it go.
#include <gtest/gtest.h>

#include "core/core_init.h"
#include "pdf/readers_init.h"
#include "slides/slides_init.h"

namespace {

class TSlidesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitializeCore();
    InitializeDocumentReaders();
    InitializeSlideReaders();
  }
  void TearDown() override {
    FinalizeSlideReaders();
    FinalizeDocumentReaders();
  }
};

[[maybe_unused]] ::testing::Environment* const SlidesEnvironment =
    ::testing::AddGlobalTestEnvironment(new TSlidesEnvironment);

}  // namespace
