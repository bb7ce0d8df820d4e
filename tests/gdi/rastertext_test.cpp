#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "gdi/rastertext.h"
#include "rtl/sysutils.h"

namespace {

IPtr<TRasterFont> Font(const String& Family, double Size = 16, Integer Weight = 400, bool Italic = false,
                       TRasterFontSet* Set = nullptr) {
  TRasterFontRequest r;
  r.Family = Family;
  r.Size = Size;
  r.Weight = Weight;
  r.Italic = Italic;
  return IPtr<TRasterFont>(new TRasterFont(Set ? Set : TRasterFontSet::System(), r));
}

TBytes ReadFile(const char* Name) {
  std::ifstream f(Name, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

bool EndsWith(const String& S, const String& E) {
  return S.size() >= E.size() && S.compare(S.size() - E.size(), E.size(), E) == 0;
}

}  // namespace

TEST(RasterText, SystemFamiliesWithMetricAliases) {
  TRasterFontSet* s = TRasterFontSet::System();
  EXPECT_TRUE(s->HasFamily(u"DejaVu Sans"));
  EXPECT_TRUE(s->HasFamily(u"dejavu sans"));
  EXPECT_TRUE(s->HasFamily(u"Arial"));
  EXPECT_TRUE(s->HasFamily(u"Times New Roman"));
  EXPECT_FALSE(s->HasFamily(u"Segoe UI"));
  EXPECT_FALSE(s->HasFamily(u"Helvetica"));
  EXPECT_TRUE(EndsWith(Font(u"Arial")->FaceFile(), u"LiberationSans-Regular.ttf"));
  EXPECT_TRUE(EndsWith(Font(u"Arial", 16, 700, true)->FaceFile(), u"LiberationSans-BoldItalic.ttf"));
  EXPECT_TRUE(EndsWith(Font(u"DejaVu Sans")->FaceFile(), u"DejaVuSans.ttf"));
  const TRasterFaceMetrics m = Font(u"DejaVu Sans")->Metrics();
  EXPECT_EQ(m.UnitsPerEm, 2048);
  EXPECT_GT(m.Ascent, 1500);
  EXPECT_EQ(m.LineGap, 0);
  // Liberation Serif has Windows metrics only: its gap is the hhea spacing
  // (1825 + 443 + 87) beyond winAscent + winDescent (1825 + 443).
  const TRasterFaceMetrics serif = Font(u"Liberation Serif")->Metrics();
  EXPECT_EQ(serif.Ascent + serif.Descent, 2268);
  EXPECT_EQ(serif.LineGap, 87);
}

TEST(RasterText, LayoutWidthsAndRanges) {
  const String text = u"Hello, world";
  TRasterTextLayout l(Font(u"DejaVu Sans").get(), text.data(), Integer(text.size()));
  EXPECT_GT(l.Width(), 80);
  EXPECT_LT(l.Width(), 110);
  const std::vector<TRasterRect> r = l.RangeRects(0, 5);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Left, 0);
  const String pair = u"a\U0001F600b\xD800";
  TRasterTextLayout p(Font(u"DejaVu Sans").get(), pair.data(), Integer(pair.size()));
  EXPECT_EQ(p.Length(), 5);
  EXPECT_EQ(p.RangeRects(2, 1).size(), 1u);
  Integer runs = 0;
  p.Runs([&](TRasterGlyphRun& g) { runs += g.TextLength; });
  EXPECT_EQ(runs, 5);
}

TEST(RasterText, PrivateFontsComeFirst) {
  const TBytes dejavu = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const TBytes junk(100, 7);
  std::vector<std::vector<String>> fams;
  IPtr<TRasterFontSet> set = TRasterFontSet::CreatePrivate({&junk, &dejavu}, &fams);
  EXPECT_TRUE(fams[0].empty());
  ASSERT_FALSE(fams[1].empty());
  EXPECT_EQ(fams[1][0], u"DejaVu Sans");
  std::vector<String> own;
  set->Families(own);
  EXPECT_EQ(own, std::vector<String>{u"DejaVu Sans"});
  EXPECT_TRUE(Font(u"DejaVu Sans", 16, 400, false, set.get())->FaceFile().rfind(u"/proc/self/fd/", 0) == 0);
  EXPECT_FALSE(Font(u"Noto Sans", 16, 400, false, set.get())->FaceFile().rfind(u"/proc/self/fd/", 0) == 0);
}
