#include <gtest/gtest.h>

#include <algorithm>

#include "gdi/fontinfo.h"
#include "rtl/sysutils.h"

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

// The one list call answers as the per-family matches do for installed families.
TEST(FontInfo, InstalledFamiliesListedOnceWithTheirOutlines) {
  const std::vector<TInstalledFamily> all = InstalledFontFamilies();
  ASSERT_FALSE(all.empty());
  for (size_t i = 1; i < all.size(); ++i) ASSERT_LT(all[i - 1].Name, all[i].Name);
  Integer checked = 0;
  for (const TInstalledFamily& f : all) {
    if (f.Name == u"DejaVu Sans") EXPECT_TRUE(f.Outline);
    // A sample across the list against each name's own match: a family whose
    // matched face has outlines is listed with them (one of mixed formats may
    // match a face without).
    if (f.Name != u"" && checked < 40 && (&f - all.data()) % std::max<size_t>(1, all.size() / 40) == 0) {
      if (IsTrueTypeFont(f.Name)) EXPECT_TRUE(f.Outline) << ToUTF8(f.Name);
      ++checked;
    }
  }
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const TInstalledFamily& f) { return f.Name == u"DejaVu Sans"; }));
}
