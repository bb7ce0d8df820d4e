// The document readers' start-up gives the shape library its lock; the shut-down
// frees it, so the sanitizer builds' leak check sees it go.
#include <gtest/gtest.h>

#include "core/core_init.h"
#include "images/images_init.h"
#include "pdf/readers_init.h"
#include "slides/slides_init.h"

namespace {

class TSlidesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitializeCore();
    InitializeDocumentReaders();
    InitializeSlideReaders();
    InitializeImages();  // the image converter of pictures' colour changes
  }
  void TearDown() override {
    FinalizeImages();
    FinalizeSlideReaders();
    FinalizeDocumentReaders();
  }
};

[[maybe_unused]] ::testing::Environment* const SlidesEnvironment =
    ::testing::AddGlobalTestEnvironment(new TSlidesEnvironment);

}  // namespace
