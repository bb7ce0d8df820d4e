/*
 * Loads stored or hand-built image bytes through THtImageGDI, and fills and draws a THtBitmapGDI,
 * then compares sizes, flags and raw pixels with known values. Input comes from GdiFixture or from
 * byte arrays built in the test. The paths are relative, so the tests must run from the directory
 * that holds "tests". Animated GIFs read the time through TGIFImage::Clock, which is shared by the
 * whole process: a test points it at GdiTestClock before loading and clears it after its images
 * are gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "backends/imagegdi.h"
#include "vclimages/graphicimages.h"
#include "gdi/raster.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

namespace {

// A path that cannot be opened gives an empty array, not an error; in the pixel test this surfaces
// at the size check.
TBytes GdiFixture(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

// Made by tools/golden/gdi_rose.sh with ImageMagick: each picture beside its
// pixels as `convert x rgba:-` gives them.
TEST(ImageGDI, PicturesDecodeToImageMagicksPixels) {
  // Tolerance is the largest difference allowed in one channel. The JPEG alone gets slack, since
  // JPEG decoders may round differently.
  const struct {
    const char* Name;
    Integer W, H, Tolerance;
  } cases[] = {{"rose.png", 70, 46, 0}, {"rose.jpg", 70, 46, 3},     {"rose.gif", 70, 46, 0},
               {"rose.bmp", 70, 46, 0}, {"rose.ico", 32, 32, 0},     {"rose_png.ico", 70, 46, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string dir = "tests/fixtures/backends/gdi/";
    THtImageGDI img;
    img.LoadFromBytes(GdiFixture(dir + c.Name));
    ASSERT_TRUE(img.Loaded());
    ASSERT_EQ(img.Width, c.W);
    ASSERT_EQ(img.Height, c.H);
    const TBytes want = GdiFixture(dir + c.Name + ".rgba");
    ASSERT_EQ(want.size(), size_t(c.W * c.H * 4));
    TRasterSurface* s = img.FGraphic->Surface();
    s->Flush();
    Integer worst = 0;
    for (Integer y = 0; y < c.H; ++y)
      for (Integer x = 0; x < c.W; ++x) {
        const Byte* p = s->ScanLine(y) + 4 * x;
        const Byte* q = want.data() + 4 * (y * c.W + x);
        const Byte a = p[3];
        // The surface stores blue, green, red, alpha with colour premultiplied, while the fixture
        // is plain red, green, blue, alpha. So p[2] pairs with q[0], and a stored red of 64 at
        // alpha 128 stands for about 128.
        const Integer got[4] = {RasterUnpremultiply(p[2], a), RasterUnpremultiply(p[1], a),
                                RasterUnpremultiply(p[0], a), a};
        for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(got[k] - Integer(q[k])));
      }
    EXPECT_LE(worst, c.Tolerance);
  }
}

TEST(ImageGDI, WhatLoadsNothing) {
  const TBytes png = GdiFixture("tests/fixtures/backends/gdi/rose.png");
  TBytes ico = GdiFixture("tests/fixtures/backends/gdi/rose_png.ico");
  ico[18] = 0xFF;  // the entry's offset now lies past the end of the file
  const TBytes cases[] = {
      TBytes(png.begin(), png.begin() + 9),    // fewer than 10 bytes
      TBytes(png.begin(), png.begin() + 200),  // cut short
      ico,
      TBytes{'<', 's', 'v', 'g', ' ', 'x', 'm', 'l', 'n', 's', '>', '<', '/', 's', 'v', 'g', '>'},
      TBytes(64, 0x41),
  };
  for (const TBytes& b : cases) {
    THtImageGDI img;
    img.LoadFromBytes(b);
    EXPECT_FALSE(img.Loaded());
    // A failed load must also leave no half-built graphic behind.
    EXPECT_FALSE(img.FGraphic);
  }
}

Int64 GGdiClockMS = 0;
Int64 GdiTestClock() { return GGdiClockMS; }

TEST(ImageGDI, GifsAnimateOnTheirOwnClockAtTheFasterSpeed) {
  TGIFImage::Clock = GdiTestClock;
  GGdiClockMS = 1000;
  {
    THtImageGDI still;
    still.LoadFromBytes(GdiFixture("tests/fixtures/backends/gdi/rose.gif"));
    EXPECT_TRUE(still.Loaded());
    EXPECT_FALSE(still.Animated);

    // Frames of 100, 200 and 50 ms, played at 120 %.
    THtImageGDI img;
    img.LoadFromBytes(GdiFixture("tests/fixtures/images/anim_timing.gif"));
    ASSERT_TRUE(img.Animated);
    EXPECT_EQ(img.FFrameCount, 3);
    auto* gif = static_cast<TGIFImage*>(img.FGraphic.get());
    // Sets the time to T ms after loading, then reports whether the frame changed. The false
    // expected at 82 despite the argument 123456 shows that the GIF's clock decides, not the
    // passed value.
    auto at = [&](Int64 T) {
      GGdiClockMS = 1000 + T;
      gif->Tick();
      return img.AdvanceFrame(123456);
    };
    EXPECT_FALSE(at(82));  // 100 / 1.2 = 83
    EXPECT_TRUE(at(84));
    EXPECT_EQ(img.FFrame, 1);
    // Asking again at the same time reports no second change.
    EXPECT_FALSE(at(84));
    EXPECT_FALSE(at(83 + 165));  // + 200 / 1.2
    EXPECT_TRUE(at(83 + 167));
    // Delays rounded down add up to 83 + 166 + 41 = 290, so 291 is due; the exact sum, 291.7,
    // would still lie ahead.
    EXPECT_TRUE(at(83 + 166 + 42));  // + 50 / 1.2: round to the first frame
    EXPECT_EQ(img.FFrame, 0);
  }
  TGIFImage::Clock = nullptr;
}

TEST(ImageGDI, BitmapFillsWholeAndCopiesOrStretches) {
  THtBitmapGDI b(4, 3, true);
  // The rectangle covers only part of the bitmap, yet every pixel is expected to change.
  b.FillRect({1, 1, 2, 2}, 0x10203040);
  TBitmap& bm = *b.Bitmap;
  for (Integer y = 0; y < 3; ++y)
    for (Integer x = 0; x < 4; ++x) {
      const Byte* p = bm.ScanLine(y) + 4 * x;
      EXPECT_EQ(p[0], 0x40);
      EXPECT_EQ(p[1], 0x30);
      EXPECT_EQ(p[2], 0x20);
      EXPECT_EQ(p[3], 0xFF);  // alpha plays no part
    }
  bm.ScanLine(0)[0] = 0;  // one blue-less pixel marks the corner
  TBitmap target;
  target.SetPixelFormat(pf32bit);
  target.SetSize(10, 10);
  // This target is 4 by 3, the bitmap's own size, so pixels are copied one to one; the next is 8
  // by 5 and stretches.
  b.DrawOnCanvas(&target.Canvas(), {2, 2, 6, 5}, 10, true);
  b.DrawOnCanvas(&target.Canvas(), {0, 5, 8, 10}, 10, true);
  const Byte* r2 = target.ScanLine(2);
  EXPECT_EQ(r2[4 * 2 + 0], 0x00);  // the marked corner, copied as it is
  EXPECT_EQ(r2[4 * 3 + 0], 0x40);
  EXPECT_EQ(r2[4 * 3 + 3], 0xFF);
  // Stretched twice as wide: covers (0, 5) .. (8, 10).
  EXPECT_EQ(target.ScanLine(9)[4 * 7 + 0], 0x40);
  // Column 7 is right of the first target and row 4 is above the second, so alpha is still 0.
  EXPECT_EQ(target.ScanLine(4)[4 * 7 + 3], 0x00);
}

}  // namespace

TEST(ImageGDI, MetafilesAndLongAnimations) {
  // A metafile marked as one by the caller (the leading bytes do not tell it).
  const TBytes emf = GdiFixture("tests/fixtures/backends/gpmeta/page.emf");
  THtImageGDI meta;
  // Must be set before loading: the same bytes without it are refused below.
  meta.ImageFormat = ifMetafile;
  meta.LoadFromBytes(emf);
  ASSERT_TRUE(meta.Loaded());
  EXPECT_EQ(meta.Width, 794);
  EXPECT_EQ(meta.Height, 1123);
  auto* m = dynamic_cast<TMetafile*>(meta.FGraphic.get());
  ASSERT_TRUE(m);
  TRasterSurface* px = m->Surface();
  ASSERT_TRUE(px);
  px->Flush();
  EXPECT_EQ(px->Pixel(12, 25) >> 24, 0xFFu);  // the gradient's first colour
  // The mask keeps green alone, which must be under half.
  EXPECT_LT(px->Pixel(12, 25) & 0xFF00, 0x8000u);
  THtImageGDI unmarked;
  unmarked.LoadFromBytes(emf);
  EXPECT_FALSE(unmarked.Loaded());
  THtImageGDI cut;
  cut.ImageFormat = ifMetafile;
  // Sixty bytes end inside the EMF header, so the mark alone is not enough.
  cut.LoadFromBytes(TBytes(emf.begin(), emf.begin() + 60));
  EXPECT_FALSE(cut.Loaded());

  // 10,000 frames of one pixel: loaded frame by frame, the animation keeps the count.
  TBytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  // Each round appends one 23-byte frame, about 230 KB in all.
  for (int i = 0; i < 10000; ++i)
    gif.insert(gif.end(), {0x21, 0xF9, 4, 0, 1, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0});
  gif.push_back(0x3B);
  TGIFImage::Clock = GdiTestClock;
  {
    THtImageGDI many;
    many.LoadFromBytes(gif);
    ASSERT_TRUE(many.Loaded());
    EXPECT_TRUE(many.Animated);
    EXPECT_EQ(many.FFrameCount, 10000);
    EXPECT_EQ(many.Width, 1);
  }
  TGIFImage::Clock = nullptr;
}
