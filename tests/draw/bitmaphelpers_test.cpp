#include "draw/bitmaphelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/colormath.h"
#include "vcl/graphics.h"

namespace {

Cardinal At(TBitmap& B, Integer X, Integer Y) {
  Cardinal v;
  std::memcpy(&v, B.ScanLine(Y) + X * 4, 4);
  return v;
}

void Set(TBitmap& B, Integer X, Integer Y, Cardinal V) { std::memcpy(B.ScanLine(Y) + X * 4, &V, 4); }

Integer ChannelGap(Cardinal A, Cardinal B) {
  Integer worst = 0;
  for (Integer s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(Integer(A >> s & 255) - Integer(B >> s & 255)));
  return worst;
}

// The picture of tools/golden/blur_scipy.py.
std::unique_ptr<TBitmap> Picture() {
  std::unique_ptr<TBitmap> b(CreateBitmap32(48, 36, 0));
  FillBitmapRect(b.get(), {10, 8, 30, 24}, 0x80FF4020);
  FillBitmapRect(b.get(), {24, 18, 40, 30}, 0xFF00C0FF);
  return b;
}

TEST(BitmapHelpers, Colours) {
  EXPECT_EQ(ColorRefToARGB(0x0000FF), 0xFFFF0000u);
  EXPECT_EQ(MakeARGB(0x12, 0x134, 0x56, 0x78), 0x12345678u);
  EXPECT_EQ(StyledColorToARGB(nullptr, 0x00FF00), 0xFF00FF00u);
  // System colours come opaque from the theme's table (13: highlight).
  EXPECT_EQ(StyledColorToARGB(nullptr, clHighlight) >> 24, 0xFFu);
  EXPECT_EQ(StyledColorToARGB(nullptr, clHighlight), StyledColorToARGB(nullptr, clHighlight | 0x00FFFF00));
}

TEST(BitmapHelpers, AlphaRowsColumnsAndMirrors) {
  std::unique_ptr<TBitmap> b(CreateBitmap32(6, 5, 0));
  for (Integer y = 0; y < 5; ++y)
    for (Integer x = 0; x < 6; ++x) Set(*b, x, y, Cardinal(0x10000000 | y << 8 | x));
  Set(*b, 0, 0, 0x42000000);
  SetBitmapAlphaExceptColor(b.get(), 255, 0);
  EXPECT_EQ(At(*b, 0, 0), 0x42000000u);  // colour bytes 0: alpha kept
  EXPECT_EQ(At(*b, 1, 0), 0xFF000001u);
  SetBitmapAlpha(b.get(), 0x80);
  EXPECT_EQ(At(*b, 0, 0), 0x80000000u);

  const Cardinal data[] = {1, 2, 3, 4};
  // Rows 1..2, columns 4..7 (clipped at 5) from data[1] on.
  FillBitmapRectFromRow(b.get(), 1, 2, data, 4, 4, 7, 1);
  EXPECT_EQ(At(*b, 4, 1), 2u);
  EXPECT_EQ(At(*b, 5, 2), 3u);
  EXPECT_EQ(At(*b, 3, 1), 0x80000103u);
  // Rows 3..9 (clipped at 4, and at the end of the data), columns 0..1.
  FillBitmapRectFromColumn(b.get(), 0, 1, 3, 9, 2, data, 4);
  EXPECT_EQ(At(*b, 1, 3), 3u);
  EXPECT_EQ(At(*b, 0, 4), 4u);

  std::unique_ptr<TBitmap> m(CreateBitmap32(4, 4, 0));
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 4; ++x) Set(*m, x, y, Cardinal(y * 10 + x));
  MirrorBitmapColumns(m.get(), {0, 0, 2, 1}, 2);  // row 0: 0 1 -> columns 2, 3 get 1 0
  EXPECT_EQ(At(*m, 2, 0), 1u);
  EXPECT_EQ(At(*m, 3, 0), 0u);
  MirrorBitmapRows(m.get(), {0, 0, 4, 2}, 2);  // rows 0, 1 -> rows 2, 3 as 1, 0 (last column excluded)
  EXPECT_EQ(At(*m, 0, 2), 10u);
  EXPECT_EQ(At(*m, 2, 3), 1u);
  EXPECT_EQ(At(*m, 3, 3), 33u);
  // Rectangles far outside write nothing and raise nothing.
  FillBitmapRect(m.get(), {-100, -100, -50, -50}, 0xFFFFFFFF);
  MirrorBitmapRows(m.get(), {-10, -10, 100, 100}, -5);
  MirrorBitmapColumns(m.get(), {-10, -10, 100, 100}, 1000);
  FillBitmapRectFromRow(m.get(), -3, 100, data, 4, -100, 100, 0);
}

// The plain blur against scipy's Gaussian filter of the same picture.
TEST(BitmapHelpers, PlainBlurMatchesScipy) {
  std::ifstream in("tests/fixtures/draw/blur_scipy.txt");
  ASSERT_TRUE(in) << "golden table missing";
  std::string line;
  Integer tables = 0;
  while (std::getline(in, line)) {
    ASSERT_EQ(line.rfind("sigma ", 0), 0u);
    const Single sigma = std::stof(line.substr(6));
    std::unique_ptr<TBitmap> b = Picture();
    BlurBitmap(b.get(), {0, 0, 48, 36}, sigma, 0, 10000, true);
    Integer worst = 0;
    for (Integer y = 0; y < 36; ++y) {
      ASSERT_TRUE(std::getline(in, line));
      std::istringstream row(line);
      for (Integer x = 0; x < 48; ++x) {
        std::string hex;
        row >> hex;
        worst = std::max(worst, ChannelGap(At(*b, x, y), Cardinal(std::stoul(hex, nullptr, 16))));
      }
    }
    EXPECT_LE(worst, 2) << "sigma " << sigma;
    ++tables;
  }
  EXPECT_EQ(tables, 3);
}

// The box-shadow blur (one corner blurred, mirrored, edges filled from one
// cross-section) gives what blurring the whole shape gives, within what its
// corner squares leave out: they reach twice the radius into the shape, where
// the Gaussian of the other edge still carries about 2 % (5 levels).
TEST(BitmapHelpers, ShadowBlurMatchesThePlainBlur) {
  // Mirrored corners, and each corner blurred on its own (corners that differ, or
  // that reach past the bitmap).
  for (bool same : {true, false})
  for (Single radius : {2.0f, 4.0f, 7.5f}) {
    const TRect r{40, 30, 240, 130};
    std::unique_ptr<TBitmap> shadow(CreateBitmap32(280, 160, 0)), plain(CreateBitmap32(280, 160, 0));
    FillBitmapRect(shadow.get(), r, 0xC0204080);
    FillBitmapRect(plain.get(), r, 0xC0204080);
    BlurBitmap(shadow.get(), r, radius, 0xC0204080, 0, same);
    BlurBitmap(plain.get(), {0, 0, 280, 160}, radius, 0, 10000, true);
    Integer worst = 0, wx = 0, wy = 0;
    for (Integer y = 0; y < 160; ++y)
      for (Integer x = 0; x < 280; ++x)
        if (Integer g = ChannelGap(At(*shadow, x, y), At(*plain, x, y)); g > worst) worst = g, wx = x, wy = y;
    EXPECT_LE(worst, 5) << "radius " << radius << (same ? " mirrored" : " apart") << " at " << wx << "," << wy;
  }
}

TEST(BitmapHelpers, BlurEdgeCases) {
  std::unique_ptr<TBitmap> b = Picture();
  const Cardinal before = At(*b, 10, 8);
  BlurBitmap(b.get(), {10, 8, 30, 24}, 0.05f, 0x80FF4020, 0, true);
  EXPECT_EQ(At(*b, 10, 8), before);
  // A radius the kernel cannot take is cut to what it can, and nothing raises.
  EXPECT_NO_THROW(BlurBitmap(b.get(), {10, 8, 30, 24}, 5000, 0x80FF4020, 3, false));
  EXPECT_NO_THROW(BlurBitmap(b.get(), {-1000, -1000, 5000, 5000}, 3, 0xFF000000, 0, true));
  EXPECT_NO_THROW(BlurBitmap(b.get(), {30, 24, 10, 8}, 3, 0xFF000000, 2, true));
  std::unique_ptr<TBitmap> empty(CreateBitmap32(0, 0, 0));
  EXPECT_NO_THROW(BlurBitmap(empty.get(), {0, 0, 10, 10}, 3, 0, 10000, true));
}

}  // namespace
