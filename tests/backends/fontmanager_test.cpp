#include <gtest/gtest.h>

#include "backends/fontmanager.h"
#include "gdi/fontinfo.h"

// The bytes equal the files fc-match names: tools/check/fontmanager_gp.py.
TEST(FontManager, InstalledFamiliesGiveTheirFiles) {
  const TBytes regular = THtFontManager::GetFont(u"DejaVu Sans", {});
  ASSERT_GT(regular.size(), 100000u);
  // A TrueType file, the same bytes again.
  EXPECT_EQ((TBytes(regular.begin(), regular.begin() + 4)), (TBytes{0, 1, 0, 0}));
  EXPECT_EQ(THtFontManager::GetFont(u"DejaVu Sans", {}), regular);
  // Bold and italic pick other faces; underline and strike-out are not looked at.
  const TBytes bold = THtFontManager::GetFont(u"DejaVu Sans", {hfsBold});
  const TBytes italic = THtFontManager::GetFont(u"DejaVu Serif", {hfsItalic});
  EXPECT_FALSE(bold.empty());
  EXPECT_NE(bold, regular);
  EXPECT_FALSE(italic.empty());
  EXPECT_NE(italic, THtFontManager::GetFont(u"DejaVu Serif", {}));
  EXPECT_EQ(THtFontManager::GetFont(u"DejaVu Sans", {hfsUnderline, hfsStrikeOut}), regular);
  // A family that is not installed gives its substitute's file.
  const String missing = u"No Such Family Qx";
  const TBytes sub = THtFontManager::GetFont(missing, {});
  EXPECT_FALSE(sub.empty());
  EXPECT_EQ(sub, THtFontManager::GetFont(ResolveFontFamily(missing), {}));
}
