#include <gtest/gtest.h>

#include "gdi/fontinfo.h"

TEST(FontInfo, FamiliesResolveThroughTheFontConfiguration) {
  EXPECT_EQ(ResolveFontFamily(u"DejaVu Sans"), u"DejaVu Sans");
  EXPECT_TRUE(IsTrueTypeFont(u"DejaVu Sans"));
  // Not installed here: answered for the family shown in its place.
  for (const char16_t* Name : {u"Tahoma", u"Segoe UI"}) {
    EXPECT_FALSE(ResolveFontFamily(Name).empty());
    EXPECT_TRUE(IsTrueTypeFont(Name));
  }
  EXPECT_FALSE(IsTrueTypeFont(u""));
}
