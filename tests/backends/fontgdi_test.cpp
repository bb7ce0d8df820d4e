#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>

#include "backends/fontgdi.h"
#include "gdi/rastertext.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {

TEST(FontGDI, MetricsAgreeWithTheFaceTables) {
  // Made by tools/golden/gdi_font_metrics.py from fontTools.
  std::ifstream in("tests/fixtures/backends/gdi_metrics.tsv");
  ASSERT_TRUE(in) << "run from the source root";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string family, cell;
    std::getline(f, family, '\t');
    int v[8];
    for (int& x : v) {
      std::getline(f, cell, '\t');
      x = std::stoi(cell);
    }
    SCOPED_TRACE(line);
    THtFontGDI font(nullptr, UTF8ToString(family), Single(v[0]), {});
    EXPECT_EQ(font.RealName, UTF8ToString(family));
    EXPECT_EQ(font.Ascent, v[1]);
    EXPECT_EQ(font.Descent, v[2]);
    EXPECT_EQ(font.LineHeight, v[3] + v[4]);
    EXPECT_EQ(font.MinCharWidth(), v[5]);
    EXPECT_EQ(font.SpaceWidth, v[6]);
    TSize s;
    GetTextExtentPoint32W(font.FFontDC, u"Hello", 5, s);
    EXPECT_EQ(s.cx, v[7]);
    EXPECT_EQ(font.Fixed, family == "DejaVu Sans Mono");
    ++rows;
  }
  EXPECT_EQ(rows, 20);
}

TEST(FontGDI, NamesScaleAndStyle) {
  // An uninstalled family gets the substitute's name; a stood-in one keeps its own.
  THtFontGDI missing(nullptr, u"No Such Family Qx", 16, {});
  EXPECT_NE(missing.RealName, u"No Such Family Qx");
  EXPECT_FALSE(missing.RealName.empty());
  THtFontGDI arial(nullptr, u"Arial", 16, {});
  EXPECT_EQ(arial.RealName, u"Arial");

  THtFontGDI f(nullptr, u"DejaVu Sans", 16, THtFontStyles{hfsUnderline, hfsBold});
  EXPECT_FALSE(f.Font->Style().Contains(fsUnderline));
  EXPECT_TRUE(f.Font->Style().Contains(fsBold));
  // The em square of DejaVu Sans is 2048 units, taken as points at 96 per inch.
  EXPECT_EQ(f.EmSizeFont->Height(), -2731);
  EXPECT_FLOAT_EQ(f.emSquareScaleFactor, 16.0f / 2731);
  f.AddWidth(u"abc", 10);
  f.SetScale(2);
  EXPECT_EQ(f.Font->PixelsPerInch(), 192);
  EXPECT_EQ(f.EmSizeFont->PixelsPerInch(), 192);
  EXPECT_EQ(f.Font->Height(), -16);
  Single w;
  EXPECT_FALSE(f.GetWidth(u"abc", 1, 3, w));
  EXPECT_EQ(f.Ascent, 15);  // logical units whatever the scale
  EXPECT_THROW(f.SetScale(3e7f), ERangeError);

  f.SetColor(0xFF112233);
  EXPECT_EQ(f.Font->Color() & 0xFFFFFF, 0x332211);
}

}  // namespace

namespace {
// A GDI-role font matched in a set of its own.
struct TOwnSetFontGDI : THtFontGDI {
  TOwnSetFontGDI(TRasterFontSet* Set, const String& Family, Single Height)
      : THtFontGDI(nullptr, Family, Height, {}), FSet(Set) {
    UpdateMetrics();
  }
  TRasterFontSet* FontSet() const override { return FSet; }
  TRasterFontSet* FSet;
};

void PutBE16(TBytes& B, size_t At, int V) {
  B[At] = Byte(V >> 8);
  B[At + 1] = Byte(V);
}
}  // namespace

TEST(FontGDI, ImplausibleMetricsAreRescaled) {
  // DejaVu Sans with ascent and descent of 3 and 2 ems (OS/2 and hhea).
  TFileStream f(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fmOpenRead);
  TBytes b(size_t(f.Size()));
  f.ReadBuffer(b.data(), Integer(b.size()));
  const int tables = b[4] << 8 | b[5];
  for (int i = 0; i < tables; ++i) {
    const size_t rec = 12 + 16 * size_t(i);
    const std::string tag(b.begin() + rec, b.begin() + rec + 4);
    const size_t at = size_t(b[rec + 8]) << 24 | size_t(b[rec + 9]) << 16 | size_t(b[rec + 10]) << 8 | b[rec + 11];
    if (tag == "OS/2") {
      PutBE16(b, at + 68, 3 * 2048);   // typographic ascender
      PutBE16(b, at + 70, -2 * 2048);  // and descender
      PutBE16(b, at + 74, 3 * 2048);   // Windows ascent
      PutBE16(b, at + 76, 2 * 2048);   // and descent
    } else if (tag == "hhea") {
      PutBE16(b, at + 4, 3 * 2048);
      PutBE16(b, at + 6, -2 * 2048);
    }
  }
  IPtr<TRasterFontSet> set = TRasterFontSet::CreatePrivate({&b});
  TOwnSetFontGDI odd(set.get(), u"DejaVu Sans", 20);
  // 60 + 40 pixels for a height of 20: shared out as 3 to 2 of the height.
  EXPECT_FLOAT_EQ(odd.Ascent, 12);
  EXPECT_FLOAT_EQ(odd.Descent, 8);
  EXPECT_FLOAT_EQ(odd.LineHeight, 20);
  THtFontGDI plain(nullptr, u"DejaVu Sans", 20, {});
  EXPECT_LT(plain.Ascent + plain.Descent, 40);
}

// A font freed after its thread's pool of memory contexts is gone (a thread-local
// object made before the pool, freed after it) destroys its context instead of
// pooling it into the freed list (the sanitizer build reports that as a use
// after free).
TEST(FontGDI, FreedAfterTheContextPoolIsGone) {
  std::thread t([] {
    struct THolder {
      std::unique_ptr<THtFontGDI> Font;
    };
    thread_local THolder holder;
    holder.Font = std::make_unique<THtFontGDI>(nullptr, u"DejaVu Sans", 12, THtFontStyles{});
    EXPECT_NE(holder.Font->FFontDC, nullptr);
  });
  t.join();
}
