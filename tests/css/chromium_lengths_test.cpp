// Widths of lengths, percentages and calc() in a 300 px container against
// chromium's used widths (tools/golden/css_lengths.py).
#include <gtest/gtest.h>

#include <fstream>

#include "core/filetext.h"
#include "css/css_init.h"
#include "css_test_util.h"

namespace {

// Compiles each recorded value as a width declaration, resolves its measure against 300 px and
// compares the result with the recorded width, the number after the tab on each line.
TEST(ChromiumLengths, WidthsWithinAFractionOfAPixel) {
  InitializeCSS();
  std::ifstream f("tests/fixtures/css/chromium_lengths.txt");
  ASSERT_TRUE(f);
  const Single base = 300;
  size_t n = 0;
  for (std::string line; std::getline(f, line);) {
    const size_t tab = line.find('\t');
    const std::string value = line.substr(0, tab);
    const double want = std::stod(line.substr(tab + 1));
    auto s = Declarations(u"width: " + UTF8ToString(value));
    const TCSSValue* v = s->ItembyName(u"width");
    ASSERT_NE(v, nullptr) << value;
    TMeasure m = v->Measure;
    // Parent points at base rather than holding its value; 50% comes to 150 here.
    m.Parent = &base;
    EXPECT_NEAR(m.GetPx(), want, 1.0 / 64) << value;
    ++n;
  }
  EXPECT_GT(n, 0u);
}

}  // namespace
