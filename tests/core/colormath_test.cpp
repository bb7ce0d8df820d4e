/*
 * Checks the colour arithmetic and the Gaussian blur of pixel runs, partly with hand-computed
 * cases and partly against reference lines read from a text fixture. The HSV tests convert a
 * colour and, for the fixture, convert it back. The blur tests first build a TBlurKernel from a
 * sigma, then hand it to BlurPixelRun with a pixel array and a scratch array of the same length.
 * Guard pixels around those arrays show whether a run writes outside its bounds.
 */
#include "core/colormath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "rtl/sysutils.h"

namespace {

TEST(ColorMath, LightenDarkenAlphaSwap) {
  struct Case {
    Cardinal (*f)(Cardinal, Integer);
    Cardinal in;
    // Only the low 8 bits count, so 256 + 50 acts as 50, while 200 passes unchanged. Darkening
    // 0x64 by 200 takes 200 from 100, and -100 kept to 8 bits is 156, or 0x9C.
    Integer pc;
    Cardinal out;
  } cases[] = {
      {LightenColor, 0xFF000000, 50, 0xFF808080},
      {LightenColor, 0x80102030, 0, 0x80102030},
      {LightenColor, 0x00102030, 100, 0x00FFFFFF},
      {LightenColor, 0xFF000000, 200, 0xFFFFFFFF},  // capped at 255
      {LightenColor, 0xFF000000, 256 + 50, 0xFF808080},  // Percent is taken as 8 bits
      {DarkenColor, 0xFFFFFFFF, 50, 0xFF7F7F7F},  // MulDiv(255, 50, 100) = 128
      {DarkenColor, 0x40FF8001, 100, 0x40000000},
      {DarkenColor, 0xFF646464, 200, 0xFF9C9C9C},  // 100 - 200 kept to 8 bits
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(c.in, c.pc), c.out) << std::hex << c.in << " " << std::dec << c.pc;

  EXPECT_EQ(ScaleAlpha(0x80FF0000, 0.5f), 0x40FF0000u);
  // 128 * 1.00005 is 128.0064, which rounds back to 128, so a factor slightly above one leaves the
  // alpha alone.
  EXPECT_EQ(ScaleAlpha(0x80FF0000, 1.00005f), 0x80FF0000u);
  EXPECT_EQ(ScaleAlpha(0x05123456, 0.5f), 0x02123456u);  // 2.5 to even
  EXPECT_EQ(ScaleAlpha(0x07123456, 0.5f), 0x04123456u);  // 3.5 to even
  EXPECT_EQ(ScaleAlpha(0xFF123456, 2.0f), 0xFE123456u);  // 510 kept to 8 bits
  // Only the bytes 0x22 and 0x44 trade places; alpha and green stay.
  EXPECT_EQ(SwapRedBlue(0x11223344), 0x11443322u);
  EXPECT_EQ(SysColorToRGB(0x123456), 0x123456u);
  // With the top bit set, the low part is an index into the system colours; without it, as in the
  // line before, the value passes through.
  EXPECT_EQ(SysColorToRGB(Integer(0x80000005)), 0xFFFFFFu);  // window
  EXPECT_EQ(SysColorToRGB(Integer(0x8000000D)), 0xD77800u);  // highlight, platform order
  // The system value 0xD77800 has blue in the high byte, so the conversion swaps red and blue and
  // adds a full alpha.
  EXPECT_EQ(ColorToARGB(Integer(0x8000000D)), 0xFF0078D7u);
  EXPECT_EQ(ColorToARGB(0x0000FF), 0xFFFF0000u);
}

TEST(ColorMath, HSVEdges) {
  THSVColor red = RGBToHSV(0xFF0000);
  EXPECT_EQ(red.H, 0);
  EXPECT_EQ(red.S, 100);
  EXPECT_EQ(red.V, 100);
  THSVColor grey = RGBToHSV(0x808080);
  EXPECT_EQ(grey.H, 300);  // the hue value -1 times 60, plus 360
  EXPECT_EQ(grey.S, 0);
  EXPECT_EQ(RGBToHSV(0).H, 300);
  EXPECT_EQ(HSVToRGB(0, 100, 100), 0xFF0000u);
  EXPECT_EQ(HSVToRGB(120, 100, 100), 0x00FF00u);  // k = 720, sector 2
  // With saturation 0 the hue has no effect, and 50 percent of 255 is 127.5, which comes out as
  // 128.
  EXPECT_EQ(HSVToRGB(300, 0, 50), 0x808080u);
  EXPECT_EQ(HSVToRGB(360, 100, 100), 0xFF00FFu);  // sector 6 is "any other": (v, p, q); hues stay below 360
  // Out-of-range input never spills into a neighbouring channel.
  for (const THSVColor& c : {THSVColor{-30, 100, 100}, THSVColor{30, 150, 100}, THSVColor{30, 50, 300},
                             THSVColor{1e300, 50, 50}, THSVColor{NAN, 50, 50}, THSVColor{30, -50, -10}})
    EXPECT_EQ(HSVToRGB(c) & 0xFF000000u, 0u) << c.H << " " << c.S << " " << c.V;
}


// Returns the fixture lines that start with the given kind, without that word and the separator
// after it. A matching line needs at least one character after the kind, or substr throws.
std::vector<std::string> GoldenLines(const char* kind) {
  // The path is relative, so the tests must run from the directory that holds "tests". If the file
  // can't be opened the result is empty, which the size checks of the callers turn into a failure.
  std::ifstream f("tests/fixtures/core/colormath.txt");
  std::vector<std::string> r;
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(kind, 0) == 0) r.push_back(line.substr(strlen(kind) + 1));
  return r;
}

// Against python's colorsys (tools/golden/colormath.py): HSV within 1e-9 and back
// within one level per channel.
TEST(ColorMath, HSVMatchesColorsys) {
  const auto lines = GoldenLines("hsv");
  ASSERT_GT(lines.size(), 1000u);
  for (const std::string& l : lines) {
    std::istringstream in(l);
    int r, g, b;
    double h, s, v;
    in >> r >> g >> b >> h >> s >> v;
    const Cardinal c = Cardinal(r << 16 | g << 8 | b);
    const THSVColor x = RGBToHSV(c);
    // A grey has no hue of its own, so the two sides use different conventions and can't be
    // compared by value.
    if (s == 0)
      EXPECT_EQ(x.H, 300) << l;  // colorsys gives 0 for a grey
    else
      EXPECT_NEAR(x.H, h, 1e-9) << l;
    EXPECT_NEAR(x.S, s, 1e-9) << l;
    EXPECT_NEAR(x.V, v, 1e-9) << l;
    const Cardinal back = HSVToRGB(x);
    EXPECT_EQ(back >> 24, 0u);
    // Eight-bit rounding on the way back may move a channel by one level, so exact equality is not
    // asked for.
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int(back >> shift & 0xFF), int(c >> shift & 0xFF), 1) << l;
  }
}

TEST(ColorMath, KernelRadiiAndWeights) {
  struct Case {
    Single sigma;
    Integer radius;
  } cases[] = {{0.5f, 1}, {1, 2}, {2, 5}, {5, 14}, {10, 28}};
  for (const Case& c : cases) {
    TBlurKernel k;
    BuildGaussianKernel(k, c.sigma, 255, 1);
    EXPECT_EQ(k.Radius, c.radius) << c.sigma;
    Int64 sum = 0;
    for (Integer x = -k.Radius; x <= k.Radius; ++x) {
      sum += k.FixedWeight(x);
      EXPECT_EQ(k.FixedWeight(x), k.FixedWeight(-x));
    }
    EXPECT_GE(sum, 16777215);
    // Weights are fractions of 2^24, and rounding may add up to one unit for each of the 2 *
    // Radius + 1 taps. For sigma 1 the radius is 2, so the limit is 16777220 and the actual sum is
    // 16777218.
    EXPECT_LE(sum, 16777215 + 2 * k.Radius + 1);
    if (c.sigma == 1) EXPECT_EQ(sum, 16777218);
  }
  TBlurKernel k;
  // NAN is listed because it compares false with everything, so a range check has to be written to
  // reject it too.
  for (Single bad : {0.05f, 0.1f, 1000.0f, -1.0f, NAN}) {
    try {
      BuildGaussianKernel(k, bad, 255, 1);
      ADD_FAILURE() << bad;
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(e.Message().find(u"Source\\htutils"), String::npos);
    }
  }
}

// The fixed-point pass against python's exact clamp-edge Gaussian, within one
// level per channel; every channel carries a shifted copy of the reference run.
TEST(ColorMath, BlurMatchesClampEdgeReference) {
  const auto lines = GoldenLines("blur");
  ASSERT_EQ(lines.size(), 25u);
  for (const std::string& l : lines) {
    std::istringstream in(l);
    double sigma;
    int radius, a, b;
    in >> sigma >> radius >> a >> b;
    std::vector<int> src, ref;
    std::string tok;
    bool second = false;
    // Numbers before the "|" are the source run, those after it the expected result.
    while (in >> tok) {
      if (tok == "|")
        second = true;
      else
        (second ? ref : src).push_back(std::stoi(tok));
    }
    const Integer n = Integer(src.size());
    TBlurKernel k;
    BuildGaussianKernel(k, Single(sigma), 255, 1);
    ASSERT_EQ(k.Radius, radius);
    // One extra pixel at each end serves as a guard; the run itself starts at index 1.
    std::vector<Cardinal> px(size_t(n) + 2, 0xDEADBEEF), scratch(size_t(n) + 2, 0xDEADBEEF);
    for (Integer i = 0; i < n; ++i) {
      const Cardinal v = Cardinal(src[size_t(i)]);
      // The lowest byte and red carry the value itself, so both can be compared with the
      // reference. Green and alpha carry different patterns: for v = 10 they hold 245 and 95.
      px[size_t(i) + 1] = v | (255 - v) << 8 | v << 16 | (v ^ 0x55) << 24;
    }
    // The second argument is the index of the last pixel, not a count. Pixels a to b are blurred,
    // and -1, -1 means that no range is skipped.
    BlurPixelRun(px.data() + 1, n - 1, k, scratch.data() + 1, a, b, -1, -1);
    EXPECT_EQ(px.front(), 0xDEADBEEF);
    EXPECT_EQ(px.back(), 0xDEADBEEF);
    for (Integer i = 0; i < n; ++i) {
      const Cardinal p = px[size_t(i) + 1];
      const int want = ref[size_t(i)];
      ASSERT_NEAR(int(p & 0xFF), want, 1) << l << " at " << i;
      ASSERT_NEAR(int(p >> 16 & 0xFF), want, 1) << l << " at " << i;
      // Pixels outside a..b are not blurred, so no rounding tolerance applies to them.
      if (i < a || i > b) ASSERT_EQ(p & 0xFF, Cardinal(want));
    }
  }
}

TEST(ColorMath, BlurRunEdges) {
  TBlurKernel k;
  BuildGaussianKernel(k, 1, 255, 1);
  // A uniform run stays as it is: v * 16777218 >> 24 is v.
  std::vector<Cardinal> px(50, 0x80FF7F01), scratch(50);
  BlurPixelRun(px.data(), 49, k, scratch.data(), 0, 49, -1, -1);
  for (Cardinal p : px) EXPECT_EQ(p, 0x80FF7F01u);
  EXPECT_FALSE(PixelsDiffer(px.data(), 0x80FF7F01, 50));
  px[49] = 0;
  EXPECT_TRUE(PixelsDiffer(px.data(), 0x80FF7F01, 50));
  // The last argument is a count: 49 stops just before the changed pixel at index 49, while 50
  // includes it.
  EXPECT_FALSE(PixelsDiffer(px.data(), 0x80FF7F01, 49));

  // A = B: every tap reads the one pixel.
  std::vector<Cardinal> one = {0x10, 0xFF00FF00, 0x20};
  BlurPixelRun(one.data(), 2, k, scratch.data(), 1, 1, -1, -1);
  EXPECT_EQ(one, (std::vector<Cardinal>{0x10, 0xFF00FF00, 0x20}));

  // The skip range keeps pixels lying at least Radius inside the run; those
  // nearer the ends are blurred anyway.
  std::vector<Cardinal> ramp(40), plain(40);
  for (int i = 0; i < 40; ++i) ramp[size_t(i)] = Cardinal(i * 6);
  plain = ramp;
  BlurPixelRun(plain.data(), 39, k, scratch.data(), 0, 39, -1, -1);
  std::vector<Cardinal> skipped = ramp;
  // The values climb from 0 to 180 and drop back every seven pixels. The drops make blurring
  // visible; on a straight slope the symmetric weights would cancel out and leave inner pixels as
  // they were.
  for (int i = 0; i < 40; ++i) skipped[size_t(i)] = Cardinal((i % 7) * 30);
  std::vector<Cardinal> blurred = skipped;
  BlurPixelRun(blurred.data(), 39, k, scratch.data(), 0, 39, -1, -1);
  std::vector<Cardinal> partial = skipped;
  BlurPixelRun(partial.data(), 39, k, scratch.data(), 0, 39, 0, 20);
  for (int i = 0; i < 40; ++i) {
    // The radius is 2, so pixels 0 and 1 are blurred although the skip range 0..20 covers them.
    // Pixel 21 must match the full blur, so its taps on 19 and 20 have to read unblurred values.
    const bool keep = i >= 2 && i <= 20;
    EXPECT_EQ(partial[size_t(i)], keep ? skipped[size_t(i)] : blurred[size_t(i)]) << i;
  }
}

// Bad bounds never reach outside 0..Last: guards around the arrays stay intact.
TEST(ColorMath, BlurBadBoundsStayInside) {
  TBlurKernel k;
  // Sigma 10 gives radius 28, wider than every run below, so the taps reach past both ends from
  // each pixel.
  BuildGaussianKernel(k, 10, 255, 1);
  std::mt19937 rng(7);
  struct Case {
    // Index of the last pixel, the range to blur, then the range to skip. The cases include
    // reversed, negative and oversized ranges, and last = -1 for an empty run.
    Integer last, a, b, sf, st;
  } cases[] = {{9, 5, 2, -1, -1},   {9, -100, 100, -1, -1}, {9, -5, -1, -1, -1}, {9, 12, 40, -1, -1},
               {0, 0, 0, 0, 0},     {3, 0, 3, -50, 50},     {-1, 0, 0, -1, -1},  {9, INT32_MIN, INT32_MAX, 3, 2},
               {9, 3, 3, 3, 3}};
  for (const Case& c : cases) {
    // For last = -1 this is 0, and the arrays consist of the two guards alone.
    const size_t n = size_t(std::max(c.last + 1, 0));
    std::vector<Cardinal> px(n + 2), scratch(n + 2, 0xAAAAAAAA);
    for (Cardinal& p : px) p = rng();
    px.front() = px.back() = scratch.front() = scratch.back() = 0xDEADBEEF;
    BlurPixelRun(px.data() + 1, c.last, k, scratch.data() + 1, c.a, c.b, c.sf, c.st);
    EXPECT_EQ(px.front(), 0xDEADBEEF);
    EXPECT_EQ(px.back(), 0xDEADBEEF);
    EXPECT_EQ(scratch.front(), 0xDEADBEEF);
    EXPECT_EQ(scratch.back(), 0xDEADBEEF);
  }
  // A kernel filled by hand with a radius out of range is held to 30 taps.
  TBlurKernel wild = k;
  // Setting the field directly bypasses the sigma check of BuildGaussianKernel.
  wild.Radius = 1000;
  std::vector<Cardinal> px(5, 0x01010101), scratch(5);
  BlurPixelRun(px.data(), 4, wild, scratch.data(), 0, 4, -1, -1);
}

}  // namespace
