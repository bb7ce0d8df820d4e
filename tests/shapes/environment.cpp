// The document readers' start-up gives the shape library its lock; the shut-down
// frees the library, so the sanitizer builds' leak check sees it go.
#include <gtest/gtest.h>

#include "core/core_init.h"
#include "pdf/readers_init.h"

namespace {

class TShapesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitializeCore();
    InitializeDocumentReaders();
  }
  void TearDown() override { FinalizeDocumentReaders(); }
};

[[maybe_unused]] ::testing::Environment* const ShapesEnvironment =
    ::testing::AddGlobalTestEnvironment(new TShapesEnvironment);

}  // namespace
